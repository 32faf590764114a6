// The program's main window as `vantro` builds it, on an X server of the
// test's own, with the autosave journal of the run: what a start after a
// crash would find in it. A process of its own, since a process installs
// its journal folder once.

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
    const fs::path* session = shell::recovery_session();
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

}  // namespace
}  // namespace shell::window
