/*
 * Runs single steps through apply_step and checks what they leave behind. Each call edits an
 * AudioBuffer in place, so tests that compare against the starting audio copy it first. A result
 * without a value carries an AudioError, while a result with one may tell in `held` that a
 * loudness match stopped short of its target. Expected samples, lengths and errors are written out
 * by hand, and loudness and peaks are measured again on the finished buffer.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/loudness/loudness.hpp"
#include "sound/dsp/steps/process_step.hpp"
#include "sound/dsp/synth_voice.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;
using session::FadeShape;

constexpr std::uint32_t RATE = 48000;
constexpr float QUIET_NAN = std::numeric_limits<float>::quiet_NaN();

// Takes the created buffer without looking for an error, so the channels passed in must be ones
// that create accepts.
AudioBuffer buffer_of(Samples channels, std::uint32_t sample_rate = RATE) {
    return *AudioBuffer::create(sample_rate, std::move(channels));
}

AudioBuffer ones(std::uint64_t frames) {
    return buffer_of({constant(1.0f, frames), constant(1.0f, frames)});
}

TEST(ApplyStep, NormalizePeakHoldsTheTargetAtFullScale) {
    struct Case {
        float peak_db;
        float peak;
    };
    // A target above full scale is limited: 3 dB would be a peak of 1.41, but 1.0 is expected. -6
    // dB gives 10^(-0.3), about 0.501, NaN acts like 0 dB, and -200 dB gives plain zero.
    for (const auto [peak_db, peak] : {Case{3.0f, 1.0f}, Case{-6.0f, std::pow(10.0f, -0.3f)},
                                       Case{QUIET_NAN, 1.0f}, Case{-200.0f, 0.0f}}) {
        SCOPED_TRACE(peak_db);
        // The peak is the 0.5 in channel 0. The NaN beside it must not count as the peak, or the
        // gain would be NaN too.
        AudioBuffer buffer = buffer_of({{0.25f, -0.5f, QUIET_NAN}, {0.1f, 0.0f, 0.2f}});
        ASSERT_TRUE(apply_step(buffer, step::NormalizePeak{peak_db}).has_value());
        // The loudest sample has to land on the target exactly, not just close to it. The sample
        // of half its size then follows at half the target, which shows that one gain is used.
        EXPECT_EQ(std::abs(buffer.channel(0)[1]), peak);
        EXPECT_FLOAT_EQ(buffer.channel(0)[0], peak / 2.0f);
    }
}

// A peak of zero can't be scaled to a target, so the step succeeds and changes nothing.
TEST(ApplyStep, NormalizePeakLeavesSilenceAlone) {
    AudioBuffer buffer = AudioBuffer::silent(RATE, 2, 100);
    ASSERT_TRUE(apply_step(buffer, step::NormalizePeak{-1.0f}).has_value());
    EXPECT_EQ(buffer, AudioBuffer::silent(RATE, 2, 100));
}

// Frame i of n sits at (i + 0.5) / n, so four frames lie at 0.125, 0.375, 0.625 and 0.875, and
// neither 0 nor 1 is reached. These values are exact in binary, which allows comparison without a
// tolerance.
TEST(ApplyStep, FadesSpanTheWholeBufferFromHalfAFrameIn) {
    AudioBuffer in = ones(4);
    ASSERT_TRUE(apply_step(in, step::FadeIn{FadeShape::Linear}).has_value());
    EXPECT_EQ(in.channels()[1], (std::vector<float>{0.125f, 0.375f, 0.625f, 0.875f}));
    AudioBuffer out = ones(4);
    ASSERT_TRUE(apply_step(out, step::FadeOut{FadeShape::Linear}).has_value());
    EXPECT_EQ(out.channels()[0], (std::vector<float>{0.875f, 0.625f, 0.375f, 0.125f}));
}

TEST(ApplyStep, FadeShapes) {
    // The gain of the first of four frames, x = 0.125.
    struct Case {
        std::uint8_t shape;
        float gain;
    };
    // With x = 0.125 the gains are x, sin(x * pi / 2), 1 - (1 - x)^3, x^3 and (1 - cos(pi * x)) /
    // 2. The number 9 gives the same curve as 4.
    for (const auto [shape, gain] :
         {Case{0, 0.125f}, Case{1, 0.19509032f}, Case{2, 0.33007812f}, Case{3, 0.001953125f},
          Case{4, 0.038060233f}, Case{9, 0.038060233f}}) {
        // Printed as a number, since a std::uint8_t would come out as a character.
        SCOPED_TRACE(static_cast<int>(shape));
        AudioBuffer buffer = ones(4);
        ASSERT_TRUE(apply_step(buffer, step::FadeIn{static_cast<FadeShape>(shape)}).has_value());
        EXPECT_FLOAT_EQ(buffer.channel(0)[0], gain);
    }
}

TEST(ApplyStep, ReverseTurnsEveryChannel) {
    AudioBuffer buffer = buffer_of({{1, 2, 3}, {4, 5, 6}});
    ASSERT_TRUE(apply_step(buffer, step::Reverse{}).has_value());
    EXPECT_EQ(buffer, buffer_of({{3, 2, 1}, {6, 5, 4}}));
}

// The values lie just past the limits, and NaN is listed for each kind because it compares false
// with both limits and could slip through a check written as "below or above".
TEST(ApplyStep, RangesAreCheckedBeforeAnythingChanges) {
    struct Case {
        ProcessStep step;
        const char* error;
    };
    const std::vector<Case> cases = {
        {step::Stretch{9.99f}, "stretch out of range"},
        {step::Stretch{1000.1f}, "stretch out of range"},
        {step::Stretch{QUIET_NAN}, "stretch out of range"},
        {step::Pitch{36.01f}, "pitch out of range"},
        {step::Pitch{-37.0f}, "pitch out of range"},
        {step::Pitch{QUIET_NAN}, "pitch out of range"},
        {step::Speed{4.99f}, "speed out of range"},
        {step::Speed{2000.1f}, "speed out of range"},
        {step::Speed{QUIET_NAN}, "speed out of range"},
    };
    const AudioBuffer original = buffer_of({sine(440.0, 0.5f, RATE)});
    for (const auto& [step, error] : cases) {
        SCOPED_TRACE(error);
        AudioBuffer buffer = original;
        const auto applied = apply_step(buffer, step);
        ASSERT_FALSE(applied.has_value());
        EXPECT_EQ(applied.error(), AudioError::invalid(error));
        // A refused step must leave samples, length and rate as they were, so the caller can go on
        // with the same buffer.
        EXPECT_EQ(buffer, original);
    }
}

// The new length is frames * percent / 100, so 60000 frames at 10 percent become 6000. 10 and 1000
// percent are also the ends of the accepted range.
TEST(ApplyStep, StretchAsksTheEngineForTheNewLength) {
    struct Case {
        float percent;
        std::uint64_t frames;
    };
    for (const auto [percent, frames] :
         {Case{10.0f, 6000}, Case{200.0f, 120000}, Case{1000.0f, 600000}}) {
        SCOPED_TRACE(percent);
        AudioBuffer buffer = buffer_of({sine(440.0, 0.5f, 60000)});
        ASSERT_TRUE(apply_step(buffer, step::Stretch{percent}).has_value());
        EXPECT_EQ(buffer.frames(), frames);
        EXPECT_EQ(buffer.sample_rate(), RATE);
    }
}

TEST(ApplyStep, PitchKeepsTheLength) {
    AudioBuffer buffer = buffer_of({sine(440.0, 0.5f, RATE)});
    ASSERT_TRUE(apply_step(buffer, step::Pitch{12.0f}).has_value());
    EXPECT_EQ(buffer.frames(), RATE);
    // Twelve semitones double the frequency. Only the middle half is measured, frames 12000 to
    // 35999, to keep the edges of the shifted audio out of the result.
    EXPECT_NEAR(frequency(buffer.channel(0).subspan(RATE / 4, RATE / 2)), 880.0, 5.0);
}

// Double speed halves the length and raises the pitch an octave, while the sample rate stays what
// it was.
TEST(ApplyStep, SpeedPlaysLikeTape) {
    AudioBuffer buffer = buffer_of({sine(440.0, 0.5f, RATE)});
    ASSERT_TRUE(apply_step(buffer, step::Speed{200.0f}).has_value());
    EXPECT_EQ(buffer.sample_rate(), RATE);
    EXPECT_EQ(buffer.frames(), RATE / 2);
    EXPECT_NEAR(frequency(buffer.channel(0)), 880.0, 1.0);
}

// At 5 percent speed, each frame has to last 20 times as long: 10 frames become 200, and the rate
// of 1 Hz is kept.
TEST(ApplyStep, SpeedOfAOneHertzBufferConvertsToTwentyHertz) {
    AudioBuffer buffer = buffer_of({constant(0.5f, 10)}, 1);
    ASSERT_TRUE(apply_step(buffer, step::Speed{5.0f}).has_value());
    EXPECT_EQ(buffer.sample_rate(), 1u);
    EXPECT_EQ(buffer.frames(), 200u);
}

TEST(ApplyStep, LoudnessStepsReportAudioTheyCannotMeasure) {
    struct Case {
        const char* name;
        AudioBuffer buffer;
        const char* error;
    };
    // 300 ms is 14400 frames, shorter than the 400 ms block that integrated loudness is measured
    // over, so even a loud tone has no reading. No channels is an error of its own.
    const std::vector<Case> cases = {
        {"silence", AudioBuffer::silent(RATE, 2, RATE * 3), "too quiet to measure"},
        {"300 ms", buffer_of({sine(1000.0, 0.5f, RATE * 3 / 10)}), "too quiet to measure"},
        {"no channels", AudioBuffer::silent(RATE, 0, 0), "no channels"},
    };
    for (const auto& [name, original, error] : cases) {
        for (const ProcessStep& step :
             {ProcessStep{step::NormalizeLoudness{-16.0}}, ProcessStep{step::MatchLoudness{}}}) {
            SCOPED_TRACE(::testing::Message() << name << ", step " << step.index());
            AudioBuffer buffer = original;
            const auto applied = apply_step(buffer, step);
            ASSERT_FALSE(applied.has_value());
            EXPECT_EQ(applied.error(), AudioError::invalid(error));
            EXPECT_EQ(buffer, original);
        }
    }
}

// The number is what index() returns, so putting another kind ahead of these would shift it and
// fail here. The defaults are pinned in the same way.
TEST(ApplyStep, RepairStepsAreNumberedAfterTheOthersWithTheirDefaults) {
    struct Case {
        ProcessStep step;
        std::size_t number;
    };
    const Case cases[] = {
        {step::ReduceNoise{}, 10},  {step::QuickNoiseCleanup{}, 11}, {step::RemoveHiss{}, 12},
        {step::RemoveClicks{}, 13}, {step::RepairClipping{}, 14},
    };
    for (const auto& [step, number] : cases) {
        EXPECT_EQ(step.index(), number);
    }
    EXPECT_EQ(step::ReduceNoise{}.params, (NoiseReductionParams{15.0f, 1.5f, 0.5f}));
    EXPECT_EQ(step::QuickNoiseCleanup{}.params, (NoiseReductionParams{12.0f, 1.5f, 0.6f}));
    EXPECT_EQ(step::RemoveHiss{}.params, (NoiseReductionParams{12.0f, 2.0f, 0.5f}));
    EXPECT_EQ(step::RemoveHiss{}.cutoff_hz, 4000.0f);
    EXPECT_EQ(step::RemoveClicks{}.sensitivity, 5.0f);
    EXPECT_EQ(step::RepairClipping{}, (step::RepairClipping{0.97f, -3.0f}));
}

TEST(ApplyStep, LoudnessStepsReachTheirTarget) {
    const AudioBuffer voice = *synth_voice(10.0, 180.0f, 4);
    AudioBuffer normalized = voice;
    ASSERT_TRUE(apply_step(normalized, step::NormalizeLoudness{-20.0}).has_value());
    // The first dereference opens the result of the measurement, the second the value inside it.
    EXPECT_NEAR(**integrated_loudness(normalized), -20.0, 0.05);
    AudioBuffer matched = voice;
    const auto outcome = apply_step(matched, step::MatchLoudness{-14.0, -2.0});
    ASSERT_TRUE(outcome.has_value());
    // An empty `held` means that the ceiling didn't get in the way, so the target itself must be
    // met.
    EXPECT_EQ(outcome->held, std::nullopt);
    EXPECT_NEAR(**integrated_loudness(matched), -14.0, 0.1);
    EXPECT_LE(*true_peak_db(matched), -2.0 + 1e-4);
}

// A match the ceiling holds under its target is never a silent miss: the
// outcome tells the loudness reached and the ceiling that held it.
TEST(ApplyStep, MatchHeldByTheCeilingSaysSo) {
    AudioBuffer buffer = *synth_voice(5.0, 180.0f, 4);
    const auto outcome = apply_step(buffer, step::MatchLoudness{-5.0, -9.0});
    ASSERT_TRUE(outcome.has_value());
    const double reached = **integrated_loudness(buffer);
    EXPECT_LT(reached, -5.1);
    ASSERT_TRUE(outcome->held.has_value());
    // The reported loudness is compared with a separate measurement of the finished buffer, so it
    // has to describe the output and not the request.
    EXPECT_NEAR(outcome->held->lufs, reached, 0.05);
    EXPECT_EQ(outcome->held->ceiling_dbtp, -9.0);
}

TEST(ApplyStep, BufferWithoutChannelsPassesTheOtherSteps) {
    // The two loudness steps are left out, since they answer a buffer without channels with an
    // error.
    const std::vector<ProcessStep> steps = {
        step::NormalizePeak{},     step::FadeIn{},          step::FadeOut{},
        step::Reverse{},           step::Stretch{200.0f},   step::Pitch{3.0f},
        step::Speed{50.0f},        step::ShortenSilences{}, step::ReduceNoise{},
        step::QuickNoiseCleanup{}, step::RemoveHiss{},      step::RemoveClicks{},
        step::RepairClipping{},
    };
    const auto profile = std::make_shared<const NoiseProfile>(
        NoiseProfile{.magnitudes = std::vector<float>(NOISE_BINS, 0.01f)});
    for (const ProcessStep& step : steps) {
        SCOPED_TRACE(step.index());
        AudioBuffer buffer = AudioBuffer::silent(RATE, 0, 0);
        ASSERT_TRUE(apply_step(buffer, step, profile).has_value());
        EXPECT_EQ(buffer, AudioBuffer::silent(RATE, 0, 0));
    }
}

}  // namespace
}  // namespace dsp
