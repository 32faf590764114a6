/*
 * Converts generated signals between sample rates and checks the length, timing and samples of the
 * result. Timing is judged in two ways, by a phase fitted over the whole output and by comparison
 * with a sine computed directly at the new rate. Other tests cover empty buffers, a rate of zero,
 * and independence from the other channels and from how the audio is split into pieces; those last
 * two compare two conversions with each other and demand exact equality.
 */
#include "sound/dsp/resample.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace dsp {
namespace {

// Takes the rate before the length and the amplitude last. The phase is zero at frame 0, which the
// timing test relies on.
std::vector<float> sine(double frequency, std::uint32_t rate, std::size_t frames,
                        double amplitude = 0.5) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) /
                                 static_cast<double>(rate)));
    }
    return samples;
}

struct LengthCase {
    std::uint64_t frames;
    std::uint32_t source;
    std::uint32_t target;
    std::uint64_t expected;
};

TEST(Resample, ReturnsExactlyTheComputedLength) {
    // The expected length is frames * target / source rounded up: 10 * 44100 / 48000 = 9.19 gives
    // 10, and 2 * 8000 / 192000 = 0.08 still gives 1. The pair 44100 and 47999 reduces only to
    // 6857/6300, against 160/147 for 48000.
    const LengthCase cases[] = {
        {44100, 44100, 48000, 48000}, {48000, 48000, 44100, 44100},
        {1, 8000, 48000, 6},          {10, 48000, 44100, 10},
        {1000, 48000, 16000, 334},    {12345, 22050, 96000, 53747},
        {192000, 96000, 8000, 16000}, {777, 11025, 44100, 3108},
        {5, 44100, 192000, 22},       {100003, 44100, 47999, 108845},  // the ratio has large terms
        {3, 48000, 8000, 1},          {88200, 44100, 16000, 32000},
        {2, 192000, 8000, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resampled_length(c.frames, c.source, c.target), c.expected);
        const auto input = AudioBuffer::create(c.source, {sine(440.0, c.source, c.frames),
                                                          sine(660.0, c.source, c.frames)})
                               .value();
        const auto output = resample(input, c.target);
        // Stops here on failure, because the lines below read the result.
        ASSERT_TRUE(output) << output.error().fmt();
        EXPECT_EQ(output->sample_rate(), c.target);
        ASSERT_EQ(output->channel_count(), 2u);
        EXPECT_EQ(output->frames(), c.expected)
            << c.frames << " frames " << c.source << " -> " << c.target;
    }
}

// Phase of a sine of the given frequency fitted to the whole signal, in
// radians; 0 for a sine that starts at frame 0 going up.
double fitted_phase(const std::vector<float>& samples, double frequency, std::uint32_t rate) {
    // A sine with phase p is sin(angle) * cos(p) + cos(angle) * sin(p). Over whole periods the
    // cross products cancel, so the sums are proportional to cos(p) and sin(p), and atan2 gives p
    // back whatever the amplitude.
    double sin_sum = 0.0;
    double cos_sum = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double angle =
            2.0 * std::numbers::pi * frequency * static_cast<double>(i) / static_cast<double>(rate);
        sin_sum += samples[i] * std::sin(angle);
        cos_sum += samples[i] * std::cos(angle);
    }
    return std::atan2(cos_sum, sin_sum);
}

struct RatePair {
    std::uint32_t source;
    std::uint32_t target;
};

TEST(Resample, KeepsTheTimingOfASine) {
    const RatePair pairs[] = {{44100, 48000}, {48000, 44100}, {44100, 47999}, {8000, 48000}};
    for (const auto& pair : pairs) {
        // One second holds 1000 whole periods, as the phase fit needs.
        const auto input =
            AudioBuffer::create(pair.source, {sine(1000.0, pair.source, pair.source)}).value();
        const auto output = resample(input, pair.target).value();
        const auto& result = output.channels()[0];
        // A delay of one frame at 48000 Hz would show as 0.13 radians. The limit of 1e-4 is about
        // 16 nanoseconds at 1000 Hz.
        EXPECT_NEAR(fitted_phase(result, 1000.0, pair.target), 0.0, 1e-4)
            << pair.source << " -> " << pair.target;

        // Sample by sample against the ideal sine at the new rate, 10 ms
        // away from the ends, where the abrupt start and stop ring a little.
        const auto ideal = sine(1000.0, pair.target, result.size());
        const std::size_t margin = pair.target / 100;
        float worst = 0.0f;
        for (std::size_t j = margin; j + margin < result.size(); ++j) {
            worst = std::max(worst, std::abs(result[j] - ideal[j]));
        }
        EXPECT_LT(worst, 1e-5f) << pair.source << " -> " << pair.target;
        // And frame 0 is where the sine starts, not a filter delay later.
        EXPECT_NEAR(result[0], 0.0f, 0.01f);
        // At 48000 Hz the ideal sine has reached about 0.19 by frame 3, so an inverted output
        // would fail here.
        EXPECT_GT(result[3], 0.0f);
    }
}

TEST(Resample, SameRateCopiesAndEmptyInputsStayEmpty) {
    const auto input = AudioBuffer::create(48000, {sine(100.0, 48000, 500)}).value();
    const auto same = resample(input, 48000).value();
    EXPECT_EQ(same, input);
    // The copy has a serial of its own, yet compares equal, so equality does not look at serials.
    EXPECT_NE(same.serial(), input.serial());

    // Channels without frames keep their number and take the new rate, and so does a buffer
    // without channels below.
    const auto empty_channels = AudioBuffer::create(44100, {{}, {}}).value();
    const auto converted = resample(empty_channels, 16000).value();
    EXPECT_EQ(converted.sample_rate(), 16000u);
    EXPECT_EQ(converted.channels(), (AudioBuffer::Channels{{}, {}}));

    const auto no_channels = resample(AudioBuffer::create(44100, {}).value(), 22050).value();
    EXPECT_EQ(no_channels.channel_count(), 0u);
    EXPECT_EQ(no_channels.sample_rate(), 22050u);
}

TEST(Resample, RefusesARateOfZero) {
    const auto rate_zero = AudioError::invalid("sample rate 0");
    // A target rate of zero is an error even when there are no channels to convert.
    EXPECT_EQ(resample(AudioBuffer::create(44100, {}).value(), 0).error(), rate_zero);
    EXPECT_EQ(resample(AudioBuffer::create(44100, {{1, 2, 3}}).value(), 0).error(), rate_zero);
    // A buffer built without a rate cannot be converted either.
    EXPECT_EQ(resample(AudioBuffer::silent(0, 1, 10), 48000).error(), rate_zero);
}

TEST(Resample, ConvertsEveryChannelOnItsOwn) {
    AudioBuffer::Channels channels;
    for (int c = 0; c < 6; ++c) {
        // Each channel has its own pitch and level, from 200 Hz at 0.1 to 1200 Hz at 0.6, so
        // swapped or mixed channels would show.
        channels.push_back(sine(200.0 * (c + 1), 44100, 4410, 0.1 * (c + 1)));
    }
    const auto six = AudioBuffer::create(44100, channels).value();
    const auto output = resample(six, 48000).value();
    ASSERT_EQ(output.channel_count(), 6u);
    for (std::size_t c = 0; c < 6; ++c) {
        const auto alone =
            resample(AudioBuffer::create(44100, {channels[c]}).value(), 48000).value();
        // Exact equality: converting a channel beside five others must not change even its
        // rounding.
        EXPECT_EQ(output.channels()[c], alone.channels()[0]) << "channel " << c;
    }
}

TEST(Resample, AudioOfSeveralPiecesConvertsAsTheSameSamplesInOne) {
    audio::AudioBuffer::Channels channels(1, std::vector<float>(200000));
    for (std::size_t i = 0; i < channels[0].size(); ++i) {
        channels[0][i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.01));
    }
    const auto whole = audio::AudioBuffer::create(44100, std::move(channels)).value();
    // Inserts the second part at the end of the first by replacing an empty range, which gives the
    // same samples in two pieces.
    const auto pieces = whole.slice(0, 99999).spliced(99999, 99999, whole.slice(99999, 200000));
    ASSERT_TRUE(pieces);
    // With a single piece the comparisons below would prove nothing about joins.
    ASSERT_EQ(pieces->piece_count(), 2u);
    EXPECT_EQ(resample(*pieces, 48000).value(), resample(whole, 48000).value());
    // At the same rate the pieces must still compare equal to the whole, so equality goes by
    // samples and not by how they are divided.
    EXPECT_EQ(resample(*pieces, 44100).value(), whole);
}

}  // namespace
}  // namespace dsp
