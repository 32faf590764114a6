// The offline stretch's helper threads. These tests have a program of their
// own, without the allocation counter the other DSP tests link, so that
// they also run under the thread sanitizer.

#include "sound/dsp/stretch/team.hpp"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/float_mode.hpp"
#include "sound/dsp/stretch/stretch.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp::stretch {
namespace {

enum class Threads : std::uint8_t { Calling, Spread };

std::vector<float> stretch_stereo(const std::vector<float>& input, std::int32_t output_frames,
                                  float semitones, Threads threads) {
    const UniqueHandle engine(stretch_create(2, 48000.0f, 3));
    if (threads == Threads::Spread) {
        stretch_spread_over_threads(engine.get());
    }
    if (semitones != 0.0f) {
        stretch_set_pitch_semitones(engine.get(), semitones, 0.0f);
    }
    std::vector<float> output(static_cast<std::size_t>(output_frames) * 2);
    EXPECT_TRUE(stretch_process_all(engine.get(), input.data(),
                                    static_cast<std::int32_t>(input.size() / 2), output.data(),
                                    output_frames));
    return output;
}

}  // namespace

// Jobs follow each other closely, as a block's do, and also after pauses
// long enough for the helpers to sleep: each part runs once per job, and
// the ordered calls come in order, each after its part.
TEST(StretchTeam, EveryPartRunsOnceAndTheOrderedCallsFollowTheirParts) {
    Team team(3);
    for (int job = 0; job < 2000; ++job) {
        const std::size_t count = 1 + static_cast<std::size_t>(job) % Team::ORDERED_PARTS;
        std::vector<std::atomic<int>> runs(count);
        auto body = [&](std::size_t i) { runs[i].fetch_add(1, std::memory_order_relaxed); };
        if (job % 2 == 0) {
            team.run(count, body);
        } else {
            std::size_t next = 0;
            auto then = [&](std::size_t i) {
                EXPECT_EQ(i, next++);
                EXPECT_EQ(runs[i].load(), 1);
            };
            team.run_in_order(count, body, then);
            EXPECT_EQ(next, count);
        }
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(runs[i].load(), 1) << "job " << job << ", part " << i;
        }
        if (job % 500 == 499) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

// Spread over the helper threads, every part of a block writes its own
// bands and transforms: any part that raced another, or shared a
// transform's workspace, would change bits somewhere in a few hundred
// blocks of changing sound, stretched, squeezed, jittered or shifted.
TEST(StretchTeam, HelperThreadsGiveTheCallingThreadsBits) {
    const dsp::SubnormalsFlushed flushed;
    std::vector<float> input = dsp::testing::noise(3 * 48000, 5, 0.2f);
    const std::vector<float> tones = dsp::testing::sum_of_tones_and_noise(3 * 48000, 48000.0);
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] += tones[i / 2 + (i % 2) * (tones.size() / 2)];
    }
    struct Case {
        std::int32_t output_frames;
        float semitones;
    };
    for (const Case& c : {Case{60000, 0.0f}, Case{48000, 0.0f}, Case{90000, 0.0f},
                          Case{300000, 0.0f}, Case{72000, -4.0f}}) {
        EXPECT_EQ(stretch_stereo(input, c.output_frames, c.semitones, Threads::Calling),
                  stretch_stereo(input, c.output_frames, c.semitones, Threads::Spread))
            << c.output_frames << " frames, " << c.semitones << " semitones";
    }
}

}  // namespace dsp::stretch
