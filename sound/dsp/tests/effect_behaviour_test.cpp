// What each effect is for, checked on a generated signal: every case runs
// the effect's live processor at 48 kHz in blocks of 1024 frames and
// measures one figure of the output.

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "sound/dsp/effects/processor_factory.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;
using session::Effect;

constexpr double RATE = 48000.0;
// One second as a count of frames. It has to change together with RATE and with the rate given to
// make_processor in the test at the end.
constexpr std::uint64_t SECOND = 48000;

using Measure = std::function<double(const Samples& input, const Samples& output)>;

// Both bounds are inclusive, so near(12.0, 0.05) accepts 11.95 to 12.05 and a tolerance of 0
// demands the exact value. A NaN measurement fails both comparisons.
struct Expect {
    double low;
    double high;
};

Expect near(double value, double tolerance) {
    return {value - tolerance, value + tolerance};
}

// The open side is infinite, so a level of minus infinity, as total silence would have in
// decibels, still passes an upper bound.
Expect at_most(double value) {
    return {-std::numeric_limits<double>::infinity(), value};
}

Expect at_least(double value) {
    return {value, std::numeric_limits<double>::infinity()};
}

// One row of the table. The input is a function, so its signal is built when the case runs and not
// while the table is put together. The measure receives the untouched input beside the output and
// boils them down to the one number that expect bounds.
struct Behaviour {
    std::string name;
    Effect effect;
    std::function<Samples()> input;
    Measure measure;
    Expect expect;
};

Samples mono(std::vector<float> channel) {
    return {std::move(channel)};
}

Samples stereo(std::vector<float> left, std::vector<float> right) {
    return {std::move(left), std::move(right)};
}

// The level change of channel 0 over its last half, in dB.
double gain_db(const Samples& in, const Samples& out) {
    // Skipping the first half gives filters and level smoothing time to settle. Their start-up
    // would otherwise weigh on the average, and some cases allow just 0.05 dB.
    const std::size_t half = in[0].size() / 2;
    return db(rms(std::span(out[0]).subspan(half)) / rms(std::span(in[0]).subspan(half)));
}

// Compares the two final samples alone, which suits constant inputs: the end of the signal is
// where smoothing has come closest to its final value. The last input sample must not be zero,
// which a sine could not promise.
double last_gain_db(const Samples& in, const Samples& out) {
    return db(out[0].back() / in[0].back());
}

// Walks the channels and frames of the first argument, so the second must have at least as many.
// Cases that expect 0 ask for output equal to the input sample by sample.
double largest_change(const Samples& in, const Samples& out) {
    double largest = 0.0;
    for (std::size_t c = 0; c < in.size(); ++c) {
        for (std::size_t i = 0; i < in[c].size(); ++i) {
            largest = std::max(largest, static_cast<double>(std::abs(out[c][i] - in[c][i])));
        }
    }
    return largest;
}

// Gives the index of the first sample that is not exactly zero. An all-zero channel gives its
// length instead, for example 48000, which lies outside the exact frame numbers expected by the
// cases using this.
double first_sound(std::span<const float> samples) {
    const auto found = std::ranges::find_if(samples, [](float s) { return s != 0.0f; });
    return static_cast<double>(found - samples.begin());
}

// The level change of one frequency in channel 0 over its last half, in dB.
double tone_change_db(const Samples& in, const Samples& out, double hz) {
    // Correlating with both cosine and sine makes the result independent of the tone's phase, so a
    // delay or phase shift in the effect does not count as a level change. The sum is not scaled
    // by the length, because that factor cancels in the ratio below.
    const auto level = [hz](std::span<const float> samples) {
        double re = 0.0;
        double im = 0.0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / RATE;
            re += samples[i] * std::cos(phase);
            im += samples[i] * std::sin(phase);
        }
        return std::hypot(re, im);
    };
    // With one second of input the half is 24000 frames, in which 10000, 3000 and 2500 Hz all make
    // whole numbers of cycles. The other tone in a mix therefore sums to nearly nothing and does
    // not disturb the one being measured.
    const std::size_t half = in[0].size() / 2;
    return db(level(std::span(out[0]).subspan(half)) / level(std::span(in[0]).subspan(half)));
}

// Fixes the frequency in advance, since a Measure takes nothing but the input and the output.
Measure tone_change_at(double hz) {
    return [hz](const Samples& in, const Samples& out) { return tone_change_db(in, out, hz); };
}

// The first part sets the length, so the list must not be empty and the other parts must be at
// least as long as the first.
std::vector<float> sum_of(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> total(parts.begin()->size(), 0.0f);
    for (const auto& part : parts) {
        for (std::size_t i = 0; i < total.size(); ++i) {
            total[i] += part[i];
        }
    }
    return total;
}

// Sibilance: loud tones spread over the band from 9 to 15 kHz.
std::vector<float> sibilance(std::uint64_t frames) {
    // Four tones at 0.25 can add up to 1.0 at most, so the mix stays within full scale.
    return sum_of({sine(9000, 0.25f, frames), sine(10500, 0.25f, frames),
                   sine(12500, 0.25f, frames), sine(15000, 0.25f, frames)});
}

// How far the tone of the output's last second lies from `hz`, in cents:
// the output is turned down by `hz` and summed over Hann-windowed 100 ms
// pieces, 50 ms apart, and the phase the pieces turn by from one to the
// next gives the rest. The window keeps the tone's mirror image at -hz out
// of the sums; plain 10 ms pieces let it in by up to half a cent for tones
// under 500 Hz.
Measure cents_from(double hz) {
    return [hz](const Samples&, const Samples& out) {
        constexpr std::size_t piece = 4800;
        constexpr std::size_t hop = piece / 2;
        // The output must hold at least one second. With three seconds of input, the first two are
        // left for the shifter to settle. The tail is cut into 19 overlapping pieces, starting at
        // frames 0, 2400 and so on up to 43200.
        const std::span<const float> tail = std::span(out[0]).last(SECOND);
        std::complex<double> previous{};
        std::complex<double> turns{};
        for (std::size_t at = 0; at + piece <= tail.size(); at += hop) {
            std::complex<double> sum{};
            for (std::size_t i = at; i < at + piece; ++i) {
                // The added half puts the window's middle at the middle of the piece, so it weighs
                // both ends alike.
                const double place = (static_cast<double>(i - at) + 0.5) / piece;
                const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * place);
                // The angle counts from the start of the tail and not of the piece. A tone at
                // exactly hz then gives the same angle in every piece, and what turns from piece
                // to piece is the error alone.
                sum +=
                    window * static_cast<double>(tail[i]) *
                    std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(i) / RATE);
            }
            // For the first piece previous is still zero, so the product adds nothing. Summing the
            // products before taking the angle averages the turns and gives louder pieces more
            // weight.
            turns += sum * std::conj(previous);
            previous = sum;
        }
        // A turn of 0.01 radians over the 50 ms hop is about 0.032 Hz, or 0.055 cents at 1 kHz.
        // The angle is unambiguous up to half a turn, so errors beyond 10 Hz either way would wrap
        // round and read as smaller ones.
        const double measured =
            hz + std::arg(turns) / (2.0 * std::numbers::pi * static_cast<double>(hop) / RATE);
        return 1200.0 * std::log2(measured / hz);
    };
}

// Makes one case whose target comes from equal temperament: 1000 Hz shifted by 12 semitones is
// measured against 2000 Hz, and by -12 against 500 Hz. The measure returns the distance from that
// target, so the expected value is 0 whatever the shift.
Behaviour pitch_accuracy(double hz, float semitones) {
    return {"pitch shift of a " + std::to_string(static_cast<int>(hz)) + " Hz tone by " +
                std::to_string(semitones) + " semitones",
            Effect{session::PitchShift{.semitones = semitones}},
            [hz] { return mono(sine(hz, 0.5f, 3 * SECOND)); },
            cents_from(hz * std::pow(2.0, semitones / 12.0)), near(0.0, 0.2)};
}

// A step from 0.0001, which is -80 dB, to 0.5 at frame onset, which must not lie beyond frames.
// The level before it is not zero, so a gate has a quiet signal to close on first.
std::vector<float> quiet_then_loud(std::uint64_t onset, std::uint64_t frames) {
    std::vector<float> samples(frames, 1e-4f);
    std::fill(samples.begin() + static_cast<std::ptrdiff_t>(onset), samples.end(), 0.5f);
    return samples;
}

// The expected figures follow from the settings. Full scale lies 20 dB over a -20 dB threshold,
// and ratio 4 leaves 5 dB of that, so the change is -15 dB. At the threshold itself a 6 dB knee
// with ratio 3 gives (1/3 - 1) * 3 * 3 / 12 = -0.5 dB. The leveler's input is -30 dB, so reaching
// -20 dB takes 10 dB, inside its limit of 12. A steep filter acts like two sections of 3.01 dB
// each at the corner.
std::vector<Behaviour> behaviours() {
    using session::FilterKind;
    using session::MixMode;
    // Fields not named in a setting keep their defaults, and some figures rest on them: the
    // limiter's 1240 is the impulse at 1000 plus 240 frames, or 5 ms. Times turn into frames at 48
    // per millisecond, so an echo of 350 ms lands on 16800 and the second bounce of the ping-pong
    // on 33600. Feedback of 0.95 can build a full-scale input up to 1 / (1 - 0.95) = 20, which the
    // flanger's bound of 21 just covers.
    return {
        {"gain raises the level by its decibels", Effect{session::Gain{.db = 6.0f}},
         [] { return mono(constant(0.25f, 4800)); }, last_gain_db, near(6.0, 1e-4)},
        {"invert turns the wave upside down", Effect{session::Invert{.on = true}},
         [] { return mono(sine(440, 0.5f, 4800)); },
         [](const Samples& in, const Samples& out) {
             double largest = 0.0;
             for (std::size_t i = 0; i < in[0].size(); ++i) {
                 // An inverted sample is the exact negative of its input, so the sum is exactly
                 // zero and the case allows no tolerance.
                 largest = std::max(largest, static_cast<double>(std::abs(out[0][i] + in[0][i])));
             }
             return largest;
         },
         near(0.0, 0.0)},
        {"remove DC takes out an offset", Effect{session::RemoveDc{.cutoff_hz = 5.0f}},
         [] { return mono(constant(0.5f, 3 * SECOND)); },
         [](const Samples&, const Samples& out) { return std::abs(out[0].back()); }, at_most(1e-3)},
        {"equaliser band lifts its centre by its gain",
         Effect{session::Equalizer{.band2_hz = 1500.0f, .band2_db = 12.0f, .band2_q = 1.0f}},
         [] { return mono(sine(1500, 0.1f, SECOND)); }, gain_db, near(12.0, 0.05)},
        {"graphic equaliser band lifts its centre by its gain",
         Effect{session::GraphicEq{.b1k = 6.0f}}, [] { return mono(sine(1000, 0.1f, SECOND)); },
         gain_db, near(6.0, 0.05)},
        {"low-pass is 3 dB down at its corner",
         Effect{session::Filter{.kind = FilterKind::LowPass, .freq_hz = 1000.0f, .q = 0.70710678f}},
         [] { return mono(sine(1000, 0.5f, SECOND)); }, gain_db, near(-3.01, 0.05)},
        {"steep high-pass is 6 dB down at its corner",
         Effect{session::Filter{
             .kind = FilterKind::HighPass, .freq_hz = 1000.0f, .q = 0.70710678f, .steep = true}},
         [] { return mono(sine(1000, 0.5f, SECOND)); }, gain_db, near(-6.02, 0.05)},
        {"steep high-pass cuts an octave below by 24 dB",
         Effect{session::Filter{
             .kind = FilterKind::HighPass, .freq_hz = 1000.0f, .q = 0.70710678f, .steep = true}},
         [] { return mono(sine(500, 0.5f, SECOND)); }, gain_db, near(-24.6, 0.1)},
        {"band-pass keeps its centre",
         Effect{session::Filter{.kind = FilterKind::BandPass, .freq_hz = 1000.0f, .q = 2.0f}},
         [] { return mono(sine(1000, 0.5f, SECOND)); }, gain_db, near(0.0, 0.05)},
        {"notch removes its tone",
         Effect{session::Filter{.kind = FilterKind::Notch, .freq_hz = 1000.0f, .q = 2.0f}},
         [] { return mono(sine(1000, 0.5f, SECOND)); }, gain_db, at_most(-60.0)},
        {"hum removal cuts a mains overtone",
         Effect{session::HumRemoval{.mains_hz = 50.0f, .harmonics = 6, .q = 30.0f}},
         [] { return mono(sine(150, 0.5f, 2 * SECOND)); }, gain_db, at_most(-40.0)},
        {"hum removal leaves a tone above its overtones",
         Effect{session::HumRemoval{.mains_hz = 50.0f, .harmonics = 6, .q = 30.0f}},
         [] { return mono(sine(1000, 0.5f, SECOND)); }, gain_db, near(0.0, 0.05)},
        {"compressor turns a full-scale level down by its slope",
         Effect{session::Compressor{.threshold_db = -20.0f, .ratio = 4.0f, .knee_db = 0.0f}},
         [] { return mono(constant(1.0f, 2 * SECOND)); }, last_gain_db, near(-15.0, 0.01)},
        {"compressor leaves a level below its threshold",
         Effect{session::Compressor{.threshold_db = -20.0f, .ratio = 4.0f, .knee_db = 0.0f}},
         [] { return mono(constant(0.01f, SECOND)); }, last_gain_db, near(0.0, 1e-4)},
        {"compressor knee bends at its threshold",
         Effect{session::Compressor{.threshold_db = -20.0f, .ratio = 3.0f, .knee_db = 6.0f}},
         [] { return mono(constant(0.1f, 2 * SECOND)); }, last_gain_db, near(-0.5, 0.01)},
        {"compressor knee starts half its width below the threshold",
         Effect{session::Compressor{.threshold_db = -20.0f, .ratio = 3.0f, .knee_db = 6.0f}},
         [] { return mono(constant(0.0707946f, 2 * SECOND)); }, last_gain_db, near(0.0, 0.01)},
        {"limiter keeps pushed peaks under its ceiling",
         Effect{session::Limiter{.ceiling_db = -1.0f, .input_db = 12.0f}},
         [] { return stereo(sine(1000, 0.5f, SECOND), sine(700, 0.5f, SECOND)); },
         [](const Samples&, const Samples& out) { return std::max(peak(out[0]), peak(out[1])); },
         at_most(std::pow(10.0f, -1.0f / 20.0f))},
        {"limiter delays by its look-ahead", Effect{session::Limiter{}},
         [] { return mono(impulse(1000, 1.0f, 4800)); },
         [](const Samples&, const Samples& out) { return static_cast<double>(peak_index(out[0])); },
         near(1240, 0)},
        {"gate closes on silence to its reduction", Effect{session::Gate{}},
         [] { return mono(constant(1e-4f, 3 * SECOND)); },
         [](const Samples& in, const Samples& out) { return out[0].back() / in[0].back(); },
         near(0.01, 1e-5)},
        {"gate opens on a loud sound within its attack", Effect{session::Gate{}},
         [] { return mono(quiet_then_loud(SECOND, 2 * SECOND)); },
         [](const Samples&, const Samples& out) { return out[0][SECOND + 5 * 96] / 0.5; },
         at_least(0.99)},
        {"de-esser leaves a low tone's level", Effect{session::DeEsser{}},
         [] { return mono(sine(200, 1.0f, SECOND)); }, gain_db, near(0.0, 0.01)},
        {"de-esser turns an 8 kHz tone down by its most reduction",
         Effect{session::DeEsser{}},
         [] { return mono(sine(8000, 1.0f, SECOND)); },
         gain_db,
         {-10.5, -9.0}},
        {"de-esser turns sibilance down by its most reduction",
         Effect{session::DeEsser{}},
         [] { return mono(sibilance(SECOND)); },
         gain_db,
         {-10.5, -9.0}},
        {"de-esser turns a sibilant tone down by its reduction beside a voice",
         Effect{session::DeEsser{.max_reduction_db = 6.0f}},
         [] { return mono(sum_of({sine(10000, 0.5f, SECOND), sine(2500, 0.3f, SECOND)})); },
         tone_change_at(10000),
         {-6.5, -5.0}},
        {"de-esser keeps the voice's level beside sibilance", Effect{session::DeEsser{}},
         [] { return mono(sum_of({sine(10000, 0.5f, SECOND), sine(3000, 0.3f, SECOND)})); },
         tone_change_at(3000), near(0.0, 0.5)},
        {"leveler lifts a steady quiet signal to its target",
         Effect{session::Leveler{.target_db = -20.0f, .max_gain_db = 12.0f}},
         // Single-precision smoothing stops a little short of the target.
         [] { return mono(constant(0.031622777f, 10 * SECOND)); }, last_gain_db, near(10.0, 0.02)},
        {"leveler leaves near-silence alone", Effect{session::Leveler{}},
         [] { return mono(constant(0.001f, 2 * SECOND)); }, last_gain_db, near(0.0, 1e-5)},
        {"reverb answers after its predelay and shortest line",
         Effect{session::Reverb{.wet = 1.0f, .dry = 0.0f}},
         [] { return stereo(impulse(0, 1.0f, 4800), constant(0.0f, 4800)); },
         [](const Samples&, const Samples& out) { return first_sound(out[0]); }, near(2555, 0)},
        {"reverb without room level passes the input",
         Effect{session::Reverb{.wet = 0.0f, .dry = 1.0f}},
         [] { return stereo(noise(4800, 1), noise(4800, 2)); }, largest_change, near(0.0, 0.0)},
        {"echo repeats after its delay",
         Effect{session::Echo{.delay_ms = 350.0f, .feedback = 0.0f, .mix = 1.0f}},
         [] { return mono(impulse(0, 1.0f, SECOND)); },
         [](const Samples&, const Samples& out) { return static_cast<double>(peak_index(out[0])); },
         near(16800, 0)},
        {"ping-pong echo answers on the right after twice its delay",
         Effect{session::Echo{.feedback = 0.5f, .mix = 1.0f, .ping_pong = true}},
         [] { return stereo(impulse(0, 1.0f, SECOND), constant(0.0f, SECOND)); },
         [](const Samples&, const Samples& out) { return first_sound(out[1]); }, near(33600, 0)},
        {"chorus at depth 0 is a copy delayed by 20 ms",
         Effect{session::Chorus{.depth = 0.0f, .voices = 3, .mix = 1.0f}},
         [] { return mono(impulse(0, 1.0f, 4800)); },
         [](const Samples&, const Samples& out) { return static_cast<double>(peak_index(out[0])); },
         near(959, 0)},
        {"flanger at depth 0 is a copy delayed by 1 ms",
         Effect{session::Flanger{.depth = 0.0f, .feedback = 0.0f, .mix = 1.0f}},
         [] { return mono(impulse(0, 1.0f, 4800)); },
         [](const Samples&, const Samples& out) { return static_cast<double>(peak_index(out[0])); },
         near(47, 0)},
        {"flanger with negative feedback stays bounded",
         Effect{session::Flanger{.feedback = -0.95f, .mix = 1.0f}},
         [] { return mono(sine(300, 1.0f, 4 * SECOND)); },
         [](const Samples&, const Samples& out) { return peak(out[0]); }, at_most(21.0)},
        {"phaser cancels the tone at its corner",
         Effect{session::Phaser{.rate_hz = 0.01f, .stages = 2, .feedback = 0.0f, .mix = 1.0f}},
         [] { return mono(sine(634.0, 0.5f, 7200)); },
         [](const Samples& in, const Samples& out) {
             // Takes frames 2400 to 7200, which is the rest of the input after the first 50 ms of
             // start-up. At 0.01 Hz one sweep lasts 100 s, so the notch hardly moves in this tenth
             // of a second.
             const auto window = [](const std::vector<float>& s) {
                 return std::span(s).subspan(2400, 4800);
             };
             return db(rms(window(out[0])) / rms(window(in[0])));
         },
         at_most(-25.0)},
        {"distortion maps full scale to 0.7",
         Effect{session::Distortion{.drive_db = 12.0f, .tone_hz = 16000.0f}},
         [] { return mono(constant(1.0f, 4800)); },
         [](const Samples&, const Samples& out) { return out[0].back(); }, near(0.7, 1e-5)},
        {"distortion without mix passes the input", Effect{session::Distortion{.mix = 0.0f}},
         [] { return mono(noise(4800, 3)); }, largest_change, near(0.0, 0.0)},
        {"channel mixer swaps the sides", Effect{session::ChannelMixer{.mode = MixMode::Swap}},
         [] { return stereo(noise(4800, 4), noise(4800, 5)); },
         [](const Samples& in, const Samples& out) { return largest_change({in[1], in[0]}, out); },
         near(0.0, 0.0)},
        {"channel mixer at width 0 makes both sides the middle",
         Effect{session::ChannelMixer{.mode = MixMode::Width, .width = 0.0f}},
         [] { return stereo(noise(4800, 6), noise(4800, 7)); },
         [](const Samples&, const Samples& out) { return largest_change({out[0]}, {out[1]}); },
         near(0.0, 0.0)},
        {"pitch shift by an octave doubles a tone's frequency",
         Effect{session::PitchShift{.semitones = 12.0f}},
         [] { return mono(sine(440, 0.5f, 2 * SECOND)); },
         [](const Samples&, const Samples& out) {
             // Drops the first half second, where the shifter is still filling up, and measures
             // the remaining 1.5 s.
             return frequency(std::span(out[0]).subspan(SECOND / 2));
         },
         near(880.0, 2.0)},
        {"pitch shift down a fifth", Effect{session::PitchShift{.semitones = -7.0f}},
         [] { return mono(sine(440, 0.5f, 2 * SECOND)); },
         [](const Samples&, const Samples& out) {
             // Seven semitones down from 440 Hz is about 293.7 Hz. The 2 Hz allowed here is a
             // coarse check; the cases of pitch_accuracies hold the shift to a fraction of a cent.
             return frequency(std::span(out[0]).subspan(SECOND / 2));
         },
         near(440.0 * std::pow(2.0, -7.0 / 12.0), 2.0)},
    };
}

// Tones keep their frequency within 0.2 cents: 1 kHz lies halfway between
// two band centres of the engine's transform at 48 kHz, 440 Hz does not.
std::vector<Behaviour> pitch_accuracies() {
    // Two tones by seven shifts make 14 cases, covering both directions, small steps and whole
    // octaves.
    std::vector<Behaviour> cases;
    for (const double hz : {1000.0, 440.0}) {
        for (const float semitones : {1.0f, -1.0f, 7.0f, -7.0f, 12.0f, -12.0f, 3.0f}) {
            cases.push_back(pitch_accuracy(hz, semitones));
        }
    }
    return cases;
}

TEST(EffectBehaviour, EachEffectDoesWhatItIsFor) {
    std::vector<Behaviour> cases = behaviours();
    // The accuracy cases join the table here, so they run through the same loop and the same
    // checks as the rest.
    std::ranges::move(pitch_accuracies(), std::back_inserter(cases));
    for (const Behaviour& b : cases) {
        const Samples input = b.input();
        // The processor works in place, so it gets a copy and the measure can still compare
        // against the original.
        Samples output = input;
        // Each case gets a new processor, so delay lines, envelopes and filter memory from one
        // case cannot reach the next. The channel count comes from the input, which is mono or
        // stereo depending on the case.
        const auto processor = make_processor(b.effect, 48000, output.size());
        run_in_blocks(*processor, output);
        // The output keeps the processor's latency, since nothing is cut from its front here.
        // Cases that expect a frame number therefore count the delay in.
        const double measured = b.measure(input, output);
        // The two bounds are checked separately and without stopping, so a failure names the
        // behaviour and the side it missed, and the remaining cases still run.
        EXPECT_GE(measured, b.expect.low) << b.name;
        EXPECT_LE(measured, b.expect.high) << b.name;
    }
}

}  // namespace
}  // namespace dsp
