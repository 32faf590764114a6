/*
 * These tests run the noise reducer on synthetic mono signals and check the result by level, by
 * sample or by refusal. One group feeds reduce_noise a noise estimate proportional to each frame's
 * own magnitudes, so the expected gain can be worked out by hand. Another goes through
 * learn_noise_profile and apply_step, or through the adaptive path, whose floor estimate is also
 * tested alone with constant rows. Processing changes a buffer in place, so a test that compares
 * with the input keeps its samples or a copy.
 */
#include "sound/dsp/repair/noise_reduction.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/steps/process_step.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

constexpr std::uint32_t RATE = 48000;

// The result of create is dereferenced unchecked, so callers must pass samples and a rate that it
// accepts.
AudioBuffer mono(std::vector<float> samples, std::uint32_t sample_rate = RATE) {
    return *AudioBuffer::create(sample_rate, {std::move(samples)});
}

// The span points into the buffer, so the buffer must outlive it; callers pass named buffers, not
// temporaries. Times are converted with RATE whatever rate the buffer has, and both must lie
// within it: 1.2 to 1.8 s is samples 57600 to 86400.
std::span<const float> part(const AudioBuffer& buffer, double from_s, double to_s) {
    const auto from = static_cast<std::size_t>(from_s * RATE);
    const auto to = static_cast<std::size_t>(to_s * RATE);
    return buffer.channel(0).subspan(from, to - from);
}

// A provider that reports each frame's own magnitudes times `factor` as the
// noise, so that every bin gets the same raw gain.
NoiseProvider scaled_magnitudes(float factor) {
    // Both lambdas capture the factor by value, because they are called after this function has
    // returned.
    return [factor](std::size_t) -> NoiseRows {
        return [factor](std::uint64_t, std::span<const float> magnitudes, std::span<float> noise) {
            for (std::size_t b = 0; b < noise.size(); ++b) {
                noise[b] = magnitudes[b] * factor;
            }
        };
    };
}

// The length of a sets the range, so b must be at least as long; two empty spans give 0.
double largest_difference(std::span<const float> a, std::span<const float> b) {
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, static_cast<double>(std::abs(a[i] - b[i])));
    }
    return largest;
}

TEST(NoiseReduction, LowersNoiseByTheReductionAndKeepsTheTone) {
    // One second of noise to learn from, one of noise alone to measure, two
    // with a tone over the noise.
    const std::uint64_t frames = 4 * RATE;
    // The clean track is silent for two seconds and then holds the tone. It serves both to build
    // the noisy input and as the reference for the tone's level.
    std::vector<float> clean(frames, 0.0f);
    const auto tone = sine(1000.0, 0.5f, 2 * RATE);
    std::ranges::copy(tone, clean.begin() + 2 * RATE);
    std::vector<float> noisy = noise(frames, 7, 0.02f);
    for (std::size_t i = 0; i < frames; ++i) {
        noisy[i] += clean[i];
    }
    AudioBuffer buffer = mono(noisy);
    // Only the first second is learned from, so the print holds no tone.
    const auto profile = learn_noise_profile(buffer.slice(0, RATE));
    ASSERT_TRUE(profile.has_value());
    ASSERT_TRUE(profile->fits());
    EXPECT_FLOAT_EQ(profile->seconds, 1.0f);

    // A sensitivity of 4 puts every bin of white noise under the scaled
    // print, so the noise is held at the gain floor.
    const NoiseReductionParams params{
        .reduction_db = 15.0f, .sensitivity = 4.0f, .smoothing = 0.5f};
    const auto shared = std::make_shared<const NoiseProfile>(*profile);
    ASSERT_TRUE(apply_step(buffer, step::ReduceNoise{params}, shared).has_value());

    const AudioBuffer before = mono(noisy);
    // The window sits inside the noise-only second, clear of the learned part and of the tone's
    // start at 2 s. Dividing before by after makes a reduction positive.
    const double lowered = db(rms(part(before, 1.2, 1.8)) / rms(part(buffer, 1.2, 1.8)));
    EXPECT_NEAR(lowered, 15.0, 0.5);
    const AudioBuffer reference = mono(clean);
    // The tone is measured against the clean track, half a second away from its onset and its end,
    // where frames would mix tone with silence.
    const double tone_change = db(rms(part(buffer, 2.5, 3.5)) / rms(part(reference, 2.5, 3.5)));
    EXPECT_LT(std::abs(tone_change), 0.5) << tone_change;
}

TEST(NoiseReduction, GainFollowsPowerSubtractionHeldAtTheFloor) {
    // Noise at half the magnitude leaves sqrt(1 - 1/4); at or above it, the
    // floor of 12 dB.
    struct Case {
        float noise_factor;
        float gain;
    };
    // With a noise factor f the raw gain is sqrt(1 - f * f): 0.5 gives about 0.866. A factor of 1
    // gives 0 and 3 makes the difference negative, so both end at the floor, 10^(-12/20) or about
    // 0.251.
    for (const auto [factor, gain] :
         {Case{0.5f, std::sqrt(0.75f)}, Case{1.0f, std::pow(10.0f, -12.0f / 20.0f)},
          Case{3.0f, std::pow(10.0f, -12.0f / 20.0f)}}) {
        SCOPED_TRACE(factor);
        const auto input = noise(20000, 3);
        AudioBuffer buffer = mono(input);
        const NoiseReductionParams params{
            .reduction_db = 12.0f, .sensitivity = 1.0f, .smoothing = 0.0f};
        ASSERT_TRUE(reduce_noise(buffer, params, 0.0f, scaled_magnitudes(factor)).has_value());
        // One gain for all bins amounts to scaling the waveform, so samples can be compared
        // directly; smoothing is 0 so that no frame's gain depends on the one before.
        for (std::size_t i = 0; i < input.size(); i += 997) {
            EXPECT_NEAR(buffer.channel(0)[i], input[i] * gain, 1e-5f) << i;
        }
    }
}

TEST(NoiseReduction, NoReductionGivesTheInputBackAndFullReductionSilence) {
    const auto input = noise(30000, 5);
    AudioBuffer kept = mono(input);
    // A reduction of 0 dB puts the floor at a gain of 1, so even noise put at ten times the signal
    // changes nothing. What remains is the rounding of the transform and its inverse.
    ASSERT_TRUE(reduce_noise(kept, {.reduction_db = 0.0f, .sensitivity = 4.0f, .smoothing = 0.5f},
                             0.0f, scaled_magnitudes(10.0f))
                    .has_value());
    EXPECT_LT(largest_difference(kept.channel(0), input), 1e-5);

    AudioBuffer removed = mono(input);
    // The amount is given as a negative number here, and near silence is still expected: 144 dB is
    // a factor of about 6.3e-8.
    ASSERT_TRUE(reduce_noise(removed,
                             {.reduction_db = -144.0f, .sensitivity = 1.0f, .smoothing = 0.0f},
                             0.0f, scaled_magnitudes(1.0f))
                    .has_value());
    EXPECT_LT(peak(removed.channel(0)), 1e-6);
}

TEST(NoiseReduction, SmoothingIsHeldWithinZeroAndNinetyEightHundredths) {
    const auto run = [](float smoothing) {
        // The fixed seed gives each run the same input, so buffers can be compared exactly and
        // differ only through smoothing.
        AudioBuffer buffer = mono(noise(20000, 9));
        EXPECT_TRUE(
            reduce_noise(buffer,
                         {.reduction_db = 20.0f, .sensitivity = 1.0f, .smoothing = smoothing}, 0.0f,
                         scaled_magnitudes(1.0f))
                .has_value());
        return buffer;
    };
    EXPECT_EQ(run(1.0f), run(0.98f));
    EXPECT_EQ(run(-1.0f), run(0.0f));
    // Without this check the two equalities would also hold if smoothing had no effect at all.
    EXPECT_NE(run(0.5f), run(0.0f));
}

TEST(NoiseReduction, BinsBelowTheCutoffKeepTheirLevel) {
    // 4000 Hz at 48 kHz: bins 0 to 169 are left alone.
    const double bin_hz = 48000.0 / 2048.0;
    const auto reduce = [](std::vector<float> input) {
        AudioBuffer buffer = mono(std::move(input));
        EXPECT_TRUE(reduce_noise(buffer,
                                 {.reduction_db = 40.0f, .sensitivity = 1.0f, .smoothing = 0.0f},
                                 4000.0f, scaled_magnitudes(1.0f))
                        .has_value());
        // The measured stretch starts two transforms in and stops 5904 samples before the end,
        // which keeps the edges out of the level.
        return rms(buffer.channel(0).subspan(4096, 20000));
    };
    // Bins are 23.4375 Hz apart, so these tones sit exactly on bins 100 and 300, at 2343.75 and
    // 7031.25 Hz, far on either side of the cutoff.
    const auto low = sine(100 * bin_hz, 0.5f, 30000);
    const auto high = sine(300 * bin_hz, 0.5f, 30000);
    EXPECT_NEAR(db(reduce(low) / rms(std::span(low).subspan(4096, 20000))), 0.0, 0.01);
    EXPECT_NEAR(db(reduce(high) / rms(std::span(high).subspan(4096, 20000))), -40.0, 0.5);
}

TEST(NoiseReduction, ANotANumberSampleStaysWhereItIs) {
    std::vector<float> input = noise(4 * RATE, 11, 0.05f);
    // A transform spreads one NaN over its whole frame, and a running noise estimate could carry
    // it further; neither may reach the other samples.
    input[RATE] = std::numeric_limits<float>::quiet_NaN();
    AudioBuffer buffer = mono(input);
    ASSERT_TRUE(adaptive_noise_reduction(buffer, {}, 0.0f).has_value());
    const auto output = buffer.channel(0);
    EXPECT_TRUE(std::isnan(output[RATE]));
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (i != RATE) {
            ASSERT_TRUE(std::isfinite(output[i])) << i;
        }
    }
}

TEST(NoiseReduction, APrintHoldingNotANumberGivesTheFloorThere) {
    std::vector<float> print(NOISE_BINS, 0.0f);
    // A NaN gain in a single bin would make every sample of the frame NaN after the inverse
    // transform, so finite output shows that it was replaced.
    print[100] = std::numeric_limits<float>::quiet_NaN();
    AudioBuffer buffer = mono(noise(20000, 4));
    ASSERT_TRUE(reduce_noise(buffer, {}, 0.0f, fixed_noise(print)).has_value());
    EXPECT_TRUE(std::ranges::all_of(buffer.channel(0), [](float s) { return std::isfinite(s); }));
}

TEST(NoiseReduction, ShortAndEmptyBuffersPass) {
    AudioBuffer one = mono({0.5f});
    ASSERT_TRUE(adaptive_noise_reduction(one, {}, 0.0f).has_value());
    EXPECT_EQ(one.frames(), 1u);
    AudioBuffer none;
    EXPECT_TRUE(adaptive_noise_reduction(none, {}, 0.0f).has_value());
}

TEST(NoiseFloorTracker, StartsLowClimbsAtThreeDecibelsASecondAndFallsAtOnce) {
    NoiseFloorTracker tracker(RATE);
    const std::vector<float> steady(NOISE_BINS, 1.0f);
    EXPECT_FLOAT_EQ(tracker.next(steady)[0], 0.3f);
    // One second of frames after the first: 3 dB up.
    const int frames_a_second = static_cast<int>(RATE / NOISE_HOP);
    float floor = 0.0f;
    for (int i = 0; i < frames_a_second; ++i) {
        floor = tracker.next(steady)[5];
    }
    // Three decibels are a factor of 10^0.15. The exponent is scaled because a second is not a
    // whole number of frames: at a hop of 512 it is 93.75, counted as 93, which gives about 0.423.
    EXPECT_NEAR(floor, 0.3f * std::pow(10.0f, 0.15f * frames_a_second / (RATE / 512.0f)), 1e-4f);
    // About 7.5 dB are left to climb, some 2.5 s, so five more seconds reach the steady magnitude
    // and show that the floor stops there.
    for (int i = 0; i < 5 * frames_a_second; ++i) {
        floor = tracker.next(steady)[5];
    }
    EXPECT_NEAR(floor, 1.0f, 1e-4f);
    const std::vector<float> quiet(NOISE_BINS, 0.1f);
    for (int i = 0; i < 40; ++i) {
        floor = tracker.next(quiet)[5];
    }
    EXPECT_NEAR(floor, 0.1f, 1e-4f);
    const std::vector<float> silence(NOISE_BINS, 0.0f);
    NoiseFloorTracker silent(RATE);
    // Silence gives a tiny positive floor, not 0, from which a climb by a factor could never
    // start.
    EXPECT_FLOAT_EQ(silent.next(silence)[0], 9.99999972e-10f);
}

TEST(NoiseReduction, QuickCleanupLowersSteadyNoiseOnceTheFloorHasSettled) {
    // Climbing from 0.3 of the level to all of it is 10.5 dB, or 3.5 s at 3 dB a second, so the
    // window from 6 s on is past the climb.
    AudioBuffer buffer = mono(noise(8 * RATE, 13, 0.02f));
    const AudioBuffer before = buffer;
    ASSERT_TRUE(apply_step(buffer, step::QuickNoiseCleanup{}).has_value());
    // The floor follows the dips of the smoothed magnitude, below its mean,
    // so the defaults take off less than their 12 dB.
    EXPECT_GT(db(rms(part(before, 6.0, 7.5)) / rms(part(buffer, 6.0, 7.5))), 3.0);
}

TEST(ReduceNoiseStep, NeedsAFittingProfile) {
    const AudioBuffer input = mono(noise(10000, 1));
    // Each refusal starts from a fresh copy and must leave it unchanged as well as give the right
    // error.
    const auto refused = [&](std::shared_ptr<const NoiseProfile> profile, const char* text) {
        AudioBuffer buffer = input;
        EXPECT_EQ(apply_step(buffer, step::ReduceNoise{}, profile).error(),
                  AudioError::invalid(text));
        EXPECT_EQ(buffer, input);
    };
    refused(nullptr, "learn a noise profile first");
    refused(std::make_shared<const NoiseProfile>(
                NoiseProfile{.magnitudes = std::vector<float>(1024, 0.1f)}),
            "the noise profile does not fit");
    // The number of magnitudes is right here, so the transform size alone must cause the refusal.
    refused(std::make_shared<const NoiseProfile>(
                NoiseProfile{.magnitudes = std::vector<float>(NOISE_BINS, 0.1f), .fft_size = 4096}),
            "the noise profile does not fit");

    // A print learned at another rate is applied as it is.
    AudioBuffer buffer = input;
    const auto other_rate = std::make_shared<const NoiseProfile>(
        NoiseProfile{.magnitudes = std::vector<float>(NOISE_BINS, 0.1f), .sample_rate = 44100});
    EXPECT_TRUE(apply_step(buffer, step::ReduceNoise{}, other_rate).has_value());
}

TEST(LearnNoiseProfile, RefusesLessThanOneTransform) {
    // One sample short of a 2048-point transform is refused, while exactly 2048 are enough below.
    EXPECT_EQ(learn_noise_profile(mono(noise(2047, 1))).error(),
              AudioError::invalid("too short to learn noise from"));
    EXPECT_EQ(learn_noise_profile(AudioBuffer()).error(),
              AudioError::invalid("too short to learn noise from"));
    const auto profile = learn_noise_profile(mono(noise(2048, 1), 44100));
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->sample_rate, 44100u);
    EXPECT_EQ(profile->magnitudes.size(), NOISE_BINS);
}

}  // namespace
}  // namespace dsp
