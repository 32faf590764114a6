/*
 * Checks how FilterChain turns a shape and a sample rate into biquad sections, and how it runs
 * audio through them. Design tests read the coefficients and the number of active sections;
 * processing tests send noise through the chain and compare samples. The two sides meet in
 * set_param(), which changes one parameter by index, redesigns the sections and may change how
 * many are active while audio state is still held. sections() also exposes sections beyond the
 * active ones, which several tests rely on.
 */
#include "sound/dsp/filters/filters.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

// Compares all five numbers of a section; the a terms assume the leading denominator coefficient
// is scaled to 1. A tolerance of 0.0 demands equal values.
void expect_coefficients(const BiquadCoefficients& got, const BiquadCoefficients& want,
                         double tolerance) {
    EXPECT_NEAR(got.b0, want.b0, tolerance);
    EXPECT_NEAR(got.b1, want.b1, tolerance);
    EXPECT_NEAR(got.b2, want.b2, tolerance);
    EXPECT_NEAR(got.a1, want.a1, tolerance);
    EXPECT_NEAR(got.a2, want.a2, tolerance);
}

TEST(FilterDesign, RemoveDcHighPass) {
    const FilterChain chain(session::RemoveDc{.cutoff_hz = 5.0f}, 48000.0f);
    ASSERT_EQ(chain.active(), 1u);
    // The tolerance is this tight because a 5 Hz corner puts the poles very close to 1: 1 + a1 +
    // a2 is only about 4.3e-7 here, so a small coefficient error would shift the corner
    // noticeably.
    expect_coefficients(chain.sections()[0].coefficients,
                        {0.99953724, -1.99907447, 0.99953724, -1.99907426, 0.99907469}, 5e-9);
}

TEST(FilterDesign, Notch) {
    const FilterChain chain(
        session::Filter{.kind = session::FilterKind::Notch, .freq_hz = 1000.0f, .q = 2.0f},
        48000.0f);
    ASSERT_EQ(chain.active(), 1u);
    // A notch has b0 equal to b2 and b1 equal to a1, with b0 halfway between 1 and a2: (1 +
    // 0.936799) / 2 gives 0.9684.
    expect_coefficients(chain.sections()[0].coefficients,
                        {0.9684, -1.92023, 0.9684, -1.92023, 0.936799}, 5e-5);
}

struct ActiveCase {
    const char* name;
    FilterShape shape;
    float sample_rate;
    std::uint64_t active;
};

TEST(FilterDesign, ActiveSectionsPerShape) {
    // Bands or harmonics too high for the sample rate get no section. At 2 kHz the limit is 900
    // Hz: the 14th harmonic of 60 Hz lies at 840 and stays, the 15th lies exactly on 900 and is
    // dropped. Each equaliser cut that is switched on adds one section to the five others.
    const ActiveCase cases[] = {
        {"equaliser without cuts", session::Equalizer{}, 48000, 5},
        {"equaliser with both cuts", session::Equalizer{.high_pass = true, .low_pass = true}, 48000,
         7},
        {"graphic at 48 kHz", session::GraphicEq{}, 48000, 10},
        {"graphic at 22.05 kHz drops 16 kHz", session::GraphicEq{}, 22050, 9},
        {"graphic at 8 kHz", session::GraphicEq{}, 8000, 7},
        {"filter", session::Filter{}, 48000, 1},
        {"steep filter", session::Filter{.steep = true}, 48000, 2},
        {"hum below 0.45 of 2 kHz", session::HumRemoval{.mains_hz = 60.0f, .harmonics = 20}, 2000,
         14},
        {"hum at 48 kHz", session::HumRemoval{.mains_hz = 60.0f, .harmonics = 20}, 48000, 20},
        {"remove DC", session::RemoveDc{}, 48000, 1},
        {"tiny rate", session::Equalizer{.high_pass = true, .low_pass = true}, 0, 7},
    };
    for (const ActiveCase& c : cases) {
        const FilterChain chain(c.shape, c.sample_rate);
        EXPECT_EQ(chain.active(), c.active) << c.name;
        // Covers the inactive sections too. A sample rate of 0 must still give finite
        // coefficients.
        for (const Biquad& section : chain.sections()) {
            EXPECT_TRUE(std::isfinite(section.coefficients.b0)) << c.name;
        }
    }
}

TEST(FilterDesign, HighPassSwitchMovesTheLowShelfBack) {
    FilterChain chain(session::Equalizer{.low_shelf_db = 6.0f}, 48000.0f);
    // Has to be a copy, because set_param() below rewrites the sections in place.
    const BiquadCoefficients shelf = chain.sections()[0].coefficients;
    // Parameter 0 switches the low cut on. It takes section 0, so the shelf moves to section 1 and
    // the active count goes from 5 to 6.
    ASSERT_TRUE(chain.set_param(0, 1.0f));
    EXPECT_EQ(chain.active(), 6u);
    expect_coefficients(chain.sections()[1].coefficients, shelf, 0.0);
    // The section after the active ones is back to passing audio through.
    expect_coefficients(chain.sections()[6].coefficients, BiquadCoefficients{}, 0.0);
}

TEST(FilterChain, FlatGraphicEqualiserPassesAudioUnchanged) {
    FilterChain chain(session::GraphicEq{}, 48000.0f);
    Samples samples = {noise(4800, 11), noise(4800, 12)};
    const Samples input = samples;
    run_in_blocks(chain, samples);
    // Compared without a tolerance, so even a rounding change in the last bit from a flat band
    // would fail.
    EXPECT_EQ(samples, input);
}

// A band turned to 0 dB while it still rings keeps running until its state
// is at rest: the chain gives the bits of running every section.
TEST(FilterChain, SkipsOnlySectionsThatLeaveTheAudioAsItIs) {
    FilterChain chain(session::Equalizer{.band2_db = 6.0f}, 48000.0f);
    // A second set of sections with states of its own, serving as the reference that never skips
    // anything.
    std::vector<Biquad> every(chain.sections().begin(), chain.sections().end());
    Samples samples = {noise(4096, 14), noise(4096, 15)};
    Samples reference = samples;
    const auto run_every = [&](std::size_t from, std::size_t to) {
        for (std::uint64_t s = 0; s < chain.active(); ++s) {
            // Copies only the coefficients, so a changed gain reaches the reference while its
            // filter states carry on from the previous call.
            every[s].coefficients = chain.sections()[s].coefficients;
            for (std::size_t c = 0; c < reference.size(); ++c) {
                every[s].run(std::span(reference[c]).subspan(from, to - from), c);
            }
        }
    };
    // These spans view the vectors in samples, so process() writes straight into them and they
    // must not be resized meanwhile.
    const std::vector<std::span<float>> channels(samples.begin(), samples.end());
    chain.process(channels, 0, 1024);
    run_every(0, 1024);
    ASSERT_TRUE(chain.set_param(8, 0.0f));  // band 2's gain
    chain.process(channels, 1024, 4096);
    run_every(1024, 4096);
    EXPECT_EQ(samples, reference);
    // Now, 3072 frames after the gain went to 0 dB, the ringing has died away and the section
    // reports that it leaves audio as it is.
    EXPECT_TRUE(chain.sections()[2].passes_unchanged(0));
}

TEST(FilterChain, SteepSwitchKeepsTheSecondSectionsState) {
    FilterChain chain(session::Filter{}, 48000.0f);
    Samples samples = {noise(1024, 13)};
    ASSERT_TRUE(chain.set_param(3, 0.7f));
    EXPECT_EQ(chain.active(), 2u);
    // Fills the second section's state, so the check after switching it off has something to lose.
    run_in_blocks(chain, samples);
    const auto state = chain.sections()[1].state[0];
    ASSERT_TRUE(chain.set_param(3, 0.2f));
    EXPECT_EQ(chain.active(), 1u);
    EXPECT_EQ(chain.sections()[1].state[0], state);
    // NaN is accepted, as the index is valid, but it does not turn the switch on.
    ASSERT_TRUE(chain.set_param(3, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(chain.active(), 1u);
}

TEST(FilterChain, SetParamAnswersOnlyForTheShapesIndexes) {
    FilterChain equalizer(session::Equalizer{}, 48000.0f);
    // The answer concerns the index, not the value: 30000 is limited to 24000 before it is stored
    // and the call still returns true. Index 16 is the last of the equaliser's 17 parameters.
    EXPECT_TRUE(equalizer.set_param(16, 30000.0f));
    EXPECT_EQ(std::get<session::Equalizer>(equalizer.shape()).low_pass_hz, 24000.0f);
    EXPECT_FALSE(equalizer.set_param(17, 1.0f));
    FilterChain hum(session::HumRemoval{}, 48000.0f);
    // The harmonic count is rounded, 2.5 to 3, and each harmonic gets its own section.
    EXPECT_TRUE(hum.set_param(1, 2.5f));
    EXPECT_EQ(std::get<session::HumRemoval>(hum.shape()).harmonics, 3u);
    EXPECT_EQ(hum.active(), 3u);
    EXPECT_FALSE(hum.set_param(3, 1.0f));
}

TEST(FilterChain, ChannelsFromTheNinthOnPassThrough) {
    FilterChain chain(session::Filter{.freq_hz = 1000.0f}, 48000.0f);
    // All ten channels start with the same noise. Only the first eight are filtered, so index 7
    // changes while 8 and 9 stay equal to the input.
    Samples samples(10, noise(2048, 14));
    const Samples input = samples;
    run_in_blocks(chain, samples);
    EXPECT_NE(samples[7], input[7]);
    EXPECT_EQ(samples[8], input[8]);
    EXPECT_EQ(samples[9], input[9]);
}

TEST(FilterChain, ResetClearsStatesAndKeepsTheDesign) {
    FilterChain chain(session::Filter{.freq_hz = 1000.0f}, 48000.0f);
    Samples first = {noise(2048, 15)};
    Samples again = first;
    run_in_blocks(chain, first);
    // Leftover state would alter the start of the second run, and a lost design would let the
    // noise through unfiltered; either would break the equality.
    chain.reset();
    run_in_blocks(chain, again);
    EXPECT_EQ(first, again);
}

// Corners the user may pick at or above the Nyquist frequency of the audio
// are designed just below it, so the sections stay stable: the output of
// noise stays finite and near the input's peak.
TEST(FilterChain, CornersAtOrAboveNyquistStayStable) {
    struct Case {
        const char* name;
        FilterShape shape;
        float rate;
    };
    using session::FilterKind;
    const Case cases[] = {
        {"24 kHz low-pass at 44.1 kHz",
         session::Filter{.kind = FilterKind::LowPass, .freq_hz = 24000.0f}, 44100.0f},
        {"24 kHz high-pass at 44.1 kHz",
         session::Filter{.kind = FilterKind::HighPass, .freq_hz = 24000.0f}, 44100.0f},
        {"steep 24 kHz low-pass at 44.1 kHz",
         session::Filter{.kind = FilterKind::LowPass, .freq_hz = 24000.0f, .steep = true},
         44100.0f},
        {"equaliser's 16 kHz high cut at 22.05 kHz", session::Equalizer{.low_pass = true},
         22050.0f},
    };
    for (const Case& c : cases) {
        FilterChain chain(c.shape, c.rate);
        // One second of audio at each rate, which gives an unstable section time to grow well past
        // the limit below.
        const auto frames = static_cast<std::uint64_t>(c.rate);
        Samples samples = {noise(frames, 21), noise(frames, 22)};
        // Measured before the run, because run_in_blocks() overwrites the samples.
        const double input_peak = peak(samples[0]);
        run_in_blocks(chain, samples);
        for (const auto& channel : samples) {
            // Finiteness comes first and stops the test, since a peak taken over NaN samples would
            // say nothing.
            ASSERT_TRUE(std::ranges::all_of(channel, [](float s) { return std::isfinite(s); }))
                << c.name;
            // The factor of 4 leaves room for the overshoot of a stable filter; this is a check
            // for runaway output, not for exact gain.
            EXPECT_LE(peak(channel), 4.0 * input_peak) << c.name;
        }
    }
}

}  // namespace
}  // namespace dsp
