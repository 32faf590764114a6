/*
 * Checks stretch_buffer from outside, by measuring what comes back. It takes a buffer, a target
 * length in frames, a pitch shift in semitones and an optional seed, and gives a new buffer or an
 * error. Synthetic sines, chords, clicks and noise go in, and the results are measured for
 * frequency, level, purity and click length. Further tests pin the refusals at their exact limits,
 * the cases that need no engine, the relation between channels, and when the seed may influence
 * the output.
 */
#include "sound/dsp/stretch/stretch_buffer.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/tests/signals.hpp"
#include "sound/dsp/tests/tone_quality.hpp"

namespace dsp {
namespace {

AudioBuffer buffer_of(std::uint32_t rate, AudioBuffer::Channels channels) {
    return AudioBuffer::create(rate, std::move(channels)).value();
}

// The frequency of the middle half, away from the edges.
double measured_frequency(std::span<const float> samples, std::uint32_t rate) {
    // For 48000 samples this is 12000 up to 36000, which leaves out a quarter at either end where
    // the stretch fades in and out.
    const std::size_t from = samples.size() / 4;
    const std::size_t to = samples.size() * 3 / 4;
    return testing::frequency(samples.subspan(from, to - from), rate);
}

// Length and pitch are independent: a shift of s semitones multiplies the frequency by 2^(s / 12)
// and the factor leaves it alone. For -7 semitones the ratio is about 0.667, so 440 Hz becomes
// about 293.7 Hz.
struct StretchCase {
    double factor;
    float semitones;
    double frequency_ratio;
};

TEST(StretchBuffer, StretchKeepsTheFrequencyAndPitchShiftMovesIt) {
    constexpr std::uint32_t rate = 48000;
    const AudioBuffer input = buffer_of(rate, {testing::sine(440.0, 0.5f, rate, rate)});
    const StretchCase cases[] = {
        {0.5, 0.0f, 1.0},
        {1.25, 0.0f, 1.0},
        {2.0, 0.0f, 1.0},
        {1.0, 12.0f, 2.0},
        {1.0, -7.0f, std::pow(2.0, -7.0 / 12.0)},
    };
    for (const auto& c : cases) {
        // The factors are exact in binary, so truncation loses nothing: 24000, 60000, 96000 or
        // 48000 frames.
        const auto target = static_cast<std::uint64_t>(input.frames() * c.factor);
        const auto result = stretch_buffer(input, target, c.semitones);
        // Prints the error when the stretch is refused, and stops before result is read.
        ASSERT_TRUE(result) << result.error().fmt();
        EXPECT_EQ(result->frames(), target);
        EXPECT_EQ(result->sample_rate(), rate);
        ASSERT_EQ(result->channel_count(), 1u);
        const double frequency = measured_frequency(result->channel(0), rate);
        // Allows 0.2 percent of the expected ratio, which is 0.88 Hz for an unshifted 440 Hz.
        EXPECT_NEAR(frequency / 440.0, c.frequency_ratio, 0.002 * c.frequency_ratio)
            << "factor " << c.factor << ", " << c.semitones << " semitones: " << frequency << " Hz";
        // The level stays that of the input sine.
        EXPECT_NEAR(testing::rms(result->channel(0).subspan(target / 4, target / 2)),
                    0.5 / std::sqrt(2.0), 0.05)
            << "factor " << c.factor << ", " << c.semitones << " semitones";
    }
}

// Stretches beyond twice the length keep a tone's level and purity, each
// tone of a chord its level, and clicks short, with the length exact.
TEST(StretchBuffer, LongStretchesKeepTonesAndClicks) {
    constexpr std::uint32_t rate = 48000;
    constexpr std::uint64_t frames = rate;
    const std::vector<float> tone = testing::sine(440.0, 0.5f, frames);
    const double chord_hz[] = {261.63, 329.63, 392.0};
    const double chord_amplitudes[] = {0.2, 0.2, 0.2};
    std::vector<float> chord(frames, 0.0f);
    // The three parts of 0.2 can add up to 0.6 at most, so the chord stays within full scale.
    for (const double hz : chord_hz) {
        const std::vector<float> part = testing::sine(hz, 0.2f, frames);
        std::ranges::transform(chord, part, chord.begin(), std::plus<>{});
    }
    constexpr std::uint64_t click_period = 12000;
    std::vector<float> clicks(frames, 0.0f);
    // Four single-sample clicks, a quarter of a second apart.
    for (std::uint64_t i = 0; i < frames; i += click_period) {
        clicks[i] = 0.9f;
    }
    const double tone_hz[] = {440.0};
    const double tone_amplitude[] = {0.5};
    for (const double factor : {2.05, 3.0, 5.0}) {
        // Rounds because 2.05 has no exact binary form: the product can fall just under 98400, and
        // truncation would then give 98399.
        const auto target = static_cast<std::uint64_t>(std::llround(frames * factor));
        const auto stretched = [&](const std::vector<float>& samples) {
            const auto result = stretch_buffer(buffer_of(rate, {samples}), target, 0.0f);
            EXPECT_TRUE(result.has_value());
            EXPECT_EQ(result->frames(), target);
            // Copied out because result ends with the lambda, and a view of its channel would
            // dangle.
            return std::vector<float>(result->channel(0).begin(), result->channel(0).end());
        };
        // 9600 samples, a fifth of a second.
        const std::uint64_t margin = rate / 5;
        const auto sine_quality =
            testing::tone_quality(stretched(tone), tone_hz, tone_amplitude, margin);
        EXPECT_LT(sine_quality.distortion_db, -40.0) << "factor " << factor;
        EXPECT_LT(sine_quality.level_error_db, 0.5) << "factor " << factor;
        const auto chord_quality =
            testing::tone_quality(stretched(chord), chord_hz, chord_amplitudes, margin);
        EXPECT_LT(chord_quality.level_error_db, 1.0) << "factor " << factor;
        // The clicks move apart with the stretch, from 12000 to 36000 samples at factor 3, so the
        // search needs the scaled period.
        const auto period = static_cast<std::uint64_t>(std::llround(click_period * factor));
        // The limit is 960 samples, 20 ms at 48 kHz, and it does not grow with the factor: a click
        // must not be smeared out in proportion to the length.
        EXPECT_LT(testing::longest_click(stretched(clicks), period, margin), rate / 50)
            << "factor " << factor;
    }
}

// Between 1.35 and twice the length a tone stays as pure as in the stages
// of longer stretches: one engine pass gave 10 to 14 dB more distortion.
TEST(StretchBuffer, StretchesUpToTwiceKeepATonePure) {
    constexpr std::uint32_t rate = 48000;
    // Two seconds of tone, so the targets run from 144000 to 192000 frames.
    const std::vector<float> tone = testing::sine(440.0, 0.5f, 2 * rate);
    const double tone_hz[] = {440.0};
    const double tone_amplitude[] = {0.5};
    for (const double factor : {1.5, 1.75, 1.9, 2.0}) {
        const auto target = static_cast<std::uint64_t>(std::llround(tone.size() * factor));
        const auto result = stretch_buffer(buffer_of(rate, {tone}), target, 0.0f);
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->frames(), target);
        const auto quality =
            testing::tone_quality(result->channel(0), tone_hz, tone_amplitude, rate / 5);
        // Stricter than the -40 dB allowed for the longer stretches above.
        EXPECT_LT(quality.distortion_db, -57.0) << "factor " << factor;
        // Bounds the wobble as well, which a distortion limit alone would not pin down.
        EXPECT_LT(quality.wobble_db, 0.01) << "factor " << factor;
    }
}

// A steady tone's bands beyond its main lobe alternate in sign, and the
// phases chained across bands must keep that alternation at every stretch:
// read across a change of sign, a tone stretched by 1.115 to 2 carried a
// sideband one interval's rate below it at -60 dB.
TEST(StretchBuffer, EveryStretchKeepsTonesClean) {
    constexpr std::uint32_t rate = 48000;
    // Has values close to the limits where behaviour may change: 1.115, 1.35, and 2.0 next to
    // 2.0001.
    const double ratios[] = {1.1, 1.115, 1.25, 1.35, 1.5, 1.75, 2.0, 2.0001, 3.0, 10.0};
    for (const double hz : {440.0, 1234.5}) {
        const std::vector<float> tone = testing::sine(hz, 0.5f, rate);
        const double tone_hz[] = {hz};
        const double tone_amplitude[] = {0.5};
        for (const double ratio : ratios) {
            // Rounding matters for 2.0001, where 48000 frames give 96004.8 and the target is
            // 96005.
            const auto target = static_cast<std::uint64_t>(std::llround(tone.size() * ratio));
            const auto result = stretch_buffer(buffer_of(rate, {tone}), target, 0.0f);
            ASSERT_TRUE(result.has_value());
            ASSERT_EQ(result->frames(), target);
            const auto quality =
                testing::tone_quality(result->channel(0), tone_hz, tone_amplitude, rate / 5);
            // Tight enough to catch a sideband at -60 dB, which the -57 dB limit of the test above
            // would let through.
            EXPECT_LT(quality.distortion_db, -75.0) << hz << " Hz, ratio " << ratio;
            EXPECT_LT(quality.wobble_db, 0.01) << hz << " Hz, ratio " << ratio;
        }
    }
}

// The longest stretch a clip may have keeps a tone's level from its start
// to its end: the stages' fades fall outside the audio.
TEST(StretchBuffer, TenTimesKeepsATonesLevelToItsEnds) {
    constexpr std::uint32_t rate = 48000;
    // Half a second in gives 240000 frames, five seconds, out.
    const std::vector<float> tone = testing::sine(440.0, 0.5f, rate / 2);
    const double tone_hz[] = {440.0};
    const double tone_amplitude[] = {0.5};
    const auto result = stretch_buffer(buffer_of(rate, {tone}), 10 * tone.size(), 0.0f);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->frames(), 10 * tone.size());
    const auto quality =
        testing::tone_quality(result->channel(0), tone_hz, tone_amplitude, rate / 5);
    EXPECT_LT(quality.distortion_db, -40.0);
    EXPECT_LT(quality.level_error_db, 0.5);
}

TEST(StretchBuffer, TargetsBelowTwiceTheLatencyAreTooShort) {
    // The input is the same 1000 samples throughout, so the target alone decides between refusal
    // and success.
    const AudioBuffer input = buffer_of(44100, {testing::sine(440.0, 0.5f, 1000, 44100)});
    // At 44100 Hz the latency is 2646 samples, 60 ms, and twice that is 5292. 5291 is therefore
    // the longest target refused.
    for (const std::uint64_t target : {0u, 1u, 5291u}) {
        EXPECT_EQ(stretch_buffer(input, target, 0.0f).error().fmt(),
                  "invalid request: audio too short to stretch")
            << target;
    }
    const auto shortest = stretch_buffer(input, 5292, 0.0f);
    ASSERT_TRUE(shortest);
    EXPECT_EQ(shortest->frames(), 5292u);
}

TEST(StretchBuffer, RatesTooLowForTheEngineAreRefused) {
    for (const std::uint32_t rate : {1u, 20u, 33u}) {
        // Eight seconds in and twelve out at any rate, so the ratio stays 1.5 and the rate is what
        // differs between refusal and success.
        const AudioBuffer input = buffer_of(rate, {testing::sine(1.0, 0.5f, 8 * rate, rate)});
        const auto result = stretch_buffer(input, 12 * rate, 0.0f);
        ASSERT_FALSE(result) << rate;
        EXPECT_EQ(result.error(), AudioError::invalid("sample rate too low to stretch")) << rate;
    }
    // 34 Hz is the lowest rate accepted; 272 and 408 frames are again eight and twelve seconds.
    const AudioBuffer lowest = buffer_of(34, {testing::sine(1.0, 0.5f, 272, 34)});
    const auto result = stretch_buffer(lowest, 408, 0.0f);
    ASSERT_TRUE(result) << result.error().fmt();
    EXPECT_EQ(result->frames(), 408u);
    // At so low a rate the engine's blocks are tiny, so the samples are checked for infinities and
    // NaNs and not for sound quality.
    EXPECT_TRUE(std::ranges::all_of(result->channel(0), [](float x) { return std::isfinite(x); }));
}

TEST(StretchBuffer, NoChannelsOrNoFramesNeedNoEngine) {
    // The rate survives although there is no channel to carry it.
    const auto none = stretch_buffer(buffer_of(22050, {}), 100000, 3.0f);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->channel_count(), 0u);
    EXPECT_EQ(none->sample_rate(), 22050u);

    // Even a target the engine would refuse as too short.
    const auto silence = stretch_buffer(buffer_of(22050, {{}, {}}), 10, 0.0f);
    ASSERT_TRUE(silence);
    EXPECT_EQ(*silence, AudioBuffer::silent(22050, 2, 10));
}

TEST(StretchBuffer, LengthsTheEngineCannotCountAreOverALimit) {
    const AudioBuffer input = buffer_of(48000, {testing::sine(440.0, 0.5f, 100, 48000)});
    // 2^31 is one more than the largest signed 32-bit integer, 2147483647.
    const auto result = stretch_buffer(input, std::uint64_t{1} << 31, 0.0f);
    ASSERT_FALSE(result);
    // A limit error, unlike the invalid requests above: the request is well formed but too large.
    EXPECT_EQ(result.error(), AudioError::limit("audio too long to stretch"));
    // The same 100 samples stretched 2000 times pass, so the limit is on the length and not on the
    // ratio.
    EXPECT_TRUE(stretch_buffer(input, 200000, 0.0f));
}

TEST(StretchBuffer, StereoPitchShiftKeepsTheChannelRelation) {
    constexpr std::uint32_t rate = 44100;
    const std::vector<float> left = testing::sine(330.0, 0.5f, rate, rate);
    std::vector<float> right(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        // The right channel is the left one inverted at half level. Phases chosen for each channel
        // on its own would break this fixed relation.
        right[i] = -0.5f * left[i];
    }
    // Target and input have the same length, so the pitch alone changes.
    const auto result = stretch_buffer(buffer_of(rate, {left, right}), rate, 12.0f);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->frames(), rate);
    const auto l = result->channel(0);
    const auto r = result->channel(1);
    for (std::size_t i = 0; i < rate; ++i) {
        // Compared sample by sample, because levels alone would not reveal a drift in phase
        // between the channels.
        ASSERT_NEAR(r[i], -0.5f * l[i], 1e-3f) << i;
    }
    // Twelve semitones double 330 Hz to 660 Hz.
    EXPECT_NEAR(measured_frequency(l, rate), 660.0, 1.5);
}

TEST(StretchBuffer, RandomDrawsOnlyWhenABlockStretchesMoreThanTwice) {
    constexpr std::uint32_t rate = 44100;
    const AudioBuffer input = buffer_of(rate, {testing::sine(440.0, 0.5f, rate, rate)});
    // Factor 1.5: every input advance is 882 samples, a time factor of 1.5.
    EXPECT_EQ(stretch_buffer(input, 66150, 0.0f).value(),
              stretch_buffer(input, 66150, 0.0f).value());
    // Factor 2 in one engine pass (stages would be shorter than the engine
    // accepts): advances of 661 and 662 alternate, and 1323 / 661 > 2.
    const AudioBuffer short_input = buffer_of(rate, {testing::sine(440.0, 0.5f, 3000, rate)});
    const AudioBuffer doubled = stretch_buffer(short_input, 6000, 0.0f, 1u).value();
    // Different seeds give different samples, which shows that draws took place; the line after
    // shows that one seed repeats its result exactly.
    EXPECT_NE(doubled, stretch_buffer(short_input, 6000, 0.0f, 2u).value());
    EXPECT_EQ(doubled, stretch_buffer(short_input, 6000, 0.0f, 1u).value());
    // Longer, the same stretch is made of stages that never draw.
    EXPECT_EQ(stretch_buffer(input, 88200, 0.0f, 1u).value(),
              stretch_buffer(input, 88200, 0.0f, 2u).value());
}

// Two identical channels stay identical through stretch and pitch shift at
// every level: quiet passages keep their image.
TEST(StretchBuffer, IdenticalChannelsGiveIdenticalOutputAtEveryLevel) {
    constexpr std::uint32_t rate = 48000;
    const std::vector<float> voice = testing::sum_of_tones_and_noise(2 * rate, rate);
    // A length factor and a shift in semitones: a stretch alone, a shift alone, and a shortening
    // together with a shift down.
    struct Change {
        double factor;
        float semitones;
    };
    for (const auto& [factor, semitones] :
         {Change{1.25, 0.0f}, Change{1.0, 3.0f}, Change{0.8, -5.0f}}) {
        for (const float level_db : {0.0f, -20.0f, -40.0f, -60.0f, -80.0f}) {
            std::vector<float> channel = voice;
            // -20 dB gives a gain of 0.1 and -80 dB one of 0.0001.
            const float gain = std::pow(10.0f, level_db / 20.0f);
            for (float& s : channel) {
                s *= gain;
            }
            const auto target = static_cast<std::uint64_t>(factor * static_cast<double>(2 * rate));
            const auto out =
                stretch_buffer(buffer_of(rate, {channel, channel}), target, semitones, 3u);
            ASSERT_TRUE(out.has_value());
            const auto left = out->channel(0);
            const auto right = out->channel(1);
            std::vector<float> difference(left.size());
            for (std::size_t i = 0; i < left.size(); ++i) {
                difference[i] = left[i] - right[i];
            }
            // Measured relative to the left channel, so the demand is equally strict at each
            // level; -120 dB is one millionth of the amplitude. A fixed threshold would pass the
            // quiet cases too easily.
            EXPECT_LE(testing::db(testing::rms(difference) / testing::rms(left)), -120.0)
                << "factor " << factor << ", " << semitones << " semitones at " << level_db
                << " dBFS";
        }
    }
}

}  // namespace
}  // namespace dsp
