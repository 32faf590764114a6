/*
 * Drives the transport commands against a test editor and checks what they leave behind: stored
 * preferences, the recording state and the fixture's log. TransportFixture keeps one
 * EngineTransport beside the editor, so commands issued in a row within a test act on the same
 * pair. Where a command depends on a running take, the test sets the recording flag by hand.
 */
#include <gtest/gtest.h>

#include "app/editor/commands/engine_transport.hpp"
#include "app/editor/commands/tests/command_fixture.hpp"
#include "app/preferences/persisted.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;
using testing::counting;
using testing::Log;

struct TransportFixture : CommandFixture {
    template <class F>
    void run(F f) {
        update([&](Editor& editor, EditorContext& cx) { f(engine, editor, cx); });
    }
    EngineTransport engine;
};

TEST(EngineTransport, LoopAndClickTrackFlipTheirStoredSwitch) {
    struct Case {
        void (EngineTransport::*toggle)(Editor&, EditorContext&);
        bool ::Preferences::* stored;
    };
    for (const Case& c : {Case{&EngineTransport::toggle_loop, &::Preferences::loop_playback},
                          Case{&EngineTransport::toggle_metronome, &::Preferences::metronome}}) {
        // A fresh fixture per case, so that the "menu bar" entry of the first case is not counted
        // again in the second.
        TransportFixture fixture;
        fixture.open_file(counting(1, 10));
        fixture.run(
            [&](EngineTransport& t, Editor& e, EditorContext& cx) { (t.*c.toggle)(e, cx); });
        EXPECT_TRUE(settings::app_part(fixture.app).*c.stored);
        EXPECT_EQ(std::ranges::count(*fixture.log, "menu bar"), 1);
        fixture.run(
            [&](EngineTransport& t, Editor& e, EditorContext& cx) { (t.*c.toggle)(e, cx); });
        EXPECT_FALSE(settings::app_part(fixture.app).*c.stored);
    }
}

TEST(EngineTransport, PunchFlipsOnlyWhileNotRecording) {
    TransportFixture fixture;
    auto punch = [&] {
        fixture.run(
            [](EngineTransport& t, Editor& e, EditorContext& cx) { t.toggle_punch(e, cx); });
        return fixture.read().recording.punch;
    };
    EXPECT_TRUE(punch());
    // The flip is refused while a take runs, so punch stays on. Once the flag is cleared the next
    // flip turns it off, which shows that the refused one was not kept for later.
    fixture.update([](Editor& editor, EditorContext&) { editor.recording.running = true; });
    EXPECT_TRUE(punch());
    fixture.update([](Editor& editor, EditorContext&) { editor.recording.running = false; });
    EXPECT_FALSE(punch());
}

TEST(EngineTransport, StopFinishesARunningTake) {
    TransportFixture fixture;
    fixture.update([](Editor& editor, EditorContext&) { editor.recording.running = true; });
    fixture.run([](EngineTransport& t, Editor& e, EditorContext& cx) { t.stop(e, cx); });
    // The whole log is compared, so a further entry would fail here too.
    EXPECT_EQ(*fixture.log, (Log{"finish take"}));
    EXPECT_FALSE(fixture.read().recording.running);
}

TEST(EngineTransport, WithoutTheEnginePlayAndRecordDoNothing) {
    TransportFixture fixture;
    // With a file open, the empty log cannot be put down to a missing document.
    fixture.open_file(counting(1, 10));
    fixture.run([](EngineTransport& t, Editor& e, EditorContext& cx) {
        t.play_pause(e, cx);
        t.record(e, cx);
    });
    EXPECT_TRUE(fixture.log->empty());
}

}  // namespace
}  // namespace sound_app::editor::commands
