/*
 * Checks the short-time transform that turns blocks of input into spectra and overlaps them back
 * into sound. Input is written and the input position advanced before a block is analysed; a
 * synthesised block is read out before the output position advances. The tests check the window
 * and the running sum of its squares first, since the output level rests on them, and then whole
 * passes through analysis and synthesis.
 */
#include "sound/dsp/stretch/stft.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/tests/signals.hpp"

namespace dsp::stretch {
namespace {

// The smallest engine configuration: 8 kHz, block 960, interval 240.
constexpr std::size_t BLOCK = 960;
// A quarter of the block, so four overlapping blocks cover each position once the stream is
// running.
constexpr std::size_t INTERVAL = 240;

// The 0.1 given to reset is the share of the steady window sum that
// ResetSeedsATenthOfTheSteadyWindowSum expects to find.
Stft configured(std::size_t channels = 1) {
    Stft stft;
    stft.configure(channels, channels, BLOCK, INTERVAL + 1);
    stft.set_interval(INTERVAL);
    stft.reset(0.1f);
    return stft;
}

std::vector<float> noise(std::size_t n) {
    return dsp::testing::noise(n, 5, 1.0f);
}

TEST(StretchStft, FftSizeIsFourTimesAFastSizeForAQuarterBlock) {
    // A block of 1323 has a quarter of 330.75; the next fast size is 384 = 3 * 128, and four times
    // that is 1536.
    const std::pair<std::size_t, std::size_t> cases[] = {
        {960, 1024},  {1323, 1536}, {1920, 2048},   {2646, 3072},   {3840, 4096},
        {5292, 6144}, {5760, 6144}, {10584, 12288}, {11520, 12288}, {23040, 24576},
    };
    for (const auto& [block_length, size] : cases) {
        EXPECT_EQ(Stft::fft_size_for(block_length), size) << block_length;
    }
}

TEST(StretchStft, WindowSquaresSumToOneOverTheHopsAtEveryPosition) {
    const Stft stft = configured();
    const auto window = stft.window();
    // Position 0 meets the window at 0, 240, 480 and 720. Squares are summed because the window
    // applies twice, in analysis and in synthesis.
    for (std::size_t phase = 0; phase < INTERVAL; ++phase) {
        double squares = 0.0;
        for (std::size_t i = phase; i < BLOCK; i += INTERVAL) {
            squares += static_cast<double>(window[i]) * window[i];
        }
        ASSERT_NEAR(squares, 1.0, 1e-6) << phase;
    }
    // A Kaiser window: largest in the middle, symmetric.
    EXPECT_GT(window[BLOCK / 2], 10.0f * window[0]);
    EXPECT_NEAR(window[10], window[BLOCK - 11], 1e-6f);
}

TEST(StretchStft, ResetSeedsATenthOfTheSteadyWindowSum) {
    const Stft stft = configured();
    const auto window = stft.window();
    const auto sums = stft.window_sum();
    const auto size = static_cast<double>(stft.fft_size());
    // The reset retires the first interval; the rest holds what blocks one
    // hop apart before position 0 would have added, times 0.1.
    EXPECT_EQ(stft.output_position(), INTERVAL);
    for (std::size_t i = 0; i < BLOCK; ++i) {
        double steady = 0.0;
        // Counts the window positions from i onwards: three terms for i = 240, one for i = 720.
        // The factor size matches the gain of an unscaled forward and inverse transform.
        for (std::size_t j = i; j < BLOCK; j += INTERVAL) {
            steady += static_cast<double>(window[j]) * window[j] * size;
        }
        const double expected = i < INTERVAL ? 1e-30 : 0.1 * steady + 1e-30;
        ASSERT_NEAR(sums[i], expected, 1e-5 * size) << i;
    }
}

TEST(StretchStft, OutputNoBlockReachedReadsAsZero) {
    const Stft stft = configured();
    // Filled with ones, so the zeros must have been written by read_output.
    std::vector<float> out(BLOCK, 1.0f);
    stft.read_output(0, 0, out);
    EXPECT_EQ(out, std::vector<float>(BLOCK, 0.0f));
}

// Analysing and resynthesising unchanged spectra one interval apart gives
// the input back, delayed by block - interval, once the window sum holds
// only blocks actually added.
TEST(StretchStft, UnchangedSpectraAtTheIntervalGiveUnitGain) {
    Stft stft = configured(2);
    const std::size_t length = 12 * BLOCK;
    const std::vector<float> left = noise(length);
    std::vector<float> right(length);
    for (std::size_t i = 0; i < length; ++i) {
        // A right channel of its own level and sign would show any mixing of the two channels.
        right[i] = -0.5f * left[i];
    }
    std::vector<float> out_left, out_right;
    std::vector<float> part(INTERVAL);
    std::vector<Complex> left_spectrum(stft.bands()), right_spectrum(stft.bands());
    for (std::size_t at = 0; at + INTERVAL <= length; at += INTERVAL) {
        stft.write_input(0, 0, std::span(left).subspan(at, INTERVAL));
        stft.write_input(1, 0, std::span(right).subspan(at, INTERVAL));
        // Both channels are written before the one advance, which moves the position they share.
        stft.advance_input(INTERVAL);
        stft.analyse(0, 0, left_spectrum);
        stft.analyse(1, 0, right_spectrum);
        stft.synthesise(0, left_spectrum);
        stft.synthesise(1, right_spectrum);
        // The first interval of the overlap is complete only after this block has been added, and
        // must be read before advance_output retires it.
        stft.read_output(0, 0, part);
        out_left.insert(out_left.end(), part.begin(), part.end());
        stft.read_output(1, 0, part);
        out_right.insert(out_right.end(), part.begin(), part.end());
        stft.advance_output(INTERVAL);
    }
    const std::size_t delay = BLOCK - INTERVAL;
    // The first block's worth of output is skipped because the seeded window sum still affects its
    // level. With a delay of 720, output 960 is compared with input 240.
    for (std::size_t i = BLOCK; i < out_left.size(); ++i) {
        ASSERT_NEAR(out_left[i], left[i - delay], 1e-4f) << i;
        ASSERT_NEAR(out_right[i], right[i - delay], 1e-4f) << i;
    }
}

TEST(StretchStft, AnalysisOffsetReadsAnEarlierBlock) {
    const std::vector<float> x = noise(BLOCK + INTERVAL);
    Stft later = configured();
    later.write_input(0, 0, x);
    later.advance_input(x.size());
    std::vector<Complex> offset(later.bands());
    // Of the 1200 samples written, the offset of 240 leaves out the newest 240, so the block
    // covers samples 0 to 959. That is all the second engine ever gets, so the spectra must agree
    // exactly.
    later.analyse(0, INTERVAL, offset);

    Stft earlier = configured();
    earlier.write_input(0, 0, std::span(x).first(BLOCK));
    earlier.advance_input(BLOCK);
    std::vector<Complex> plain(earlier.bands());
    earlier.analyse(0, 0, plain);
    for (std::size_t k = 0; k < offset.size(); ++k) {
        ASSERT_EQ(offset[k].re, plain[k].re) << k;
        ASSERT_EQ(offset[k].im, plain[k].im) << k;
    }
}

TEST(StretchStft, SettledWindowSumNeverFallsBelowTheLargestBefore) {
    Stft stft = configured();
    const std::vector<Complex> silence(stft.bands());
    stft.synthesise(0, silence);
    stft.settle_window_sum(1.0f, 0);
    const auto sums = stft.window_sum();
    float largest = 0.0f;
    for (std::size_t i = 0; i < BLOCK; ++i) {
        // The sums form a ring that starts at the output position: from 240, i = 719 reads entry
        // 959 and i = 720 wraps to entry 0.
        const float sum = sums[(stft.output_position() + i) % BLOCK];
        // w + (m - w) * 1 is m up to rounding.
        ASSERT_GE(sum, largest * (1.0f - 1e-6f)) << i;
        largest = std::max(largest, sum);
    }
}

}  // namespace
}  // namespace dsp::stretch
