/*
 * Drives the engine with made-up clock times instead of a device or real waiting. Each time point
 * is worked out from one start, so ten seconds of stall or a second of recording costs almost no
 * test time. One test checks how many frames a single pump plays, the other takes a silent
 * recording from start through pump and feed to the finished file.
 */
#include "sound/engine/headless_output.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "sound/engine/recording.hpp"

namespace engine {
namespace {

using namespace std::chrono_literals;
using Clock = HeadlessOutput::Clock;

TEST(HeadlessOutput, PlaysTheTimeThatPassedWithinItsBounds) {
    struct Case {
        const char* label;
        Clock::duration since_last;
        std::uint64_t frames;
    };
    // At 48000 Hz, 100 ms is 4800 frames. A pump plays at least one frame, even for 2 us (0.096 of
    // a frame) or negative time, and 10 s (480000 frames) is cut to the limit.
    const Case cases[] = {
        {"100 ms", 100ms, 4800},
        {"a tenth of a frame", 2us, 1},
        {"the clock went back", -1s, 1},
        {"a long stall", 10s, HeadlessOutput::LARGEST_PUMP},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        const Clock::time_point start = Clock::now();
        HeadlessOutput output(48000, start);
        ASSERT_TRUE(output.controller().send(engine::command::Play{}, engine::Criticality::Normal));
        output.pump(start + test.since_last);
        EXPECT_EQ(output.controller().shared()->position.load(), test.frames);
    }
}

TEST(HeadlessOutput, RecordsSilenceEndToEndWithoutADevice) {
    namespace fs = std::filesystem;
    const fs::path folder = engine::record::silent_take_folder() / "headless";
    fs::create_directories(folder);
    const Clock::time_point start = Clock::now();
    HeadlessOutput output(engine::record::SILENT_TAKE_RATE, start);
    auto take = engine::record::start_silent_take(output.controller(), folder / "take.wav", start);
    ASSERT_TRUE(take) << take.error().fmt();
    ASSERT_TRUE(output.controller().send(engine::command::Play{}, engine::Criticality::Normal));
    // The editor's tick: pump the engine, then feed the input, ten times a
    // second for a second.
    for (int tick = 1; tick <= 10; ++tick) {
        // Counted from start, so the tenth tick lands exactly on the start + 1s given to
        // finish_silent_take.
        const Clock::time_point now = start + tick * 100ms;
        output.pump(now);
        take->capture.feed(now);
    }
    const auto finished =
        engine::record::finish_silent_take(output.controller(), std::move(*take), start + 1s);
    ASSERT_TRUE(finished) << finished.error().fmt();
    EXPECT_EQ(finished->start_frame, 0u);
    // The gate opened with the first pump, before the first feed: the
    // whole second is in the take.
    EXPECT_EQ(finished->frames, 48000u);
    // A 44-byte WAV header, then four bytes for each frame: 44 + 192000 = 192044.
    EXPECT_EQ(fs::file_size(finished->path), 44u + 4 * 48000u);
    // Removes the folder of all silent takes, not just the subfolder made above.
    fs::remove_all(engine::record::silent_take_folder());
}

}  // namespace
}  // namespace engine
