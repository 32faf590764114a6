#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/loudness/loudness.hpp"
#include "sound/dsp/loudness/normalize.hpp"
#include "sound/dsp/synth_voice.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

constexpr std::uint32_t RATE = 48000;

AudioBuffer speech_like(double seconds = 20.0) {
    return *synth_voice(seconds, 140.0f, 7);
}

// Stereo chords struck twice a second over a kick and noise hits: sharp
// attacks well above the average level, as in produced music.
AudioBuffer music_like(double seconds = 20.0) {
    const auto frames = static_cast<std::size_t>(seconds * RATE);
    Samples channels(2, std::vector<float>(frames, 0.0f));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> hiss(-1.0f, 1.0f);
    const double chord[] = {220.0, 277.18, 329.63, 440.0};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double beat = std::fmod(t, 0.5);
        const double strike = std::exp(-beat * 4.0);
        double tone = 0.0;
        for (const double hz : chord) {
            tone += std::sin(2.0 * std::numbers::pi * hz * t) +
                    0.3 * std::sin(4.0 * std::numbers::pi * hz * t);
        }
        const double kick =
            std::sin(2.0 * std::numbers::pi * (60.0 + 200.0 * std::exp(-beat * 30.0)) * beat) *
            std::exp(-beat * 12.0);
        const double hit = std::exp(-std::fmod(t + 0.25, 0.5) * 40.0) * hiss(random);
        const double mix = 0.08 * tone * strike + 0.6 * kick + 0.3 * hit;
        channels[0][i] = static_cast<float>(mix);
        channels[1][i] = static_cast<float>(0.9 * mix + 0.05 * tone * strike);
    }
    return *AudioBuffer::create(RATE, std::move(channels));
}

// Pink noise at `level` (peak of the white noise it is filtered from) with
// a spike of `spike` every quarter of a second, in each channel: the
// spikes hold the peak far above the level, so matching needs deep limiting.
AudioBuffer pink_with_spikes(std::size_t channels, double seconds = 10.0, float level = 0.05f,
                             float spike = 0.9f) {
    const auto frames = static_cast<std::size_t>(seconds * RATE);
    Samples samples(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        const std::vector<float> white = noise(frames, static_cast<std::uint32_t>(50 + c), 1.0f);
        float b0 = 0.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        samples[c].resize(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            b0 = 0.99765f * b0 + white[i] * 0.0990460f;
            b1 = 0.96300f * b1 + white[i] * 0.2965164f;
            b2 = 0.57000f * b2 + white[i] * 1.0526913f;
            samples[c][i] = level * 0.25f * (b0 + b1 + b2 + white[i] * 0.1848f);
            if (i % (RATE / 4) == RATE / 8) {
                samples[c][i] = spike;
            }
        }
    }
    return *AudioBuffer::create(RATE, std::move(samples));
}

double loudness_of(const AudioBuffer& buffer) {
    return **integrated_loudness(buffer);
}

TEST(NormalizeLoudness, AppliesTheGainThatReachesTheTarget) {
    AudioBuffer buffer = speech_like();
    const double before = loudness_of(buffer);
    const auto gain = normalize_loudness(buffer, -16.0);
    ASSERT_TRUE(gain.has_value() && gain->has_value());
    EXPECT_FLOAT_EQ(**gain, static_cast<float>(-16.0 - before));
    EXPECT_NEAR(loudness_of(buffer), -16.0, 0.05);
}

TEST(NormalizeLoudness, UnmeasurableAudioIsLeftAsItIs) {
    struct Case {
        const char* name;
        AudioBuffer buffer;
    };
    const std::vector<Case> cases = {
        {"silence", AudioBuffer::silent(RATE, 2, RATE * 3)},
        {"300 ms", *AudioBuffer::create(RATE, {sine(1000.0, 0.5f, RATE * 3 / 10)})},
    };
    for (const auto& [name, original] : cases) {
        SCOPED_TRACE(name);
        AudioBuffer buffer = original;
        const auto gain = normalize_loudness(buffer, -16.0);
        ASSERT_TRUE(gain.has_value());
        EXPECT_FALSE(gain->has_value());
        AudioBuffer matched = original;
        const auto reached = match_loudness(matched, -16.0, -1.0);
        ASSERT_TRUE(reached.has_value());
        EXPECT_FALSE(reached->has_value());
        EXPECT_EQ(buffer, original);
        EXPECT_EQ(matched, original);
    }
}

TEST(NormalizeLoudness, GainOfMinus150DecibelsSilences) {
    AudioBuffer buffer = speech_like(3.0);
    const double before = loudness_of(buffer);
    const auto gain = normalize_loudness(buffer, before - 150.0);
    ASSERT_TRUE(gain.has_value() && gain->has_value());
    EXPECT_EQ(buffer, AudioBuffer::silent(RATE, 1, buffer.frames()));
}

TEST(NormalizeLoudness, TargetsThatAreNotNumbersAreRefused) {
    const AudioBuffer original = speech_like(3.0);
    AudioBuffer buffer = original;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto gain = normalize_loudness(buffer, nan);
    ASSERT_FALSE(gain.has_value());
    EXPECT_EQ(gain.error(), AudioError::invalid("loudness target out of range"));
    const auto reached = match_loudness(buffer, -16.0, nan);
    ASSERT_FALSE(reached.has_value());
    EXPECT_EQ(reached.error(), AudioError::invalid("true-peak ceiling out of range"));
    EXPECT_EQ(buffer, original);
}

struct Target {
    const char* name;
    double lufs;
    double ceiling_dbtp;
};

// The named targets of the editor, the export and the assistants.
constexpr Target NAMED_TARGETS[] = {
    {"streaming", -14, -1},    {"podcast", -16, -1},   {"broadcast", -23, -1},
    {"broadcast_us", -24, -2}, {"audiobook", -19, -3},
};

TEST(MatchLoudness, ReachesEveryNamedTargetUnderItsCeiling) {
    struct Signal {
        const char* name;
        AudioBuffer buffer;
    };
    const std::vector<Signal> signals = {{"speech", speech_like()}, {"music", music_like()}};
    for (const auto& [signal, original] : signals) {
        for (const auto& [name, lufs, ceiling] : NAMED_TARGETS) {
            SCOPED_TRACE(::testing::Message() << signal << " to " << name);
            AudioBuffer buffer = original;
            const auto reached = match_loudness(buffer, lufs, ceiling);
            ASSERT_TRUE(reached.has_value() && reached->has_value());
            // The step goes on until it is within 0.1 LU of the target.
            EXPECT_NEAR(**reached, lufs, 0.1);
            EXPECT_NEAR(loudness_of(buffer), lufs, 0.1);
            // The final trim lands on the ceiling up to single-precision
            // rounding.
            EXPECT_LE(*true_peak_db(buffer), ceiling + 1e-4);
        }
    }
}

TEST(MatchLoudness, LimitsPeaksThatNormalisingPushesOverTheCeiling) {
    AudioBuffer buffer = music_like();
    AudioBuffer normalized = buffer;
    ASSERT_TRUE(normalize_loudness(normalized, -14.0).has_value());
    ASSERT_GT(*true_peak_db(normalized), -1.0f + 2.0f);  // the case holds
    const auto reached = match_loudness(buffer, -14.0, -1.0);
    ASSERT_TRUE(reached.has_value() && reached->has_value());
    EXPECT_NEAR(**reached, -14.0, 0.1);
    EXPECT_LE(*true_peak_db(buffer), -1.0 + 1e-4);
}

TEST(MatchLoudness, PeaksUnderTheCeilingOnlyNormalise) {
    AudioBuffer buffer = speech_like();
    AudioBuffer normalized = buffer;
    ASSERT_TRUE(normalize_loudness(normalized, -23.0).has_value());
    ASSERT_LT(*true_peak_db(normalized), -1.0f);
    const auto reached = match_loudness(buffer, -23.0, -1.0);
    ASSERT_TRUE(reached.has_value() && reached->has_value());
    EXPECT_EQ(buffer, normalized);
    EXPECT_NEAR(**reached, -23.0, 0.05);
}

TEST(MatchLoudness, PeakJustOverTheCeilingIsTrimmedWithoutTheLimiter) {
    AudioBuffer buffer = speech_like();
    AudioBuffer normalized = buffer;
    ASSERT_TRUE(normalize_loudness(normalized, -16.0).has_value());
    const double peak = *true_peak_db(normalized);
    // Peaks are held a margin under the ceiling: this one is 0.03 dB over
    // where it is held.
    const double ceiling = peak + TRUE_PEAK_MARGIN_DB - 0.03;
    const auto reached = match_loudness(buffer, -16.0, ceiling);
    ASSERT_TRUE(reached.has_value() && reached->has_value());
    EXPECT_NEAR(**reached, -16.03, 0.02);
    EXPECT_NEAR(*true_peak_db(buffer), ceiling - TRUE_PEAK_MARGIN_DB, 1e-3);
    // A plain gain: every sample keeps its ratio to the normalised one.
    const float ratio = std::pow(10.0f, -0.03f / 20.0f);
    const auto k = peak_index(normalized.channel(0));
    EXPECT_NEAR(buffer.channel(0)[k] / normalized.channel(0)[k], ratio, 1e-4);
}

// Where the Part's three limiter rounds run out, the true-peak limiter
// takes the loudness the rest of the way, under the ceiling.
TEST(MatchLoudness, ReachesTheTargetWhereTheRoundsRunOut) {
    struct Case {
        const char* name;
        AudioBuffer buffer;
        double lufs;
    };
    const Case cases[] = {
        {"pink with spikes to -23", pink_with_spikes(1), -23.0},
        {"pink with spikes to -14", pink_with_spikes(1), -14.0},
        {"5.1 pink with spikes to -14", pink_with_spikes(6, 5.0), -14.0},
        {"music to -14", music_like(), -14.0},
    };
    for (const auto& [name, original, lufs] : cases) {
        SCOPED_TRACE(name);
        AudioBuffer buffer = original;
        const auto matched = match_loudness_closely(buffer, lufs, -1.0);
        ASSERT_TRUE(matched.has_value() && matched->has_value());
        EXPECT_FALSE((*matched)->held_by_ceiling);
        EXPECT_NEAR((*matched)->lufs, lufs, 0.1);
        EXPECT_NEAR(loudness_of(buffer), lufs, 0.1);
        EXPECT_LE(*true_peak_db(buffer), -1.0 + 1e-4);
    }
}

// A target the ceiling cannot allow ends as close as limiting gets, and
// says that the ceiling held it; the step tells it in its outcome.
TEST(MatchLoudness, ATargetTheCeilingForbidsIsReportedAsHeld) {
    AudioBuffer buffer = pink_with_spikes(1, 5.0);
    const auto matched = match_loudness_closely(buffer, -5.0, -9.0);
    ASSERT_TRUE(matched.has_value() && matched->has_value());
    EXPECT_TRUE((*matched)->held_by_ceiling);
    EXPECT_LT((*matched)->lufs, -5.1);
    EXPECT_NEAR(loudness_of(buffer), (*matched)->lufs, 1e-9);
    EXPECT_LE(*true_peak_db(buffer), -9.0 + 1e-4);
}

}  // namespace
}  // namespace dsp
