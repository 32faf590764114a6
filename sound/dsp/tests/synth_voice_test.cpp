/*
 * Pins down synth_voice through its output alone: length and refusals, repeatability, levels in
 * phrases and pauses, and spectrum. The sample indexes rely on the 48 kHz rate that the length
 * test checks, so 2.08 s is frame 99840 and 2.6 s is frame 124800. A change to phrase timing or
 * noise level therefore touches several tests at once.
 */
#include "sound/dsp/synth_voice.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/fft/real_fft.hpp"

namespace dsp {
namespace {

struct LengthCase {
    double seconds;
    std::uint64_t frames;
};

TEST(SynthVoice, LengthFollowsTheDuration) {
    // Durations round to the nearest frame; negative and NaN ones give an empty voice rather than
    // an error.
    const LengthCase cases[] = {
        {1.0, 48000},   {0.00001, 0},  // 0.48 frames
        {0.0000105, 1},                // 0.504 frames
        {-3.0, 0},      {std::numeric_limits<double>::quiet_NaN(), 0},
        {6.5, 312000},
    };
    for (const auto& c : cases) {
        const auto voice = synth_voice(c.seconds, 140.0f, 3);
        ASSERT_TRUE(voice) << c.seconds;
        EXPECT_EQ(voice->sample_rate(), 48000u);
        ASSERT_EQ(voice->channel_count(), 1u);
        EXPECT_EQ(voice->frames(), c.frames) << c.seconds;
    }
}

TEST(SynthVoice, RefusesMoreThanADay) {
    EXPECT_EQ(synth_voice(86400.001, 140.0f, 3).error(),
              AudioError::invalid("duration out of range"));
    // Infinity is refused by the upper limit, unlike NaN, which passes as an empty voice.
    EXPECT_EQ(synth_voice(std::numeric_limits<double>::infinity(), 140.0f, 3).error(),
              AudioError::invalid("duration out of range"));
}

TEST(SynthVoice, IsRepeatableAndVariesWithTheSeed) {
    const auto a = synth_voice(2.0, 150.0f, 7).value();
    const auto b = synth_voice(2.0, 150.0f, 7).value();
    EXPECT_EQ(a, b);
    // Seeds 3 and 8 share the syllable period but not the drift or noise.
    EXPECT_NE(synth_voice(2.0, 150.0f, 3).value(), synth_voice(2.0, 150.0f, 8).value());
}

TEST(SynthVoice, StartsAndPausesOnTheNoiseFloor) {
    for (const std::uint32_t seed : {3u, 7u, 11u, 23u}) {
        const auto voice = synth_voice(6.0, 180.0f, seed).value();
        const auto samples = voice.channel(0);
        EXPECT_LE(std::abs(samples[0]), 0.004f);
        // Phrases are 2.08 s of syllables, then 0.52 s of pause.
        for (std::size_t i = 99841; i < 124799; ++i) {
            // Covers frames 99841 to 124798, one frame inside each edge of the first pause.
            ASSERT_LE(std::abs(samples[i]), 0.004f) << seed << " at " << i;
        }
        float peak = 0.0f;
        // Stops following the peak at frame 99840, so a loud later phrase cannot hide a silent
        // first one.
        float voiced_peak = 0.0f;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            peak = std::max(peak, std::abs(samples[i]));
            if (i < 99840)
                voiced_peak = peak;
        }
        EXPECT_LT(peak, 0.4415f);
        EXPECT_GT(voiced_peak, 0.1f);
    }
}

TEST(SynthVoice, SeedZeroHasAConstantNoiseTerm) {
    // One phrase with its pause is exactly 2.6 s, or 124800 frames.
    const auto voice = synth_voice(2.6, 140.0f, 0).value();
    EXPECT_EQ(voice.channel(0)[0], -0.004f);
    for (std::size_t i = 99841; i < 124799; ++i) {
        ASSERT_EQ(voice.channel(0)[i], -0.004f) << i;
    }
}

// The loudest harmonic of a 140 Hz voice is its fifth, the one nearest the
// 700 Hz formant; the fundamental itself is missing.
TEST(SynthVoice, HarmonicsSitNearTheFormants) {
    const auto voice = synth_voice(2.0, 140.0f, 3).value();
    const auto fft = RealFft::create(32768).value();
    auto time = fft->make_time_buffer();
    const auto samples = voice.channel(0);
    // The first 32768 of 96000 frames, about 0.68 s, lie wholly within the syllables of the first
    // phrase.
    std::copy(samples.begin(), samples.begin() + 32768, time.begin());
    auto bins = fft->make_bin_buffer();
    ASSERT_TRUE(fft->forward(time, bins));
    const double hz_per_bin = 48000.0 / 32768.0;
    std::size_t loudest = 1;
    // Bin 0 is left out so that a constant offset cannot win.
    for (std::size_t k = 1; k < bins.size(); ++k) {
        if (std::abs(bins[k]) > std::abs(bins[loudest]))
            loudest = k;
    }
    // Harmonics are 140 Hz apart, so a tolerance of 40 Hz rules out 560 and 840 Hz.
    EXPECT_NEAR(static_cast<double>(loudest) * hz_per_bin, 700.0, 40.0);
    const auto near = [&](double hz) {
        return std::abs(bins[static_cast<std::size_t>(hz / hz_per_bin)]);
    };
    EXPECT_LT(near(140.0), 0.01f * std::abs(bins[loudest]));
}

}  // namespace
}  // namespace dsp
