/*
 * Checks RealFft against a plain DFT in double precision, then checks that inverse undoes forward
 * up to a factor of the size. A plan is created once for a size, hands out buffers that fit it,
 * and refuses a call whose buffers don't, instead of running it. The last test shares one plan
 * between threads that each bring their own buffers.
 */
#include "sound/dsp/fft/real_fft.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace dsp {
namespace {

FftVector<float> noise(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    FftVector<float> samples(size);
    for (auto& s : samples) {
        s = uniform(generator);
    }
    return samples;
}

// Reduces i * k modulo the size before forming the angle, which keeps it within one turn and the
// sine and cosine accurate. For size 8, i = 5 and k = 3, 15 becomes 7, the same point on the
// circle.
std::complex<double> reference_bin(const FftVector<float>& x, std::size_t k) {
    std::complex<double> sum = 0.0;
    const double n = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>((i * k) % x.size()) / n;
        sum += static_cast<double>(x[i]) * std::polar(1.0, angle);
    }
    return sum;
}

// Bins to check against the reference: all of them for small sizes, a
// spread of them for large ones, where a full DFT would take too long.
std::vector<std::size_t> bins_to_check(std::size_t bins) {
    // 2049 bins belong to size 4096, so sizes up to that are checked in full. From 8192 on, the
    // first and last bins and a few between stand for the rest.
    if (bins <= 2049) {
        std::vector<std::size_t> all(bins);
        for (std::size_t k = 0; k < bins; ++k)
            all[k] = k;
        return all;
    }
    return {0, 1, 2, 3, 17, bins / 3, bins / 2, bins - 2, bins - 1};
}

TEST(RealFft, ForwardMatchesADoublePrecisionDft) {
    for (std::size_t size = 2; size <= 65536; size *= 2) {
        const auto fft = RealFft::create(size).value();
        ASSERT_EQ(fft->size(), size);
        ASSERT_EQ(fft->bins(), size / 2 + 1);
        auto time = noise(size, static_cast<unsigned>(size));
        // Kept for the reference, so the check doesn't depend on forward leaving its input alone.
        const auto input = time;
        auto bins = fft->make_bin_buffer();
        ASSERT_TRUE(fft->forward(time, bins));
        // Rounding errors grow with the size, so the tolerance does too: about 0.00064 for size
        // 1024.
        const double tolerance = 2e-6 * std::sqrt(static_cast<double>(size)) *
                                 std::log2(static_cast<double>(size) + 1.0);
        for (const std::size_t k : bins_to_check(fft->bins())) {
            const auto expected = reference_bin(input, k);
            const std::complex<double> got(bins[k].real(), bins[k].imag());
            ASSERT_LT(std::abs(got - expected), tolerance) << "size " << size << " bin " << k;
        }
    }
}

TEST(RealFft, InverseIsUnnormalised) {
    for (const std::size_t size : {64u, 1024u, 32768u}) {
        const auto fft = RealFft::create(size).value();
        auto time = noise(size, 7);
        const auto input = time;
        auto bins = fft->make_bin_buffer();
        ASSERT_TRUE(fft->forward(time, bins));
        auto back = fft->make_time_buffer();
        ASSERT_TRUE(fft->inverse(bins, back));
        for (std::size_t i = 0; i < size; ++i) {
            // A round trip multiplies by the size, so 0.5 comes back as 32 at size 64. Callers
            // have to divide by the size themselves, and the tolerance is scaled alike.
            ASSERT_NEAR(back[i], input[i] * static_cast<float>(size), 1e-4 * size) << i;
        }
    }
}

TEST(RealFft, RefusesBadSizesAndWrongBuffers) {
    // 2^24 is the largest size. One more is no power of two, and 2^25 is a power of two but too
    // large.
    for (const std::size_t size : {0u, 1u, 3u, 96u, 1000u, (1u << 24) + 1, 1u << 25}) {
        EXPECT_EQ(RealFft::create(size).error(),
                  AudioError::invalid("FFT size must be a power of two from 2 to 16777216"))
            << size;
    }
    const auto fft = RealFft::create(256).value();
    auto time = fft->make_time_buffer();
    auto bins = fft->make_bin_buffer();
    // Size 256 takes 256 samples and 129 bins, so these are one too short and one too long.
    FftVector<float> short_time(255);
    FftVector<Complex> long_bins(130);
    EXPECT_FALSE(fft->forward(short_time, bins));
    EXPECT_FALSE(fft->forward(time, long_bins));
    EXPECT_FALSE(fft->inverse(long_bins, time));
    EXPECT_FALSE(fft->inverse(bins, short_time));

    FftVector<float> offset(257);
    // The length is right here, but the span starts one float into the buffer, so its alignment
    // alone gets it refused.
    EXPECT_FALSE(fft->forward(std::span(offset).subspan(1), bins));
    EXPECT_TRUE(fft->forward(time, bins));
}

TEST(RealFft, OnePlanServesManyThreadsAtOnce) {
    const auto fft = RealFft::create(4096).value();
    auto input = noise(4096, 3);
    auto expected = fft->make_bin_buffer();
    ASSERT_TRUE(fft->forward(input, expected));

    // Holds int because std::vector<bool> packs its elements into shared bytes, and threads
    // writing neighbouring ones would race.
    std::vector<int> matches(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t job = 0; job < matches.size(); ++job) {
        threads.emplace_back([&, job] {
            auto time = fft->make_time_buffer();
            auto bins = fft->make_bin_buffer();
            bool same = true;
            for (int round = 0; round < 50; ++round) {
                // Loaded afresh in each round, so a transform that used its input as working space
                // can't affect the next one.
                time = input;
                same = same && fft->forward(time, bins) && bins == expected;
            }
            matches[job] = same ? 1 : 0;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(std::count(matches.begin(), matches.end(), 1), 8);
}

}  // namespace
}  // namespace dsp
