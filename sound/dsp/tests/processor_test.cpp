// The contract every live processor keeps, checked over the twenty session
// settings: allocation-free operation, parameter answers, latency, block
// independence and reset.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/testing/allocation_counter.hpp"
#include "sound/dsp/effects/live_params.hpp"
#include "sound/dsp/effects/processor_factory.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

constexpr float QUIET_NAN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Goes by the size of the settings variant, so a kind added there is covered by each test that
// loops over this list.
std::vector<session::Effect> every_setting() {
    std::vector<session::Effect> settings;
    for (std::size_t v = 0; v < std::variant_size_v<session::Effect::Settings>; ++v) {
        settings.push_back(default_setting(v));
    }
    return settings;
}

// The seeds differ, so the channels do too, and a mix-up of left and right shows in the output.
Samples stereo_noise(std::uint64_t frames) {
    return {noise(frames, 21), noise(frames, 22)};
}

TEST(Processor, ProcessResetAndSetParamAllocateNothing) {
    for (const session::Effect& effect : every_setting()) {
        const auto processor = make_processor(effect, 48000, 2);
        Samples samples = stereo_noise(4096);
        const auto spans = spans_of(samples);
        // Counting starts only after the processor, the samples and the spans exist, because
        // building them may allocate.
        const base::testing_support::AllocationCounter counter;
        processor->process(spans, 0, 1024);
        // Runs one index past the last parameter on purpose, so that the refusal of an unknown
        // index is also shown to allocate nothing.
        for (std::uint64_t index = 0; index <= effect.param_count(); ++index) {
            for (const float value : {0.3f, QUIET_NAN, INF, -INF, 1e9f}) {
                processor->set_param(index, value);
            }
        }
        // The new values may only be worked into the processing on the next call, so audio is run
        // again after the changes and once more after the reset.
        processor->process(spans, 1024, 3000);
        processor->reset();
        processor->process(spans, 3000, 4096);
        // A list without channels is a valid call, even with a range of 512 frames.
        processor->process(std::span<const std::span<float>>{}, 0, 512);
        EXPECT_TRUE(counter.none())
            << effect.tag() << ": " << counter.allocations() << " allocations";
    }
}

// The answer tells whether the index exists, not whether the value was usable: NaN on a known
// index still gives true. The first index past the end, equal to param_count(), gives false.
TEST(Processor, SetParamKnowsExactlyTheSettingsIndexes) {
    for (const session::Effect& effect : every_setting()) {
        const auto processor = make_processor(effect, 48000, 2);
        for (std::uint64_t index = 0; index < effect.param_count(); ++index) {
            EXPECT_TRUE(processor->set_param(index, QUIET_NAN)) << effect.tag() << " " << index;
        }
        EXPECT_FALSE(processor->set_param(effect.param_count(), 0.0f)) << effect.tag();
        EXPECT_FALSE(processor->set_param(1000, 0.0f)) << effect.tag();
    }
}

// Processes a copy of `input` with a processor of `effect` after `prepare`.
template <class Prepare>
Samples processed(const session::Effect& effect, const Samples& input, Prepare prepare) {
    Samples samples = input;
    // Built for as many channels as the input has, so each channel of the input is one the
    // processor was made for.
    const auto processor = make_processor(effect, 48000, samples.size());
    // Runs before any audio, so parameters set here hold from the start and can be compared with
    // the same values given to the factory.
    prepare(*processor);
    run_in_blocks(*processor, samples);
    return samples;
}

Samples processed(const session::Effect& effect, const Samples& input) {
    return processed(effect, input, [](Processor&) {});
}

TEST(Processor, NanLeavesANumberAndOutOfRangeIsLimited) {
    const Samples input = stereo_noise(9600);
    const session::Effect compressor{session::Compressor{.ratio = 8.0f}};
    // The NaN is accepted as a call but leaves the ratio at 8, so the output equals that of an
    // untouched processor.
    EXPECT_EQ(
        processed(compressor, input, [](Processor& p) { EXPECT_TRUE(p.set_param(1, QUIET_NAN)); }),
        processed(compressor, input));
    // Parameter 1 is the ratio, limited to 50. Parameter 0 is the threshold, and minus infinity
    // ends at its lower limit of -80 dB. Infinity is therefore treated as out of range here,
    // unlike NaN.
    EXPECT_EQ(processed(compressor, input, [](Processor& p) { p.set_param(1, 500.0f); }),
              processed(session::Effect{session::Compressor{.ratio = 50.0f}}, input));
    EXPECT_EQ(processed(compressor, input, [](Processor& p) { p.set_param(0, -INF); }),
              processed(session::Effect{session::Compressor{.threshold_db = -80.0f, .ratio = 8.0f}},
                        input));
    // A switch given NaN turns off.
    const session::Effect invert{session::Invert{.on = true}};
    EXPECT_EQ(processed(invert, input, [](Processor& p) { p.set_param(0, QUIET_NAN); }), input);
}

// Two settings that must give identical output: the one handed to the factory and the one it is
// expected to turn into.
struct SanitiseCase {
    std::string name;
    session::Effect built;
    session::Effect same_as;
    std::uint64_t channels = 2;
};

TEST(Processor, FactorySanitisesSettings) {
    // Numbers past a limit move to that limit: a ratio of 200 acts as 50, nine voices as 6, none
    // as 1. A NaN threshold has no nearest limit and acts as -20 dB, and an infinite delay acts as
    // 350 ms.
    const SanitiseCase cases[] = {
        {"threshold NaN, ratio 200",
         session::Effect{session::Compressor{.threshold_db = QUIET_NAN, .ratio = 200.0f}},
         session::Effect{session::Compressor{.threshold_db = -20.0f, .ratio = 50.0f}}},
        {"chorus without voices", session::Effect{session::Chorus{.voices = 0, .mix = 1.0f}},
         session::Effect{session::Chorus{.voices = 1, .mix = 1.0f}}},
        {"chorus of nine voices", session::Effect{session::Chorus{.voices = 9, .mix = 1.0f}},
         session::Effect{session::Chorus{.voices = 6, .mix = 1.0f}}},
        {"infinite echo delay", session::Effect{session::Echo{.delay_ms = INF, .mix = 1.0f}},
         session::Effect{session::Echo{.delay_ms = 350.0f, .mix = 1.0f}}},
        {"reverb room past 1", session::Effect{session::Reverb{.room = 7.0f}},
         session::Effect{session::Reverb{.room = 1.0f}}},
        {"hum with no harmonics", session::Effect{session::HumRemoval{.harmonics = 0}},
         session::Effect{session::HumRemoval{.harmonics = 1}}},
    };
    // Half a second of input. The 350 ms echo takes 16800 frames to come back, so a shorter input
    // would never show which delay was used.
    const Samples input = stereo_noise(24000);
    for (const SanitiseCase& c : cases) {
        EXPECT_EQ(processed(c.built, input), processed(c.same_as, input)) << c.name;
    }
}

TEST(Processor, ChannelCountsOfThePerChannelKinds) {
    // 10 ms are 480 frames, well inside the 2048 of the impulse, so the echo falls within the
    // buffer.
    const session::Effect echo{session::Echo{.delay_ms = 10.0f, .mix = 1.0f}};
    Samples stereo = {impulse(0, 1.0f, 2048), impulse(0, 1.0f, 2048)};
    const Samples input = stereo;
    // Built for no channels, an echo gets one line: channel 1 is left alone.
    run_in_blocks(*make_processor(echo, 48000, 0), stereo);
    EXPECT_NE(stereo[0], input[0]);
    EXPECT_EQ(stereo[1], input[1]);

    Samples three(3, impulse(0, 1.0f, 2048));
    run_in_blocks(*make_processor(echo, 48000, 3), three);
    // All three channels carry the same impulse, so equal output shows that the third has a delay
    // line like the first.
    EXPECT_EQ(three[2], three[0]);
    EXPECT_NE(three[2], input[0]);

    // A pitch shifter built for 12 channels runs for 8; a list of 8 is
    // shifted, the ninth channel passes.
    const session::Effect pitch{session::PitchShift{.semitones = 5.0f}};
    // Nine equal tones, so channel 7 is the last one shifted and channel 8 the first one passed
    // through.
    Samples nine(9, sine(440, 0.5f, 8192));
    const Samples tone = nine;
    run_in_blocks(*make_processor(pitch, 48000, 12), nine);
    EXPECT_NE(nine[7], tone[7]);
    EXPECT_EQ(nine[8], tone[8]);

    // Built for two, it leaves a mono list alone.
    Samples mono_tone = {sine(440, 0.5f, 8192)};
    run_in_blocks(*make_processor(pitch, 48000, 2), mono_tone);
    EXPECT_EQ(mono_tone[0], tone[0]);
}

TEST(Processor, EveryKindSurvivesARateTooLowForItsDesign) {
    // A broken stream can report a rate of 0 or a few hertz; no processor may
    // crash then (the pitch shifter's engine refuses such rates and passes
    // the audio through).
    for (const std::uint32_t rate : {0u, 1u, 20u}) {
        for (const auto& effect : every_setting()) {
            Samples samples = stereo_noise(4096);
            // For these rates the test asks only that building, running, resetting and reading the
            // latency come to an end without a crash; the output isn't compared.
            const auto processor = make_processor(effect, rate, 2);
            run_in_blocks(*processor, samples);
            processor->reset();
            (void)processor->latency();
        }
    }
    // The shift is set to 5 semitones so that unchanged output can only come from the engine's
    // refusal, not from a shift of zero. With no engine at work there is no delay to report
    // either, hence the latency of 0.
    const session::Effect pitch{session::PitchShift{.semitones = 5.0f}};
    Samples tone = {sine(440, 0.5f, 8192)};
    const Samples original = tone;
    const auto shifter = make_processor(pitch, 20, 1);
    run_in_blocks(*shifter, tone);
    EXPECT_EQ(tone, original);
    EXPECT_EQ(shifter->latency(), 0u);
}

// The length of the channel list and the count the processor was built for are set apart, because
// kinds differ in which of the two limits them.
struct HandledCase {
    std::string name;
    session::Effect effect;
    std::size_t list_channels;
    std::uint64_t built_for;
    // Channels 0 .. handled - 1 change; the others pass through.
    std::size_t handled;
};

TEST(Processor, ChannelsBeyondThoseAKindHandlesPassThrough) {
    using session::Effect;
    // Gain and invert follow the list: an invert built for 2 still turns all 10. Others stop at
    // eight, or at a stereo pair. Echo, chorus and pitch shift stop at the count they were built
    // for, so an echo built for 3 leaves the fourth channel alone. The channel mixer does nothing
    // to mono.
    const HandledCase cases[] = {
        {"gain, every channel", Effect{session::Gain{.db = -3.0f}}, 10, 10, 10},
        {"invert, every channel", Effect{session::Invert{}}, 10, 2, 10},
        {"filter, the first eight", Effect{session::Filter{}}, 10, 10, 8},
        {"compressor, the first eight", Effect{session::Compressor{.threshold_db = -40.0f}}, 10, 10,
         8},
        {"limiter, the first eight", Effect{session::Limiter{}}, 10, 10, 8},
        {"phaser, the first eight", Effect{session::Phaser{}}, 10, 10, 8},
        {"distortion, the first eight", Effect{session::Distortion{}}, 10, 10, 8},
        {"reverb, left and right", Effect{session::Reverb{}}, 4, 4, 2},
        {"reverb on mono", Effect{session::Reverb{}}, 1, 1, 1},
        {"channel mixer, left and right", Effect{session::ChannelMixer{}}, 3, 3, 2},
        {"channel mixer on mono", Effect{session::ChannelMixer{}}, 1, 1, 0},
        {"echo, the channels built for", Effect{session::Echo{.delay_ms = 5.0f}}, 4, 3, 3},
        {"chorus, the channels built for", Effect{session::Chorus{}}, 4, 2, 2},
        {"pitch shift, the channels built for", Effect{session::PitchShift{.semitones = 3.0f}}, 3,
         2, 2},
    };
    for (const HandledCase& c : cases) {
        Samples samples;
        for (std::size_t ch = 0; ch < c.list_channels; ++ch) {
            // Each channel gets its own seed, so a kind that mixes left and right changes both of
            // them. With equal channels a mix could give the input back.
            samples.push_back(noise(12000, 30 + static_cast<std::uint32_t>(ch)));
        }
        const Samples input = samples;
        run_in_blocks(*make_processor(c.effect, 48000, c.built_for), samples);
        for (std::size_t ch = 0; ch < c.list_channels; ++ch) {
            // Checks both directions at once: a handled channel must differ from its input, and
            // any other must match it exactly.
            EXPECT_EQ(samples[ch] != input[ch], ch < c.handled) << c.name << ", channel " << ch;
        }
    }
}

// With a single channel there is no other side for the repeats to cross to. The delay is 2400
// frames, so the 20000 frames have room for several repeats.
TEST(Processor, PingPongOnOneChannelIsAPlainEcho) {
    const Samples input = {noise(20000, 25)};
    EXPECT_EQ(
        processed(session::Effect{session::Echo{.delay_ms = 50.0f, .ping_pong = true}}, input),
        processed(session::Effect{session::Echo{.delay_ms = 50.0f}}, input));
}

// The limiter's 240 frames are 5 ms at 48000 Hz, and the pitch shifter's 5760 are 120 ms. Both
// delays grow with the rate, so they must be asked for and not assumed.
TEST(Processor, Latency) {
    for (const session::Effect& effect : every_setting()) {
        const std::uint64_t latency = make_processor(effect, 48000, 2)->latency();
        if (std::holds_alternative<session::Limiter>(effect.settings)) {
            EXPECT_EQ(latency, 240u);
        } else if (std::holds_alternative<session::PitchShift>(effect.settings)) {
            EXPECT_EQ(latency, 5760u);
        } else {
            EXPECT_EQ(latency, 0u) << effect.tag();
        }
    }
    const session::Effect limiter{session::Limiter{}};
    // 5 ms at 44100 Hz are 220.5 frames, reported as 220. At 100 Hz they are half a frame and at 0
    // Hz nothing, yet the latency stays at least 1.
    EXPECT_EQ(make_processor(limiter, 44100, 2)->latency(), 220u);
    EXPECT_EQ(make_processor(limiter, 100, 2)->latency(), 1u);
    EXPECT_EQ(make_processor(limiter, 0, 2)->latency(), 1u);
}

// Calls of any length over consecutive ranges give what one call gives.
TEST(Processor, ConsecutiveCallsActLikeOne) {
    // The pieces are 1, 16, 483, 524, 1, 1975, 3000 and 3600 frames long: single frames, odd
    // lengths and long runs, so state has to carry over correctly at each kind of seam.
    const std::uint64_t cuts[] = {0, 1, 17, 500, 1024, 1025, 3000, 6000, 9600};
    const Samples input = stereo_noise(9600);
    for (const session::Effect& effect : every_setting()) {
        if (std::holds_alternative<session::Phaser>(effect.settings)) {
            continue;  // its coefficient grid restarts with each call
        }
        Samples whole = input;
        Samples pieces = input;
        const auto one = make_processor(effect, 48000, 2);
        // A second processor is needed because each one carries its own signal state; sharing one
        // would start the pieces from the end of the whole run.
        const auto many = make_processor(effect, 48000, 2);
        one->process(spans_of(whole), 0, 9600);
        // The spans cover the whole buffer in every call. The range is given in frames of that
        // buffer, so the start moves on and the spans stay the same.
        const auto piece_spans = spans_of(pieces);
        for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
            many->process(piece_spans, cuts[i], cuts[i + 1]);
        }
        EXPECT_EQ(pieces, whole) << effect.tag();
    }
}

TEST(Processor, PhaserGridRestartsWithEachCall) {
    const session::Effect phaser{session::Phaser{.rate_hz = 5.0f}};
    const Samples input = stereo_noise(4096);
    // Sixteen calls of 256 frames give the same as run_in_blocks, so cuts at multiples of 256 keep
    // the grid in step.
    EXPECT_EQ(processed(phaser, input, [](Processor&) {}), [&] {
        Samples s = input;
        const auto p = make_processor(phaser, 48000, 2);
        const auto spans = spans_of(s);
        for (std::uint64_t t = 0; t < 4096; t += 256) {
            p->process(spans, t, t + 256);
        }
        return s;
    }());
    Samples odd = input;
    const auto p = make_processor(phaser, 48000, 2);
    const auto spans = spans_of(odd);
    // 1000 is 3 * 256 + 232, so the second call starts its grid off the beat of the regular one
    // and the output changes. Callers that need repeatable phaser output must cut their blocks
    // alike.
    p->process(spans, 0, 1000);
    p->process(spans, 1000, 4096);
    EXPECT_NE(odd, processed(phaser, input));
}

TEST(Processor, ResetForgetsTheSignal) {
    const Samples input = stereo_noise(48000);
    for (const session::Effect& effect : every_setting()) {
        if (std::holds_alternative<session::Chorus>(effect.settings) ||
            std::holds_alternative<session::Flanger>(effect.settings) ||
            std::holds_alternative<session::Phaser>(effect.settings) ||
            std::holds_alternative<session::PitchShift>(effect.settings)) {
            continue;  // their oscillator phases and engine blocks go on
        }
        Samples fresh = input;
        Samples after_reset = input;
        const auto processor = make_processor(effect, 48000, 2);
        // Fills delay lines, filters and level followers with signal first. Whatever the reset
        // missed would then show as a difference from a processor that never ran.
        Samples warm_up = stereo_noise(30000);
        run_in_blocks(*processor, warm_up);
        processor->reset();
        run_in_blocks(*processor, after_reset);
        run_in_blocks(*make_processor(effect, 48000, 2), fresh);
        EXPECT_EQ(after_reset, fresh) << effect.tag();
    }
}

TEST(Processor, ResetKeepsTheOscillatorsPhase) {
    const session::Effect chorus{session::Chorus{.mix = 1.0f}};
    const auto processor = make_processor(chorus, 48000, 1);
    Samples first = {impulse(0, 1.0f, 24000)};
    Samples second = first;
    run_in_blocks(*processor, first);
    processor->reset();
    run_in_blocks(*processor, second);
    // Same input, same cleared lines, but the LFO has moved on.
    EXPECT_NE(first, second);
    // The very first frame still agrees: with the lines cleared, no tail of the first run can leak
    // into it, wherever the oscillator stands.
    EXPECT_EQ(second[0][0], first[0][0]);
}

// Every level from below the silent one to far above full scale, in steps
// that fall between float values, and the exact edges.
TEST(Processor, GainsOfManyLevelsAtOnceMatchOneByOne) {
    std::vector<float> levels;
    // The range starts below -144 dB, where the silent level lies, and gives some 287000 levels,
    // so the version for many values is tried far beyond a handful of vector lengths.
    for (double db = -150.0; db <= 60.0; db += 0.000731) {
        levels.push_back(static_cast<float>(db));
    }
    for (const float edge : {-144.0f, std::nextafter(-144.0f, 0.0f), 0.0f, -0.0f, 20.0f, -20.0f}) {
        levels.push_back(edge);
    }
    // The conversion overwrites its input, so the levels are kept for the comparison.
    std::vector<float> gains = levels;
    db_to_gains(gains);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const float one = db_to_gain(levels[i]);
        // Allows the neighbouring float on either side. The upper neighbour is sought towards 2 *
        // one + 1, which is above `one` even when the gain is 0; towards 2 * one there would be no
        // step up from zero.
        ASSERT_TRUE(gains[i] == one || gains[i] == std::nextafter(one, 0.0f) ||
                    gains[i] == std::nextafter(one, 2.0f * one + 1.0f))
            << levels[i] << " dB: " << gains[i] << " against " << one;
    }
}

// Magnitudes from the silent one to the loudest a kind takes in, spaced by
// ratios that fall between float values, and the edges.
TEST(Processor, LevelsOfManyPeaksAtOnceMatchOneByOne) {
    std::vector<float> peaks;
    // Growing by a ratio gives each decade the same number of peaks, about 18600, where a fixed
    // step would crowd them all at the loud end.
    for (double p = 1e-9; p <= LOUDEST_INPUT; p *= 1.0001237) {
        peaks.push_back(static_cast<float>(p));
    }
    for (const float edge : {0.0f, 1e-8f, std::nextafter(1e-8f, 1.0f), 1.0f, LOUDEST_INPUT}) {
        peaks.push_back(edge);
    }
    std::vector<float> levels = peaks;
    levels_db(levels);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const float one = level_db(peaks[i]);
        const float step = std::abs(std::nextafter(one, 0.0f) - one);
        // Two float steps are allowed. At a peak of 1.0 the level is 0 dB and the step towards
        // zero is 0 as well, so the tiny constant keeps the limit from vanishing.
        ASSERT_LE(std::abs(levels[i] - one), 2.0f * step + 1e-30f)
            << peaks[i] << ": " << levels[i] << " dB against " << one;
    }
}

// The change is spread over the four frames of the next call, from 1 to 10^(-4.8), about
// 0.0000158. Each frame goes a quarter of the way, so the first is 1 - 0.25 * (1 - 0.0000158) =
// 0.750004.
TEST(Processor, GainRampsOverTheNextCall) {
    const auto gain = make_processor(session::Effect{session::Gain{}}, 48000, 1);
    ASSERT_TRUE(gain->set_param(0, -96.0f));
    Samples ones = {constant(1.0f, 8)};
    const auto spans = spans_of(ones);
    gain->process(spans, 0, 4);
    EXPECT_NEAR(ones[0][0], 0.750004, 1e-6);
    EXPECT_NEAR(ones[0][1], 0.500008, 1e-6);
    EXPECT_NEAR(ones[0][2], 0.250012, 1e-6);
    // The last frame of the ramp must be the target itself and not a rounded sum of steps, so that
    // the following call continues on it without a jump.
    EXPECT_EQ(ones[0][3], std::pow(10.0f, -96.0f / 20.0f));
    gain->process(spans, 4, 8);
    EXPECT_EQ(ones[0][4], ones[0][3]);
    EXPECT_EQ(ones[0][7], ones[0][3]);
    // After a reset the target applies at once.
    ASSERT_TRUE(gain->set_param(0, 6.0f));
    gain->reset();
    Samples more = {constant(1.0f, 2)};
    gain->process(spans_of(more), 0, 2);
    EXPECT_EQ(more[0][0], std::pow(10.0f, 6.0f / 20.0f));
}

TEST(Processor, InvertTwiceGivesTheInputBack) {
    const session::Effect invert{session::Invert{.on = true}};
    Samples samples = {noise(1000, 23), noise(1000, 24)};
    // Zero, NaN and infinity are the values where flipping the sign differs from ordinary
    // arithmetic checks: -0.0 equals 0.0, and NaN equals nothing.
    samples[1][0] = 0.0f;
    samples[1][1] = QUIET_NAN;
    samples[1][2] = -INF;
    const Samples input = samples;
    const auto processor = make_processor(invert, 48000, 2);
    const auto spans = spans_of(samples);
    processor->process(spans, 0, 1000);
    // Read through the sign bit, as comparing with 0.0 couldn't tell the two zeros apart.
    EXPECT_TRUE(std::signbit(samples[1][0]));
    EXPECT_EQ(samples[1][2], INF);
    processor->process(spans, 0, 1000);
    // Compared byte by byte, because the NaN in this channel would make a comparison of values
    // fail even when it came back unchanged.
    EXPECT_EQ(std::memcmp(samples[1].data(), input[1].data(), 1000 * sizeof(float)), 0);
    EXPECT_EQ(samples[0], input[0]);
}

// A burst of values that are not finite, or so large that their squares
// are not, must leave no trace in a processor's state: from the end of the
// burst plus the processor's latency on, the output is finite again.
TEST(Processor, NoBurstOfHugeOrNonFiniteSamplesPoisonsTheState) {
    std::vector<session::Effect> settings = every_setting();
    // Added to the plain list so that a real shift and strong negative feedback are tried too;
    // feedback is where a bad value could circulate for good.
    settings.push_back(session::Effect{session::PitchShift{.semitones = 3.0f}});
    settings.push_back(session::Effect{session::Flanger{.feedback = -0.95f}});
    constexpr std::uint64_t burst_at = 4800;
    constexpr std::uint64_t burst_frames = 64;
    constexpr std::uint64_t frames = 3 * 48000;
    // 1e30 is finite as a float, but its square of 1e60 is far above the largest float, about
    // 3.4e38.
    for (const float value : {QUIET_NAN, INF, -INF, 1e30f}) {
        for (const session::Effect& effect : settings) {
            const auto processor = make_processor(effect, 48000, 2);
            Samples samples = {sine(440, 0.5f, frames), sine(660, 0.5f, frames)};
            for (auto& channel : samples) {
                std::fill_n(channel.begin() + burst_at, burst_frames, value);
            }
            run_in_blocks(*processor, samples);
            // Output may be spoiled until the burst has passed through the delay. For the limiter
            // that is 4800 + 64 + 240 = frame 5104, and from there on no sample may be infinite or
            // NaN.
            const std::uint64_t clean = burst_at + burst_frames + processor->latency();
            for (const auto& channel : samples) {
                const auto first_bad = std::find_if(channel.begin() + clean, channel.end(),
                                                    [](float s) { return !std::isfinite(s); });
                EXPECT_EQ(first_bad, channel.end()) << effect.tag() << " after " << value
                                                    << ": frame " << (first_bad - channel.begin());
            }
        }
    }
}

// A finite sample whose square overflows must not hold the leveler's mean
// power at infinity: it lets go and lifts the quiet signal again.
TEST(Processor, LevelerLetsGoOfAHugeBurst) {
    constexpr std::uint64_t frames = 12 * 48000;
    const auto run = [](float burst) {
        const auto processor = make_processor(session::Effect{session::Leveler{}}, 48000, 1);
        Samples samples = {sine(440, 0.0316f, frames)};
        // The comparison run gets a burst of zeros in the same 64 frames, so the two runs differ
        // only in the value.
        std::fill_n(samples[0].begin() + 4800, 64, burst);
        run_in_blocks(*processor, samples);
        // Only the last 100 ms of the twelve seconds are measured, which leaves the leveler time
        // to raise its gain again.
        return peak(std::span(samples[0]).last(4800));
    };
    EXPECT_NEAR(db(run(1e30f) / run(0.0f)), 0.0, 1.0);
}

// One infinite or huge sample in stereo noise leaves nothing behind: two
// seconds later every kind gives what a run without it gives, within 0.5 dB
// and with no peak far above the clean run's.
TEST(Processor, OneHugeSampleFadesWithinTheDecay) {
    std::vector<session::Effect> settings = every_setting();
    settings.push_back(session::Effect{session::PitchShift{.semitones = 3.0f}});
    constexpr std::uint64_t rate = 48000;
    constexpr std::uint64_t at = 4800;
    const auto run = [&](const session::Effect& effect, float value) {
        const auto processor = make_processor(effect, rate, 2);
        Samples samples = {noise(3 * rate, 31, 0.25f), noise(3 * rate, 32, 0.25f)};
        // Only the left channel is marked, but both are checked later, since kinds that link or
        // mix channels could carry the damage across.
        samples[0][at] = value;
        run_in_blocks(*processor, samples);
        return samples;
    };
    for (const session::Effect& effect : settings) {
        // The clean run is processed too, with a zero in the marked place, so the comparison is
        // between two outputs of the same kind and not with the raw noise.
        const Samples clean = run(effect, 0.0f);
        for (const float value : {INF, -INF, QUIET_NAN, 1e30f, -1e30f}) {
            const Samples marked = run(effect, value);
            for (std::size_t c = 0; c < 2; ++c) {
                // The last 48000 of 144000 frames, which start at frame 96000, long after the
                // marked sample at 4800.
                const auto later = std::span<const float>(marked[c]).last(rate);
                const auto clean_later = std::span<const float>(clean[c]).last(rate);
                EXPECT_NEAR(db(rms(later) / rms(clean_later)), 0.0, 0.5)
                    << effect.tag() << " after " << value << ", channel " << c;
                // A lone spike hardly moves an rms taken over 48000 frames, so the peak is limited
                // as well.
                EXPECT_LT(peak(later), 2.0 * peak(clean_later))
                    << effect.tag() << " after " << value << ", channel " << c;
            }
        }
    }
}

}  // namespace
}  // namespace dsp
