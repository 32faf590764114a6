/*
 * Checks the loudness, peak, RMS, offset and clipping figures of whole buffers against signals
 * whose values can be worked out by hand. Where no such value exists, it compares two
 * measurements: analyze_loudness against the single readings, true peak against a finer
 * interpolation, and a buffer in pieces against the same samples in one. The remaining tests fix
 * what is refused and with which error. Results are checked for a value before they are read, and
 * an integrated loudness can be absent even when the measurement itself succeeded.
 */
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/loudness/loudness.hpp"
#include "sound/dsp/synth_voice.hpp"
#include "sound/dsp/tests/reference_peak.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

constexpr std::uint32_t RATE = 48000;

// Reads the result of create() without a check, so callers must pass channels and a rate that
// AudioBuffer accepts.
AudioBuffer buffer_of(Samples channels, std::uint32_t sample_rate = RATE) {
    return *AudioBuffer::create(sample_rate, std::move(channels));
}

// Levels stop at a floor of -160 dB, since the logarithm of zero would be minus infinity.
// dc_offset has one entry per channel, so here it is empty.
TEST(AnalyzeLoudness, BufferWithoutChannelsGivesTheLevelsOfSilence) {
    const auto stats = analyze_loudness(AudioBuffer::silent(RATE, 0, 0));
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(stats->peak_db, -160.0f);
    EXPECT_EQ(stats->true_peak_dbtp, -160.0f);
    EXPECT_EQ(stats->rms_db, -160.0f);
    EXPECT_TRUE(stats->dc_offset.empty());
    EXPECT_EQ(stats->clipped_percent, 0.0f);
    EXPECT_FALSE(stats->integrated_lufs.has_value());
}

// The same empty buffer that analyze_loudness answers with floor values is an error for the single
// readings.
TEST(AnalyzeLoudness, OnlyMeasureAndTruePeakRefuseABufferWithoutChannels) {
    const AudioBuffer empty = AudioBuffer::silent(RATE, 0, 0);
    const auto meter = measure_loudness(empty, MeterCaps::integrated_only());
    ASSERT_FALSE(meter.has_value());
    EXPECT_EQ(meter.error(), AudioError::invalid("no channels"));
    const auto peak = true_peak_db(empty);
    ASSERT_FALSE(peak.has_value());
    EXPECT_EQ(peak.error(), AudioError::invalid("no channels"));
}

TEST(AnalyzeLoudness, DigitalSilenceHasNoLoudness) {
    const auto stats = analyze_loudness(AudioBuffer::silent(RATE, 2, RATE * 5));
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(stats->peak_db, -160.0f);
    EXPECT_EQ(stats->true_peak_dbtp, -160.0f);
    EXPECT_EQ(stats->rms_db, -160.0f);
    EXPECT_EQ(stats->dc_offset, (std::vector<float>{0.0f, 0.0f}));
    // Integrated loudness is absent rather than set to the floor, so callers must handle the empty
    // optional.
    EXPECT_FALSE(stats->integrated_lufs.has_value());
}

TEST(AnalyzeLoudness, ClippingCountsFromNineNineNineOn) {
    struct Case {
        float magnitude;
        float clipped_percent;
    };
    for (const auto [magnitude, clipped_percent] :
         {Case{0.999f, 100.0f}, Case{0.9989f, 0.0f}, Case{1.0f, 100.0f}}) {
        SCOPED_TRACE(magnitude);
        std::vector<float> square(RATE);
        for (std::size_t i = 0; i < square.size(); ++i) {
            // The sign flips every 24 samples, a 1 kHz square wave. All samples share one
            // magnitude, so the share of clipped samples can only be 0 or 100 percent; 0.999
            // itself already counts as clipped.
            square[i] = (i / 24) % 2 == 0 ? magnitude : -magnitude;
        }
        const auto stats = analyze_loudness(buffer_of({square}));
        ASSERT_TRUE(stats.has_value());
        EXPECT_EQ(stats->clipped_percent, clipped_percent);
        EXPECT_FLOAT_EQ(stats->peak_db, 20.0f * std::log10(magnitude));
    }
}

TEST(AnalyzeLoudness, ConstantGivesItsOffsetAndLevel) {
    const auto stats = analyze_loudness(buffer_of({constant(0.25f, RATE)}));
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(stats->dc_offset, std::vector<float>{0.25f});
    // The RMS of a constant is its own magnitude, 20 * log10(0.25) = -12.04 dB, so the offset is
    // not taken out before the level is measured.
    EXPECT_NEAR(stats->rms_db, -12.04f, 0.01f);
}

TEST(AnalyzeLoudness, SilentSecondChannelHalvesTheMeanSquare) {
    const auto tone = sine(1000.0, 0.5f, RATE * 2);
    const auto stats = analyze_loudness(buffer_of({tone, constant(0.0f, tone.size())}));
    const auto mono = analyze_loudness(buffer_of({tone}));
    ASSERT_TRUE(stats.has_value() && mono.has_value());
    // The mean square is taken over the samples of both channels, so a silent one halves it: 10 *
    // log10(0.5) = -3.0103 dB. The peaks are the largest of any channel and stay the same.
    EXPECT_NEAR(stats->rms_db, mono->rms_db - 3.0103f, 0.001f);
    EXPECT_EQ(stats->peak_db, mono->peak_db);
    EXPECT_EQ(stats->true_peak_dbtp, mono->true_peak_dbtp);
}

TEST(AnalyzeLoudness, ANotANumberSampleSpoilsNoFigure) {
    auto voice = synth_voice(5.0, 140.0f, 1);
    ASSERT_TRUE(voice.has_value());
    AudioBuffer clean = *voice;
    // The clean copy gets a zero where the other gets the NaN, so equal figures mean that a NaN is
    // measured as silence and its frame still counts in the averages.
    clean.channel_mut(0)[RATE] = 0.0f;
    AudioBuffer spoiled = clean;
    spoiled.channel_mut(0)[RATE] = std::numeric_limits<float>::quiet_NaN();

    const auto expected = analyze_loudness(clean);
    const auto stats = analyze_loudness(spoiled);
    ASSERT_TRUE(stats.has_value() && expected.has_value());
    ASSERT_TRUE(stats->integrated_lufs.has_value());
    // Exact equality also catches a NaN that reached a figure, as NaN is not equal even to itself.
    EXPECT_EQ(stats->integrated_lufs, expected->integrated_lufs);
    EXPECT_EQ(stats->loudness_range_lu, expected->loudness_range_lu);
    EXPECT_EQ(stats->peak_db, expected->peak_db);
    EXPECT_EQ(stats->true_peak_dbtp, expected->true_peak_dbtp);
    EXPECT_EQ(stats->rms_db, expected->rms_db);
    EXPECT_EQ(stats->dc_offset, expected->dc_offset);
}

TEST(AnalyzeLoudness, TruePeakNeverReadsBelowTheSamplePeak) {
    // A lone sample: the oversampling filter spreads it and reads it lower.
    for (const float height : {0.5f, 0.9f}) {
        SCOPED_TRACE(height);
        const AudioBuffer click = buffer_of({impulse(RATE / 2, height, RATE)});
        const auto stats = analyze_loudness(click);
        ASSERT_TRUE(stats.has_value());
        // The reading must therefore take in the samples themselves as well as the values
        // interpolated between them.
        EXPECT_GE(stats->true_peak_dbtp, stats->peak_db);
        const auto peak = true_peak_db(click);
        ASSERT_TRUE(peak.has_value());
        EXPECT_GE(*peak, 20.0f * std::log10(height));
    }
}

// Bright material reads as a fine interpolation reads it: within 0.1 dB of
// a 32-times oversampling, never further below, wherever the energy lies.
TEST(TruePeak, ReadsAsAFineInterpolationDoes) {
    // Ramps both ends over 2400 samples, 50 ms at 48 kHz. A tone that starts or stops abruptly
    // overshoots when interpolated, and the peak would then tell of the edge and not of the tone.
    // The input needs at least 4800 samples, or the two ramps overlap.
    const auto faded = [](std::vector<float> samples) {
        constexpr std::size_t fade = 2400;
        for (std::size_t i = 0; i < fade; ++i) {
            const float gain = static_cast<float>(i) / fade;
            samples[i] *= gain;
            samples[samples.size() - 1 - i] *= gain;
        }
        return samples;
    };
    std::mt19937 random(7);
    std::normal_distribution<float> gaussian(0.0f, 0.15f);
    std::vector<float> gaussian_noise(24000);
    for (float& s : gaussian_noise) {
        s = gaussian(random);
    }
    // Runs of seven alternating samples: most of the energy near half the rate.
    std::vector<float> alternating(4800);
    // The sign flips at each sample and once more every seven, so samples 6 and 7 are both +0.5.
    // Between two such equal neighbours the interpolated wave rises well above 0.5, which a plain
    // sample peak would miss.
    for (std::size_t i = 0; i < alternating.size(); ++i) {
        alternating[i] = (i % 2 == 0 ? 0.5f : -0.5f) * ((i / 7) % 2 == 0 ? 1.0f : -1.0f);
    }
    // White noise through a low-pass at 20 kHz, as every converter's
    // anti-aliasing filter leaves it: a windowed sinc of 129 taps.
    const std::vector<float> white = noise(24000, 3, 0.5f);
    std::vector<float> bright(white.size(), 0.0f);
    constexpr int half = 64;
    for (std::size_t i = 0; i < white.size(); ++i) {
        double sum = 0.0;
        for (int j = -half; j <= half; ++j) {
            const auto at = static_cast<std::ptrdiff_t>(i) + j;
            // Taps that reach past either end of the noise count as zeros.
            if (at >= 0 && at < static_cast<std::ptrdiff_t>(white.size())) {
                const double t = 2.0 * 20000.0 / 48000.0 * j;
                // At j = 0 the quotient would be 0/0, so its limit of 1 is given directly.
                const double sinc =
                    j == 0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
                // Dividing by half + 1 puts the zeros of the window at j = -65 and 65, just
                // outside the taps, so none of the 129 is wasted on a zero weight.
                const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * j / (half + 1));
                sum +=
                    white[static_cast<std::size_t>(at)] * sinc * window * (2.0 * 20000.0 / 48000.0);
            }
        }
        bright[i] = static_cast<float>(sum * 1.5);
    }
    // The tone named 1 kHz runs at 997 Hz: 1000 Hz would repeat the same 48 sample positions in
    // every period, while 997 Hz lands on ever different points of the wave.
    const std::pair<const char*, std::vector<float>> signals[] = {
        {"white noise under 20 kHz", bright},
        {"gaussian noise", gaussian_noise},
        {"1 kHz", faded(sine(997.0, 0.5f, 12000))},
        {"18 kHz", faded(sine(18000.0, 0.5f, 12000))},
        {"21.5 kHz", faded(sine(21500.0, 0.5f, 12000))},
        {"alternating", alternating},
    };
    for (const auto& [name, samples] : signals) {
        const auto peak = true_peak_db(buffer_of({samples}));
        ASSERT_TRUE(peak.has_value());
        // The tolerance holds both ways, so reading too high fails as well as reading too low.
        EXPECT_NEAR(*peak, db(reference_true_peak(samples)), 0.1) << name;
    }
}

TEST(AnalyzeLoudness, AgreesWithTheSingleReadings) {
    const auto left = synth_voice(8.0, 140.0f, 1);
    const auto right = synth_voice(8.0, 210.0f, 2);
    ASSERT_TRUE(left.has_value() && right.has_value());
    const AudioBuffer stereo = buffer_of({left->channels()[0], right->channels()[0]});
    const auto stats = analyze_loudness(stereo);
    const auto loudness = integrated_loudness(stereo);
    const auto peak = true_peak_db(stereo);
    ASSERT_TRUE(stats.has_value() && loudness.has_value() && peak.has_value());
    // The single reading is an optional inside a result, so both layers are checked before the
    // double dereference below.
    ASSERT_TRUE(stats->integrated_lufs.has_value() && loudness->has_value());
    // The histogram of the single reading rounds to its bins.
    EXPECT_NEAR(*stats->integrated_lufs, **loudness, 0.02);
    EXPECT_EQ(stats->true_peak_dbtp, *peak);
}

TEST(AnalyzeLoudness, RateTheMeterCannotWorkAtIsAnError) {
    // The buffer itself can be made at 8 Hz; the refusal comes from the analysis. The message also
    // fixes the singular "1 channel".
    const auto stats = analyze_loudness(buffer_of({sine(1.0, 0.5f, 100, 8.0)}, 8));
    ASSERT_FALSE(stats.has_value());
    EXPECT_EQ(stats.error().kind(), AudioError::Kind::Invalid);
    EXPECT_EQ(stats.error().message(), "the loudness meter cannot measure 1 channel at 8 Hz");
}

// The same tone on one channel of a wider buffer, against the tone on the
// left channel alone.
std::optional<double> loudness_on_channel(std::size_t channels, std::size_t channel) {
    Samples samples(channels, constant(0.0f, RATE * 3));
    samples[channel] = sine(1000.0, 0.25f, RATE * 3);
    return *integrated_loudness(buffer_of(samples));
}

TEST(AnalyzeLoudness, ChannelsAreWeighedByWhereTheirSpeakerStands) {
    struct Case {
        std::size_t channels;
        std::size_t channel;
        std::optional<double> above_front_db;  // none: not counted
    };
    // Surround channels have their power weighted by 1.41, which is 1.49 dB above a front channel
    // with the same tone.
    const std::optional<double> surround = 10.0 * std::log10(1.41);
    for (const auto& [channels, channel, above_front_db] : {
             Case{3, 2, 0.0},           // centre
             Case{4, 3, surround},      // right surround
             Case{5, 3, surround},      // left surround
             Case{6, 3, std::nullopt},  // low-frequency effects
             Case{6, 5, surround},      // right surround
             Case{7, 4, 0.0},           // back centre
             Case{7, 6, surround},      // right side
             Case{8, 4, 0.0},           // left back
             Case{8, 7, surround},      // right side
             Case{10, 9, 0.0},          // past the known layouts
         }) {
        SCOPED_TRACE(::testing::Message() << channels << " channels, channel " << channel);
        // The front reading uses the same number of channels, so the difference shows the weight
        // of the position alone.
        const auto front = loudness_on_channel(channels, 0);
        const auto measured = loudness_on_channel(channels, channel);
        ASSERT_TRUE(front.has_value());
        ASSERT_EQ(measured.has_value(), above_front_db.has_value());
        // For a channel that is not counted, both optionals are empty and there is nothing to
        // subtract.
        if (above_front_db) {
            EXPECT_NEAR(*measured - *front, *above_front_db, 0.05);
        }
    }
}

TEST(LoudnessMeter, RefusesWhatItCannotMeasure) {
    struct Case {
        std::size_t channels;
        std::uint32_t rate;
        MeterCaps caps;
    };
    // Each case breaks one limit by the smallest step, some under more than one choice of caps: 65
    // channels, 15 Hz, or 2822401 Hz.
    for (const auto& [channels, sample_rate, caps] : {
             Case{65, RATE, MeterCaps::all()},
             Case{65, RATE, MeterCaps::true_peak_only()},
             Case{2, 15, MeterCaps::integrated_only()},
             Case{2, 15, MeterCaps::true_peak_only()},
             Case{2, 2822401, MeterCaps::all()},
         }) {
        SCOPED_TRACE(::testing::Message() << channels << " channels at " << sample_rate);
        const auto meter = LoudnessMeter::create(channels, sample_rate, caps);
        ASSERT_FALSE(meter.has_value());
        EXPECT_EQ(meter.error().kind(), AudioError::Kind::Invalid);
    }
    // The accepted side of two limits, both met at once: 64 channels and 16 Hz.
    EXPECT_TRUE(LoudnessMeter::create(64, 16, MeterCaps::all()).has_value());
}

TEST(LoudnessMeter, RefusesSlicesOfDifferentLengths) {
    auto meter = LoudnessMeter::create(2, RATE, MeterCaps::all());
    ASSERT_TRUE(meter.has_value());
    // One sample of difference is enough to be refused. The spans only refer to these vectors,
    // which must outlive the call.
    const std::vector<float> longer(100), shorter(99);
    const std::vector<std::span<const float>> slices{longer, shorter};
    const auto added = meter->add_frames(slices, 4800);
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error(), AudioError::invalid("channels differ in length"));
}

// An edited file's audio is made of pieces; the measurements must not
// depend on where the pieces meet.
TEST(Loudness, AudioOfSeveralPiecesMeasuresAsTheSameSamplesInOne) {
    audio::AudioBuffer::Channels channels(2, std::vector<float>(10 * 48000));
    for (std::size_t i = 0; i < channels[0].size(); ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        // The tone grows from 0.5 to almost 5.5 over the ten seconds, so a piece lost, repeated or
        // put in the wrong order would change the figures.
        channels[0][i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 997.0 * t) * (1.0 + t));
        channels[1][i] = static_cast<float>(0.25 * std::sin(2.0 * M_PI * 211.0 * t)) * 0.1f;
    }
    const auto whole = audio::AudioBuffer::create(48000, std::move(channels)).value();
    // Frame 156345 is no multiple of 4800, so the seam falls inside a 100 ms step and not on its
    // edge.
    const std::uint64_t cut = 3 * 48000 + 12345;
    // Replacing the empty range at the end of the first slice appends the second one.
    const auto pieces = whole.slice(0, cut).spliced(cut, cut, whole.slice(cut, whole.frames()));
    ASSERT_TRUE(pieces);
    // Were the pieces joined into one on the way, the test would only compare a buffer with its
    // equal.
    ASSERT_EQ(pieces->piece_count(), 2u);
    const auto a = analyze_loudness(whole).value();
    const auto b = analyze_loudness(*pieces).value();
    // The figures must match exactly, so whatever a measurement carries from sample to sample has
    // to run on across the seam.
    EXPECT_EQ(a.integrated_lufs, b.integrated_lufs);
    EXPECT_EQ(a.loudness_range_lu, b.loudness_range_lu);
    EXPECT_EQ(a.dc_offset, b.dc_offset);
    EXPECT_EQ(a.peak_db, b.peak_db);
    EXPECT_EQ(a.true_peak_dbtp, b.true_peak_dbtp);
    EXPECT_EQ(a.rms_db, b.rms_db);
}

}  // namespace
}  // namespace dsp
