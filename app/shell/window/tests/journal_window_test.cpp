// The program's main window as `vantro` builds it, on an X server of the
// test's own, with the autosave journal of the run: what a start after a
// crash would find in it. Each test in a process of its own (the build
// runs it so), since a process installs its journal folder once.

#include "app/shell/window/tests/main_window_fixture.hpp"
#include "sound/project/journal/recovery_session.hpp"

namespace shell::window {
namespace {

using namespace testing;

class JournalWindow : public SilentMainWindow {};

// Kept safe after an edit, then undone back to what the file holds: the
// journal keeps nothing that a start after a crash would offer back.
TEST_F(JournalWindow, AnEditUndoneBackToTheFileLeavesNoEntry) {
    const fs::path wav = work.path() / "tone.wav";
    make_tone(wav, "2");
    start({wav});
    ASSERT_TRUE(opened(1));
    update_editor([](Editor& e, EditorContext& cx) {
        auto& journal = e.active_document()->journal;
        journal.interval = 0s;
        journal.quiet_time = 0s;
        const std::uint64_t frames = e.active_document()->history.length_frames();
        e.select(cx, sound_app::editor::Selection{.start = 0, .end = frames / 2});
    });
    window->press(Qt::Key_Delete);
    ASSERT_TRUE(run_until([&] { return editor().documents.front().journal.kept_safe; }, 20s))
        << "never kept safe";
    const fs::path* session = project::journal::recovery_session();
    ASSERT_NE(session, nullptr);
    const std::string id = std::to_string(editor().documents.front().id);
    ASSERT_TRUE(fs::exists(*session / (id + ".json")));

    window->press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(run_until([&] { return editor().documents.front().history.is_at_saved_step(); }))
        << "the undo did not reach the saved step";
    EXPECT_TRUE(run_until(
        [&] {
            return !fs::exists(*session / (id + ".json")) &&
                   !fs::exists(*session / (id + ".journal"));
        },
        20s))
        << "the undone edit is still in the journal";
}

// A marker dragged by hand commits as it goes; its document reaches the
// journal once the button is let go, never while the drag runs.
TEST_F(JournalWindow, NoJournalWriteStartsWhileAPointerDragRuns) {
    const fs::path wav = work.path() / "tone.wav";
    make_tone(wav, "4");
    start({wav});
    ASSERT_TRUE(opened(1));
    const auto journal = [&]() -> const sound_app::editor::DocumentJournal& {
        return editor().documents.front().journal;
    };
    update_editor([](Editor& e, EditorContext& cx) {
        e.set_playhead(cx, 48000);
        auto& record = e.active_document()->journal;
        record.interval = 0s;
        record.quiet_time = 0s;
    });
    window->press(Qt::Key_M);
    ASSERT_TRUE(run_until([&] { return window->shows({fw::ElementId("marker-flag", 0)}); }))
        << "no marker";
    ASSERT_TRUE(run_until([&] {
        return !journal().unjournaled_since && !journal().write_in_flight;
    })) << "the new marker never reached the journal";

    const fw::Point grip = window->find({fw::ElementId("marker-flag", 0)})->at(0.5F, 0.5F);
    const fw::Point moved{grip.x + 80, grip.y};
    window->press_at(grip);
    window->drag_to({grip.x + 40, grip.y});
    window->drag_to(moved);
    ASSERT_TRUE(run_until([&] {
        return editor().documents.front().history.current_step().label.text() == "Move marker";
    })) << "the drag moved nothing";
    ASSERT_TRUE(journal().unjournaled_since);
    fw::testing::run_for(1500ms);  // three slow ticks
    ASSERT_TRUE(editor().drag) << "the drag ended by itself";
    EXPECT_TRUE(journal().unjournaled_since && !journal().write_in_flight)
        << "a journal write started during the drag";
    window->release_at(moved);
    EXPECT_TRUE(run_until([&] { return !journal().unjournaled_since; }, 3s))
        << "no journal write followed the drag";
}

}  // namespace
}  // namespace shell::window
