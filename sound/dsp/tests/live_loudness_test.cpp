// The live loudness meter: its windows fill before it gives a value, a
// stereo 1 kHz sine reads at its level in dBFS, silence and damaged
// samples give no value rather than a wrong one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "sound/dsp/loudness/live_loudness.hpp"

namespace dsp {
namespace {

constexpr std::uint32_t RATE = 48000;

// `seconds` of a 1 kHz sine of peak level `db` dBFS in both channels,
// interleaved, continuing from frame `from`.
std::vector<float> sine(double db, double seconds, std::uint64_t from = 0) {
    const double amplitude = std::pow(10.0, db / 20.0);
    const auto frames = static_cast<std::uint64_t>(seconds * RATE);
    std::vector<float> samples;
    samples.reserve(frames * 2);
    for (std::uint64_t i = from; i < from + frames; ++i) {
        const auto value = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / RATE));
        samples.push_back(value);
        samples.push_back(value);
    }
    return samples;
}

TEST(LiveLoudness, EachValueWaitsForItsWindow) {
    LiveLoudness meter = LiveLoudness::create(RATE).value();
    EXPECT_FALSE(meter.momentary());
    EXPECT_FALSE(meter.short_term());
    EXPECT_FALSE(meter.integrated());
    meter.add_interleaved(sine(-20, 0.3));
    EXPECT_FALSE(meter.momentary());
    meter.add_interleaved(sine(-20, 0.2, RATE * 3 / 10));
    ASSERT_TRUE(meter.momentary());
    EXPECT_FALSE(meter.short_term());
    EXPECT_TRUE(meter.integrated());
    meter.add_interleaved(sine(-20, 2.5, RATE / 2));
    ASSERT_TRUE(meter.short_term());
}

TEST(LiveLoudness, AStereoSineReadsAtItsLevel) {
    for (const double db : {-12.0, -23.0, -40.0}) {
        SCOPED_TRACE(db);
        LiveLoudness meter = LiveLoudness::create(RATE).value();
        meter.add_interleaved(sine(db, 4.0));
        EXPECT_NEAR(*meter.momentary(), db, 0.1);
        EXPECT_NEAR(*meter.short_term(), db, 0.1);
        EXPECT_NEAR(*meter.integrated(), db, 0.1);
    }
}

TEST(LiveLoudness, SilenceAndDamagedSamplesGiveNoValue) {
    LiveLoudness meter = LiveLoudness::create(RATE).value();
    std::vector<float> silence(RATE * 4 * 2, 0.0f);
    silence[10] = std::numeric_limits<float>::quiet_NaN();
    silence[11] = std::numeric_limits<float>::infinity();
    meter.add_interleaved(silence);
    EXPECT_FALSE(meter.momentary());
    EXPECT_FALSE(meter.short_term());
    EXPECT_FALSE(meter.integrated());
    // The meter still measures what follows.
    meter.add_interleaved(sine(-18, 4.0));
    EXPECT_NEAR(*meter.short_term(), -18, 0.2);
}

TEST(LiveLoudness, AnOddTrailingValueIsIgnored) {
    LiveLoudness meter = LiveLoudness::create(RATE).value();
    std::vector<float> samples = sine(-20, 1.0);
    samples.push_back(1.0f);
    meter.add_interleaved(samples);
    EXPECT_NEAR(*meter.momentary(), -20, 0.1);
}

TEST(LiveLoudness, ARateTheMeterCannotUseIsRefused) {
    EXPECT_FALSE(LiveLoudness::create(0));
}

}  // namespace
}  // namespace dsp
