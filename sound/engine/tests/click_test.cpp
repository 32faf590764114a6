/*
 * Renders the metronome click into buffers and compares single frames with a sine that decays
 * exponentially, worked out separately in double precision. Positions are absolute frames, so a
 * test can start rendering on a beat, between beats or inside a click. At 48000 Hz and 120 bpm a
 * beat is 24000 frames, which is where the beat positions in the cases come from.
 */
#include "sound/engine/click.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine {
namespace {

struct Clicks {
    std::vector<float> left;
    std::vector<float> right;
};

// Both channels start as n zeros, so a frame that render_click leaves untouched reads as silence.
Clicks clicks(const ClickConfig& click, std::uint32_t rate, std::uint64_t f0, std::uint64_t n) {
    Clicks out{std::vector<float>(n), std::vector<float>(n)};
    render_click(click, rate, f0, out.left, out.right);
    return out;
}

// The angular value is in radians per second and since_beat counts frames from the beat, not from
// the start of the buffer. Frame 0 gives sin(0) = 0 whatever the amplitude, so the accent test
// samples from frame 1.
double expected_sample(double angular, double amplitude, std::uint64_t since_beat,
                       std::uint32_t rate) {
    const double t = static_cast<double>(since_beat) / rate;
    return std::sin(angular * t) * std::exp(t / -0.006) * amplitude;
}

TEST(Click, AccentsOnTheBarAndOtherBeatsBetween) {
    const ClickConfig click{.bpm = 120.0f, .volume = 1.0f, .beats_per_bar = 4};
    struct Case {
        std::uint64_t beat_start;
        double angular;
        double amplitude;
    };
    const Case cases[] = {
        {0, 11058.406140636072, 1.0},      {96000, 11058.406140636072, 1.0},
        {192000, 11058.406140636072, 1.0}, {24000, 8293.804605477053, 0.6},
        {48000, 8293.804605477053, 0.6},   {72000, 8293.804605477053, 0.6},
    };
    for (const auto& c : cases) {
        const Clicks run = clicks(click, 48000, c.beat_start, 24000);
        for (std::uint64_t i : {1ull, 100ull, 1439ull}) {
            EXPECT_FLOAT_EQ(run.left[i],
                            static_cast<float>(expected_sample(c.angular, c.amplitude, i, 48000)))
                << c.beat_start << " + " << i;
            EXPECT_EQ(run.left[i], run.right[i]);
        }
        // A click lasts 0.03 s: 1440 frames.
        EXPECT_TRUE(std::all_of(run.left.begin() + 1440, run.left.end(), [](float x) {
            return x == 0.0f;
        })) << c.beat_start;
    }
}

TEST(Click, SilentAtVolumeZeroAndMidBeat) {
    const auto silent = clicks({.bpm = 120.0f, .volume = 0.0f, .beats_per_bar = 4}, 48000, 0, 2000);
    EXPECT_TRUE(std::ranges::all_of(silent.left, [](float x) { return x == 0.0f; }));
    const ClickConfig click{.bpm = 120.0f, .volume = 1.0f, .beats_per_bar = 4};
    // From the middle of a beat: nothing until the next boundary.
    const auto mid = clicks(click, 48000, 12000, 12000);
    EXPECT_TRUE(std::ranges::all_of(mid.left, [](float x) { return x == 0.0f; }));
    // Within 0.03 s after a boundary: the rest of that click.
    const auto late = clicks(click, 48000, 24000 + 700, 10);
    // Frame 24700 is 700 frames into beat 1, which is not an accent, hence the 0.6 amplitude.
    EXPECT_FLOAT_EQ(late.left[0],
                    static_cast<float>(expected_sample(8293.804605477053, 0.6, 700, 48000)));
}

TEST(Click, BeatsPerBarZeroCountsAsOneAndTempoIsLimited) {
    // Every beat an accent; 400 bpm plays at 300: a beat every 9600 frames.
    const auto run = clicks({.bpm = 400.0f, .volume = 1.0f, .beats_per_bar = 0}, 48000, 9600, 10);
    // Frame 9600 is beat 1 at 300 bpm. At an unlimited 400 bpm a beat would be 7200 frames, and
    // 9600 would fall 2400 frames after it, past the 1440-frame click.
    EXPECT_FLOAT_EQ(run.left[5],
                    static_cast<float>(expected_sample(11058.406140636072, 1.0, 5, 48000)));
}

}  // namespace
}  // namespace engine
