/*
 * Tests the complete stretch engine, mostly through its handle functions and, where its peaks and
 * band map are examined, through Stretcher directly. Whole-buffer calls return output lined up
 * with the input, while streaming calls return it late by the two latencies. Exact comparisons
 * between runs show which settings may change the result: the seed, the moment of a pitch change,
 * or the way the calls are cut. Such runs each create a fresh engine, so no state passes from one
 * to the next.
 */
#include "sound/dsp/stretch/stretcher.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/allocation_counter.hpp"
#include "sound/dsp/stretch/stretch.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp::stretch {
namespace {

// Interleaved frames of `channels` identical channels.
std::vector<float> tone(double frequency, double rate, std::size_t frames,
                        std::size_t channels = 1) {
    // Two partials, at the frequency and at 1.5 times it, with a combined peak of at most 0.6. The
    // spectral tests below look for both.
    std::vector<float> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const auto value =
            static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * frequency * t) +
                               0.2 * std::sin(2.0 * std::numbers::pi * 1.5 * frequency * t));
        std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(i * channels), channels, value);
    }
    return samples;
}

// The length of a decides how much is compared: b must be at least as long, and a must not be
// empty, or the mean divides by zero.
double rms_difference(std::span<const float> a, std::span<const float> b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    }
    return std::sqrt(sum / static_cast<double>(a.size()));
}

// Returns output_frames interleaved frames, so the ratio of output to input frames sets the time
// factor. With semitones at 0 the pitch is never set, which leaves the engine at its default. The
// engine lives for this one call, so equal arguments must give equal samples.
std::vector<float> process_all(std::int32_t channels, float rate, const std::vector<float>& input,
                               std::int32_t output_frames, std::uint32_t seed,
                               float semitones = 0.0f) {
    const UniqueHandle engine(stretch_create(channels, rate, seed));
    if (semitones != 0.0f) {
        stretch_set_pitch_semitones(engine.get(), semitones, 0.0f);
    }
    std::vector<float> output(static_cast<std::size_t>(output_frames * channels));
    EXPECT_TRUE(stretch_process_all(engine.get(), input.data(),
                                    static_cast<std::int32_t>(input.size()) / channels,
                                    output.data(), output_frames));
    return output;
}

// One call of a one-channel engine over the whole input.
void process_mono(Stretcher& engine, const std::vector<float>& input, std::vector<float>& output) {
    // Input and output have the same number of frames, so time is not stretched and only the pitch
    // factor set beforehand changes the sound. The output must already be as long as the input.
    const float* inputs[] = {input.data()};
    float* outputs[] = {output.data()};
    const auto frames = static_cast<std::int32_t>(input.size());
    engine.process({{inputs, 1}, frames, frames, 0}, {outputs, 1}, frames);
}

// Latencies are in frames at the given rate.
struct RateCase {
    float rate;
    std::int64_t input_latency;
    std::int64_t output_latency;
};

TEST(Stretcher, LatenciesFollowTheRate) {
    // The two latencies add up to one block of 0.12 s. At 11025 Hz that is 1323 frames, an odd
    // number, and the input side takes the larger half: 662 and 661.
    const RateCase cases[] = {
        {8000, 480, 480},    {11025, 662, 661},      {16000, 960, 960},   {22050, 1323, 1323},
        {32000, 1920, 1920}, {44100, 2646, 2646},    {48000, 2880, 2880}, {88200, 5292, 5292},
        {96000, 5760, 5760}, {192000, 11520, 11520},
    };
    for (const auto& c : cases) {
        const UniqueHandle engine(stretch_create(1, c.rate));
        EXPECT_EQ(stretch_input_latency(engine.get()), c.input_latency) << c.rate;
        EXPECT_EQ(stretch_output_latency(engine.get()), c.output_latency) << c.rate;
    }
}

TEST(Stretcher, NoEngineForRatesWithoutAFrameBetweenBlocks) {
    // Blocks start 0.03 s apart, which at 33 Hz is 0.99 of a frame. NaN is listed because every
    // ordered comparison with it is false, so a plain lower limit could let it through.
    for (const float rate : {0.0f, -48000.0f, 33.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(stretch_create(1, rate, 1), nullptr) << rate;
    }
    // At 34 Hz the interval is 1.02 frames, just enough for one, and the block is 4.08 frames, cut
    // to 4, half of which is the output latency.
    const UniqueHandle lowest(stretch_create(1, 34.0f, 1));
    ASSERT_NE(lowest, nullptr);
    EXPECT_EQ(stretch_output_latency(lowest.get()), 2);
}

TEST(Stretcher, WholeBufferNeedsTwiceTheOutputLatency) {
    const std::vector<float> input = tone(440.0, 44100.0, 3000);
    const UniqueHandle engine(stretch_create(1, 44100.0f, 1));
    // The output latency at 44100 Hz is 2646, so 5292 frames are the least accepted and 5291 is
    // one too few. The value 7 marks samples nobody wrote: a refused call must leave them all, and
    // a successful one must replace them all.
    std::vector<float> output(5291, 7.0f);
    EXPECT_FALSE(stretch_process_all(engine.get(), input.data(), 3000, output.data(), 5291));
    EXPECT_EQ(output, std::vector<float>(5291, 7.0f));

    output.assign(5292, 7.0f);
    // The same engine is used again, so a refusal must not stop a later call from working.
    EXPECT_TRUE(stretch_process_all(engine.get(), input.data(), 3000, output.data(), 5292));
    EXPECT_TRUE(std::ranges::all_of(output, [](float x) { return std::isfinite(x) && x != 7.0f; }));
}

TEST(Stretcher, EqualLengthsReproduceTheInputCloselyButNotExactly) {
    const std::vector<float> input = tone(440.0, 48000.0, 48000);
    const std::vector<float> output = process_all(1, 48000.0f, input, 48000, 1);
    const auto middle = [](const std::vector<float>& x) {
        // Leaves out 6000 frames at each end, more than a block of 5760, where the sound starts
        // and stops. Both signals are cut at the same place, so any uncorrected delay would count
        // as error.
        return std::span(x).subspan(6000, 36000);
    };
    EXPECT_LT(rms_difference(middle(output), middle(input)),
              0.05 * dsp::testing::rms(middle(input)));
    // Equal samples would mean that the input had been copied instead of passing through the
    // transforms.
    EXPECT_NE(output, input);
}

TEST(Stretcher, InputShorterThanItsLatencyGivesAFullOutput) {
    // 100 frames against an input latency of 2880, and an output of 5760 frames, the shortest
    // allowed at this rate.
    const std::vector<float> input = tone(440.0, 48000.0, 100);
    const std::vector<float> output = process_all(1, 48000.0f, input, 5760, 1);
    EXPECT_TRUE(std::ranges::all_of(output, [](float x) { return std::isfinite(x); }));
    EXPECT_GT(dsp::testing::rms(output), 0.0);
}

TEST(Stretcher, WholeBufferOfSilenceGivesSilence) {
    const std::vector<float> input(2 * 20000, 0.0f);
    const std::vector<float> output = process_all(2, 48000.0f, input, 25000, 1);
    // Exact zeros are required, so no rounding residue or noise may appear in the output.
    EXPECT_EQ(output, std::vector<float>(output.size(), 0.0f));
}

TEST(Stretcher, LongStreamingSilenceIsCopiedThrough) {
    // Block 960 at 8 kHz: the bypass needs 1920 silent samples counted first.
    const UniqueHandle engine(stretch_create(1, 8000.0f, 1));
    std::vector<float> quiet(256);
    for (std::size_t i = 0; i < quiet.size(); ++i) {
        // Quiet enough to count as silence, yet not zero and different from sample to sample, so a
        // copy can be told from an output of zeros.
        quiet[i] = 1e-12f * static_cast<float>(i);
    }
    std::vector<float> output(256);
    // Before the eighth call 7 * 256 = 1792 samples have been counted, still short of 1920. Before
    // the ninth there are 2048, and that call is copied through.
    for (int call = 0; call < 8; ++call) {
        stretch_process(engine.get(), quiet.data(), 256, output.data(), 256);
        EXPECT_NE(output, quiet) << call;
    }
    stretch_process(engine.get(), quiet.data(), 256, output.data(), 256);
    EXPECT_EQ(output, quiet);

    // The first call with sound must end the copying at once, or its output would equal its input.
    const std::vector<float> sound = tone(440.0, 8000.0, 256);
    stretch_process(engine.get(), sound.data(), 256, output.data(), 256);
    EXPECT_NE(output, sound);
}

TEST(Stretcher, OnlyTimeFactorsAboveTwoDrawRandomNumbers) {
    const std::vector<float> input = dsp::testing::noise(2 * 4800, 3);
    // Twice the length: every input advance is exactly half the interval.
    EXPECT_EQ(process_all(2, 48000.0f, input, 9600, 1), process_all(2, 48000.0f, input, 9600, 2));
    // 4800 frames become 12000, a factor of 2.5, so the seed now matters: another seed must change
    // the output and the same seed must repeat it exactly.
    const std::vector<float> jittered = process_all(2, 48000.0f, input, 12000, 1);
    EXPECT_NE(jittered, process_all(2, 48000.0f, input, 12000, 2));
    EXPECT_EQ(jittered, process_all(2, 48000.0f, input, 12000, 1));
}

TEST(Stretcher, IdenticalChannelsStayIdentical) {
    const std::vector<float> input = tone(300.0, 48000.0, 24000, 2);
    // The first pass leaves the pitch alone and the second shifts it, both while stretching time
    // by 1.5.
    for (const float semitones : {0.0f, 5.0f}) {
        const std::vector<float> output = process_all(2, 48000.0f, input, 36000, 1, semitones);
        // The second channel is rescaled to its own energy, and its quietest
        // bands fall back to the input phase earlier than the lead's: equal
        // to about -75 dB.
        for (std::size_t f = 0; f < 36000; ++f) {
            ASSERT_NEAR(output[2 * f], output[2 * f + 1], 2e-4f) << semitones << " at " << f;
        }
    }
}

// Streams `input` in calls of equal input and output length, split at
// `split`, where the pitch changes to +7 semitones; the rest goes in 1024s.
std::vector<float> stream_with_pitch_change(const std::vector<float>& input, std::int32_t split) {
    // The pitch is set between two calls, after exactly split frames have gone in and come out, so
    // split decides which blocks can still see the change.
    const UniqueHandle engine(stretch_create(1, 48000.0f, 1));
    std::vector<float> output(input.size());
    const auto frames = static_cast<std::int32_t>(input.size());
    stretch_process(engine.get(), input.data(), split, output.data(), split);
    stretch_set_pitch_semitones(engine.get(), 7.0f, 0.0f);
    for (std::int32_t at = split; at < frames; at += 1024) {
        const std::int32_t count = std::min(1024, frames - at);
        stretch_process(engine.get(), input.data() + at, count, output.data() + at, count);
    }
    return output;
}

TEST(Stretcher, PitchChangeTakesEffectAtTheNextBlockStart) {
    // Blocks start at output frames 0, 1440, 2880, ...
    const std::vector<float> input = tone(440.0, 48000.0, 12000);
    // After 100 or 1440 frames only the block at 0 has started, so the one at 1440 is the first
    // with the new pitch in both runs. After 1441 frames the block at 1440 has already used the
    // old pitch, and the change waits until 2880.
    const std::vector<float> early = stream_with_pitch_change(input, 100);
    EXPECT_EQ(early, stream_with_pitch_change(input, 1440));
    EXPECT_NE(early, stream_with_pitch_change(input, 1441));
}

// The engine reads its output a run at a time up to each block start and
// copies the input it can still reach; neither may depend on where the
// calls begin and end.
TEST(Stretcher, StreamingDoesNotDependOnHowTheCallsAreCut) {
    const std::vector<float> input = tone(440.0, 48000.0, 12000, 2);
    const auto stream = [&](std::int32_t call) {
        const UniqueHandle engine(stretch_create(2, 48000.0f, 1));
        stretch_set_pitch_semitones(engine.get(), 3.0f, 0.0f);
        std::vector<float> output(input.size());
        for (std::int32_t at = 0; at < 12000; at += call) {
            const std::int32_t count = std::min(call, 12000 - at);
            stretch_process(engine.get(), input.data() + 2 * at, count, output.data() + 2 * at,
                            count);
        }
        return output;
    };
    const std::vector<float> whole = stream(12000);
    // 1440 cuts exactly at the block starts, 1024 and 333 drift across them, and 1 gives every
    // frame a call of its own. The results must be equal to the last bit.
    for (const std::int32_t call : {1024, 1440, 333, 1}) {
        EXPECT_EQ(stream(call), whole) << call;
    }
}

TEST(Stretcher, StreamingOutputLagsByTheSumOfTheLatencies) {
    const std::vector<float> input = tone(440.0, 48000.0, 48000);
    const UniqueHandle engine(stretch_create(1, 48000.0f, 1));
    const std::int64_t latency =
        stretch_input_latency(engine.get()) + stretch_output_latency(engine.get());
    ASSERT_EQ(latency, 5760);
    std::vector<float> output(input.size());
    for (std::size_t at = 0; at < input.size(); at += 1024) {
        const auto count =
            static_cast<std::int32_t>(std::min<std::size_t>(1024, input.size() - at));
        stretch_process(engine.get(), input.data() + at, count, output.data() + at, count);
    }
    // Compares 20000 output frames, taken well after the start, with the input lag frames earlier.
    const auto error_at_lag = [&](std::size_t lag) {
        return rms_difference(std::span(output).subspan(20000, 20000),
                              std::span(input).subspan(20000 - lag, 20000));
    };
    const double signal = dsp::testing::rms(std::span(input).subspan(20000, 20000));
    EXPECT_LT(error_at_lag(5760), 0.05 * signal);
    // Being 20 frames off must be clearly worse, which pins the lag down from both sides. At 440
    // Hz a period is about 109 frames, so 20 frames turn the phase by 66 degrees, far more than
    // the limit of 0.2 needs.
    EXPECT_GT(error_at_lag(5740), 0.2 * signal);
    EXPECT_GT(error_at_lag(5780), 0.2 * signal);
}

TEST(Stretcher, ProcessingAllocatesNothing) {
    const std::vector<float> input = tone(440.0, 48000.0, 20000, 2);
    const UniqueHandle engine(stretch_create(2, 48000.0f, 1));
    std::vector<float> output(input.size());
    stretch_set_pitch_semitones(engine.get(), 3.0f, 0.0f);
    {
        // Counting starts once the engine, the buffers and the pitch are set up, so only the
        // streaming calls are measured.
        const base::testing_support::AllocationCounter counter;
        for (std::int32_t at = 0; at < 20000; at += 1000) {
            stretch_process(engine.get(), input.data() + 2 * at, 1000, output.data() + 2 * at,
                            1000);
        }
        EXPECT_TRUE(counter.none());
    }
    stretch_reset(engine.get());
    // Allocated before the second counter exists, since its own memory would otherwise be counted.
    std::vector<float> stretched(2 * 30000);
    const base::testing_support::AllocationCounter counter;
    EXPECT_TRUE(stretch_process_all(engine.get(), input.data(), 20000, stretched.data(), 30000));
    EXPECT_TRUE(counter.none());
}

// A tone at the centre of band 50 of the 1024-point transform at 8 kHz.
TEST(Stretcher, OctaveUpMovesThePeakAndMapsTheBandsBelowWithItsOffset) {
    // Band b is centred at (b + 0.5) / 1024 of the rate, here 394.5 Hz for band 50.
    const double frequency = 50.5 / 1024.0 * 8000.0;
    const std::vector<float> input = tone(frequency, 8000.0, 2400);
    std::vector<float> output(input.size());
    Stretcher engine(1);
    engine.configure(1, 960, 240);
    engine.set_pitch_factor(2.0f, 0.0f);
    process_mono(engine, input, output);

    const auto peaks = engine.peaks();
    const auto tone_peak = std::ranges::find_if(
        peaks, [](const SpectralPeak& p) { return std::abs(p.input_bin - 50.0f) < 0.5f; });
    ASSERT_NE(tone_peak, peaks.end());
    // Frequencies double, not band numbers, so the half-band offset is added before scaling and
    // removed afterwards: band 50 goes to 2 * 50.5 - 0.5 = 100.5, not to 100.
    EXPECT_NEAR(tone_peak->output_bin, 2.0f * (tone_peak->input_bin + 0.5f) - 0.5f, 1e-3f);
    const SpectralPeak& first = peaks.front();
    // Below the lowest peak the bands move along with it by a constant distance instead of being
    // scaled. With a peak going from 50 to 100.5, output band 60 reads from 9.5 and band 0 from
    // -50.5, so the map may hold negative positions.
    for (int b = 0; b < static_cast<int>(std::ceil(first.output_bin)); ++b) {
        EXPECT_FLOAT_EQ(engine.bin_map()[b].input_bin,
                        static_cast<float>(b) + first.input_bin - first.output_bin);
    }
}

// Tones off the midpoint between two band centres, where the energy-weighted
// mean of a peak's bands lies off the tone: each peak is found at the band
// of its tone's frequency, as its phase change over the interval tells.
TEST(Stretcher, PeaksLieAtTheirTonesBand) {
    for (const double band : {50.1, 50.3, 50.75}) {
        const double frequency = (band + 0.5) / 1024.0 * 8000.0;
        const std::vector<float> input = tone(frequency, 8000.0, 2400);
        std::vector<float> output(input.size());
        Stretcher engine(1);
        engine.configure(1, 960, 240);
        engine.set_pitch_factor(0.5f, 0.0f);
        // The factor 1.5 applies to the frequency, which is band + 0.5: band 50.1 has its partial
        // at 1.5 * 50.6 - 0.5 = 75.4.
        process_mono(engine, input, output);
        // The tone and its partial at 1.5 times its frequency.
        for (const double tone_band : {band, 1.5 * (band + 0.5) - 0.5}) {
            const auto peaks = engine.peaks();
            const auto found = std::ranges::find_if(peaks, [&](const SpectralPeak& p) {
                // A loose search within one band picks the peak, and the tight limit of 2e-3 below
                // then judges its position.
                return std::abs(p.input_bin - tone_band) < 1.0;
            });
            ASSERT_NE(found, peaks.end()) << tone_band;
            EXPECT_NEAR(found->input_bin, tone_band, 2e-3) << band;
        }
    }
}

TEST(Stretcher, SilenceLeavesTheBandMapIdentityForAnyPitch) {
    // 480 samples stay below the 1920 that would start the silence bypass, so the map comes from
    // processing silent blocks.
    const std::vector<float> input(480, 0.0f);
    std::vector<float> output(480);
    Stretcher engine(1);
    engine.configure(1, 960, 240);
    engine.set_pitch_factor(1.5f, 0.0f);
    process_mono(engine, input, output);
    EXPECT_TRUE(engine.peaks().empty());
    for (std::size_t b = 0; b < engine.bin_map().size(); ++b) {
        // Without peaks there is nothing to shift, so each band reads from itself at slope 1, even
        // with a pitch factor of 1.5.
        ASSERT_EQ(engine.bin_map()[b].input_bin, static_cast<float>(b));
        ASSERT_EQ(engine.bin_map()[b].gradient, 1.0f);
    }
}

}  // namespace
}  // namespace dsp::stretch
