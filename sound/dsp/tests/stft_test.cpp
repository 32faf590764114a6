/*
 * Checks the short-time transform in both directions. Stft::create validates size and hop, analyse
 * turns one centred frame of a channel into bins, and OverlapAdd or RollingOverlapAdd gathers the
 * frames back into samples. The tests follow the order the classes need: make the buffers once,
 * analyse and add frame by frame, then finish. Samples that receive no window weight keep their
 * input, which is why finish is given the input or, in the rolling form, works on the channel
 * itself.
 */
#include "sound/dsp/fft/stft.hpp"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace dsp {
namespace {

const AudioError BAD_SHAPE =
    AudioError::invalid("STFT size must be a power of two from 64 to 32768, hop at most half");

std::vector<float> noise(std::size_t size, unsigned seed) {
    // The seed fixes the samples, so a failure at one length can be repeated with the same noise.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(size);
    for (auto& s : samples) {
        s = uniform(generator);
    }
    return samples;
}

// Analysis followed by synthesis with the bins left as they are.
std::vector<float> round_trip(const Stft& stft, const std::vector<float>& input) {
    // One set of buffers serves all frames, since each analyse fills it anew before add reads it.
    auto buffers = stft.make_buffers();
    OverlapAdd synthesis(stft, input.size());
    for (std::uint64_t frame = 0; frame < stft.frame_count(input.size()); ++frame) {
        // EXPECT and not ASSERT: GoogleTest's fatal assertions return without a value, so they do
        // not compile in a function that returns a vector.
        EXPECT_TRUE(stft.analyse(input, frame, buffers));
        EXPECT_TRUE(synthesis.add(frame, buffers));
    }
    std::vector<float> output(input.size());
    synthesis.finish(input, output);
    return output;
}

struct Shape {
    std::uint64_t size;
    std::uint64_t hop;
};

TEST(Stft, AcceptsPowersOfTwoWithHopsUpToHalf) {
    // Holds the smallest and largest size, each with a hop of 1 and with a hop of exactly half.
    const Shape accepted[] = {{64, 1},      {64, 32},    {32768, 1}, {32768, 16384},
                              {2048, 1024}, {2048, 512}, {1024, 512}};
    for (const auto& shape : accepted) {
        const auto stft = Stft::create(shape.size, shape.hop);
        ASSERT_TRUE(stft) << shape.size << "/" << shape.hop;
        EXPECT_EQ(stft->size(), shape.size);
        EXPECT_EQ(stft->hop(), shape.hop);
        EXPECT_EQ(stft->bins(), shape.size / 2 + 1);
        EXPECT_EQ(stft->window().size(), shape.size);
        EXPECT_EQ(stft->fft().size(), shape.size);
    }
    // Each shape breaks a rule: 63 and 96 are no powers of two, 65536, 0 and 32 are out of range,
    // and the rest have a hop of zero or one sample over half, such as 33 for 64.
    const Shape refused[] = {{63, 1}, {96, 8},   {65536, 1},   {0, 1},
                             {32, 1}, {2048, 0}, {2048, 1025}, {64, 33}};
    for (const auto& shape : refused) {
        EXPECT_EQ(Stft::create(shape.size, shape.hop).error(), BAD_SHAPE)
            << shape.size << "/" << shape.hop;
    }
    EXPECT_EQ(BAD_SHAPE.fmt(),
              "invalid request: STFT size must be a power of two from 64 to 32768, hop at most "
              "half");
}

TEST(Stft, WindowIsThePeriodicHann) {
    const auto stft = Stft::create(64, 16).value();
    const auto& w = stft.window();
    // Periodic means a period of 64, not 63: the zero at index 0 has no twin at index 63, the peak
    // is exactly at 32, and w[i] pairs with w[64 - i].
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[32], 1.0f);
    for (std::size_t i = 1; i < 64; ++i) {
        EXPECT_NEAR(w[i], w[64 - i], 5e-7) << i;  // a few ulps: 2 pi is rounded
        const double expected = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / 64.0);
        EXPECT_NEAR(w[i], expected, 1e-6) << i;
    }
}

TEST(Stft, CountsCentredFrames) {
    const auto stft = Stft::create(2048, 512).value();
    // The counts follow 1 + ceil(n / hop). Frame 0 is centred on sample 0 and exists even for an
    // empty channel; 513 samples need centres at 0, 512 and 1024, hence three frames.
    EXPECT_EQ(stft.frame_count(0), 1u);
    EXPECT_EQ(stft.frame_count(1), 2u);
    EXPECT_EQ(stft.frame_count(512), 2u);
    EXPECT_EQ(stft.frame_count(513), 3u);
    EXPECT_EQ(stft.frame_count(1000), 3u);
}

TEST(Stft, FramesAreCentredAndReadZeroOutsideTheChannel) {
    const auto stft = Stft::create(64, 16).value();
    std::vector<float> channel(40, 0.0f);
    // Different values at the two ends show which sample landed where in a frame.
    channel[0] = 1.0f;
    channel[39] = 2.0f;
    auto buffers = stft.make_buffers();

    ASSERT_TRUE(stft.analyse(channel, 0, buffers));
    for (std::size_t k = 0; k < 64; ++k) {
        const float expected = k == 32 ? 1.0f : 0.0f;  // sample 0 sits in the middle
        EXPECT_EQ(buffers.time[k], expected) << k;
    }
    // Every bin of a centred unit impulse has magnitude 1.
    std::vector<float> magnitudes(stft.bins());
    // The window is 1 at its centre, so the impulse passes unscaled and its spectrum is flat.
    bin_magnitudes(buffers.bins, magnitudes);
    for (const float m : magnitudes) {
        EXPECT_NEAR(m, 1.0f, 1e-6f);
    }

    // Frame 3 covers samples 16 .. 79: sample 39 at index 23, nothing past 39.
    ASSERT_TRUE(stft.analyse(channel, 3, buffers));
    for (std::size_t k = 0; k < 64; ++k) {
        const float expected = k == 23 ? 2.0f * stft.window()[23] : 0.0f;
        EXPECT_EQ(buffers.time[k], expected) << k;
    }

    const std::vector<float> empty;
    ASSERT_TRUE(stft.analyse(empty, 0, buffers));
    for (const auto bin : buffers.bins) {
        EXPECT_EQ(bin, Complex(0.0f, 0.0f));
    }
}

TEST(Stft, AnalysisThenSynthesisGivesBackTheInput) {
    const Shape shapes[] = {{2048, 512}, {2048, 256}, {1024, 512},
                            {64, 1},     {64, 32},    {32768, 16384}};
    for (const auto& shape : shapes) {
        const auto stft = Stft::create(shape.size, shape.hop).value();
        // The lengths run from a single sample, far below one frame, past 2047, 2048 and 2049,
        // which straddle the size of the first two shapes, to 44100, which is no multiple of most
        // hops.
        for (const std::size_t n : {1u, 2u, 100u, 2047u, 2048u, 2049u, 10000u, 44100u}) {
            if (shape.hop == 1 && n > 10000)
                continue;  // one frame per sample: slow, not harder
            const auto input = noise(n, static_cast<unsigned>(n));
            const auto output = round_trip(stft, input);
            float worst = 0.0f;
            for (std::size_t i = 0; i < n; ++i) {
                worst = std::max(worst, std::abs(output[i] - input[i]));
            }
            EXPECT_LT(worst, 1e-5f) << shape.size << "/" << shape.hop << " n=" << n;
        }
    }
}

TEST(Stft, SamplesWithoutWindowWeightKeepTheirInput) {
    const auto stft = Stft::create(64, 32).value();
    const auto input = noise(200, 5);
    auto buffers = stft.make_buffers();
    OverlapAdd synthesis(stft, input.size());
    // Frames 0 and 1 only, with every bin cleared: they reach sample 63 at
    // most, so samples 0 .. 63 become silent and the rest have no weight.
    for (std::uint64_t frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(stft.analyse(input, frame, buffers));
        std::fill(buffers.bins.begin(), buffers.bins.end(), Complex(0.0f, 0.0f));
        ASSERT_TRUE(synthesis.add(frame, buffers));
    }
    std::vector<float> output(input.size());
    synthesis.finish(input, output);
    // Sample 63 is the tightest case: it sits at index 63 of frame 1, where the window is only
    // about 0.0024, yet that is weight enough for the cleared spectrum to replace the input.
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(output[i], 0.0f) << i;
    }
    for (std::size_t i = 64; i < input.size(); ++i) {
        EXPECT_EQ(output[i], input[i]) << i;
    }
}

TEST(Stft, SynthesisDropsTheImaginaryPartsOfTheEdgeBins) {
    const auto stft = Stft::create(64, 32).value();
    const std::vector<float> silence(128, 0.0f);
    auto buffers = stft.make_buffers();
    OverlapAdd with_edges(stft, silence.size());
    for (std::uint64_t frame = 0; frame < stft.frame_count(silence.size()); ++frame) {
        ASSERT_TRUE(stft.analyse(silence, frame, buffers));
        // The first and last bins of a real signal's spectrum are real, so imaginary parts there
        // belong to no real output and must not leak into the samples.
        buffers.bins.front() = Complex(0.0f, 5.0f);
        buffers.bins.back() = Complex(0.0f, -3.0f);
        ASSERT_TRUE(with_edges.add(frame, buffers));
    }
    // Prefilled with ones, so a sample that finish failed to write would show.
    std::vector<float> output(silence.size(), 1.0f);
    with_edges.finish(silence, output);
    for (const float s : output) {
        EXPECT_EQ(s, 0.0f);
    }
}

TEST(Stft, RollingSynthesisEqualsTheWholeOne) {
    // Changed spectra, a frame left out, several shapes and lengths: the
    // rolling form writes the same bits into the channel it reads.
    const Shape shapes[] = {{64, 16}, {2048, 512}, {2048, 256}, {256, 128}};
    for (const auto& shape : shapes) {
        const auto stft = Stft::create(shape.size, shape.hop).value();
        for (const std::size_t n : {std::size_t{1}, std::size_t{100}, std::size_t{9000}}) {
            const auto input = noise(n, 17);
            auto buffers = stft.make_buffers();
            OverlapAdd whole(stft, n);
            std::vector<float> rolled = input;
            // Works in place on rolled, so input must stay a separate, unchanged copy for
            // whole.finish below.
            RollingOverlapAdd rolling(stft, rolled);
            for (std::uint64_t frame = 0; frame < stft.frame_count(n); ++frame) {
                // Called before analyse for each frame, even the one left out. The analysis reads
                // the channel that the synthesis overwrites, so the results agree only while
                // samples a later frame still needs hold their input.
                rolling.reach(frame);
                ASSERT_TRUE(stft.analyse(rolled, frame, buffers));
                // With shape 256/128 the missing frame 3 leaves sample 384 without weight: frame 2
                // ends at 383 and frame 4 starts at 384, where the window is zero. Both forms must
                // then keep the input there.
                if (frame == 3) {
                    continue;
                }
                // The gains run from 1 down to 1/7 and shift by one bin per frame, so neighbouring
                // frames disagree and a wrong overlap would change the sum.
                for (std::size_t b = 0; b < buffers.bins.size(); ++b) {
                    buffers.bins[b] *= 1.0f / static_cast<float>(1 + (b + frame) % 7);
                }
                // Each synthesis gets its own spectra, so whatever one add does to its buffers
                // cannot reach the other.
                auto copy = buffers;
                ASSERT_TRUE(whole.add(frame, copy));
                ASSERT_TRUE(rolling.add(frame, buffers));
            }
            rolling.finish();
            std::vector<float> expected(n);
            whole.finish(input, expected);
            EXPECT_EQ(rolled, expected) << shape.size << "/" << shape.hop << " n=" << n;
        }
    }
}

}  // namespace
}  // namespace dsp
