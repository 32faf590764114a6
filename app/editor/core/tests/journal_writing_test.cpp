// When the editor writes the autosave journal, on the virtual clock, and a
// killed editor's last journaled state found by the next start.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "app/editor/core/tests/file_fixture.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/services/app_info.hpp"
#include "base/tests/scratch_folder.hpp"
#include "sound/project/journal/recovery_session.hpp"

namespace sound_app::editor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::file_with_markers;
using testing::steady_audio;

// The file after `n` edits: one more marker each.
session::document::Document after_edits(int n) {
    // For example, n = 2 gives markers at 100 and 200. The same n gives an equal document each
    // time, so a state read from disk can be compared with a newly built one.
    std::vector<std::uint64_t> starts;
    for (int i = 1; i <= n; ++i) {
        starts.push_back(static_cast<std::uint64_t>(i) * 100);
    }
    return file_with_markers(steady_audio(1, 48000, 0.25f), starts);
}

// Opens one document that counts as saved at take.wav and makes the editor's tick run
// write_due_journals, so that moving the virtual clock is what sets off the journal writes.
struct Fixture : testing::FileEditorFixture {
    Fixture() {
        update([](Editor& e, EditorContext&) {
            e.services.tick = [](Editor& editor, EditorContext& cx) {
                editor.write_due_journals(cx);
            };
        });
        update([&](Editor& e, EditorContext& cx) {
            e.push_document(cx,
                            OpenDocument(after_edits(0), file("take.wav"), "take",
                                         OpenDocument::standard_size_of()),
                            OpenDocument::NO_TASK);
        });
    }
    void edit(int n) {
        update([&](Editor& e, EditorContext&) {
            // Commits the whole state for `n`, whatever came before it, and stamps it with the
            // virtual clock, from which the journal's waiting times are measured.
            ASSERT_TRUE(e.active_document()->commit("Marker", after_edits(n), {}, app.now()));
        });
    }
    void step(Editor::HistoryMove move) {
        update([&](Editor& e, EditorContext& cx) { e.step_history(cx, move); });
    }
    void save() {
        update([&](Editor& e, EditorContext& cx) {
            e.start_save(cx, e.active_document()->id, file("take.wav"), nullptr);
        });
        // The save finishes in later tasks; a test that looked at the journal before they ran
        // could still find the old entry.
        app.run_until_parked();
    }
    // The tests rely on the fixture's single document having the entry number 1, in both the
    // folder name and the record "1.json".
    fs::path state_file() const { return journal_folder() / "1.journal" / "state.json"; }
    bool journaled() const { return fs::exists(state_file()); }
    // The state file and the record that names it, both or neither.
    bool has_entry() const {
        // An entry with only one of its two files fails the test here, whichever answer the caller
        // expects.
        EXPECT_EQ(journaled(), fs::exists(journal_folder() / "1.json"));
        return journaled();
    }
};

TEST(JournalTiming, ThirtySecondsAfterTheFirstChangeAndOneQuietSecond) {
    Fixture fx;
    // Unchanged: never written.
    fx.app.advance_clock(60s);
    EXPECT_FALSE(fx.journaled());

    fx.edit(1);
    // 29 s is short of the 30 s wait although the quiet second is long over; the next 1.1 s bring
    // the total to 30.1 s.
    fx.app.advance_clock(29s);
    EXPECT_FALSE(fx.journaled());
    fx.app.advance_clock(1100ms);
    EXPECT_TRUE(fx.journaled());
    EXPECT_TRUE(fx.active().journal.kept_safe);
    EXPECT_TRUE(fs::exists(fx.journal_folder() / "1.json"));

    // Edits every half second hold the write back until a quiet second.
    const auto since = fs::last_write_time(fx.state_file());
    // 78 edits, 0.5 s apart, take 39 s. That is well over the 30 s wait, but no pause reaches a
    // second, so the file's time must not change.
    for (int i = 2; i < 80; ++i) {
        fx.edit(i);
        fx.app.advance_clock(500ms);
    }
    EXPECT_EQ(fs::last_write_time(fx.state_file()), since);
    // Together with the last half second of the loop this makes 1.6 s without an edit, and the
    // write holds the latest state, that of edit 79.
    fx.app.advance_clock(1100ms);
    const auto read = project::journal::read_state(fx.journal_folder() / "1.journal");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->document, after_edits(79));
}

TEST(JournalTiming, OneWriteAtATimeAndAnEditDuringItIsWrittenNext) {
    Fixture fx;
    fx.edit(1);
    fx.app.advance_clock(31s);
    ASSERT_TRUE(fx.journaled());
    fx.edit(2);
    fx.update([](Editor& e, EditorContext&) {
        // A write in flight keeps a second one from starting.
        e.active_document()->journal.write_in_flight = true;
    });
    // The second edit is overdue after 31 s, yet the disk must still hold the first one while the
    // flag is set.
    fx.app.advance_clock(31s);
    EXPECT_EQ(project::journal::read_state(fx.journal_folder() / "1.journal")->document,
              after_edits(1));
    fx.update(
        [](Editor& e, EditorContext&) { e.active_document()->journal.write_in_flight = false; });
    // The edit was already due, so one more pass of the tick is enough; the 30 s wait does not
    // start again.
    fx.app.advance_clock(100ms);
    EXPECT_EQ(project::journal::read_state(fx.journal_folder() / "1.journal")->document,
              after_edits(2));
}

TEST(JournalTiming, ASaveAfterTheWriteRemovesTheEntryAndDeclinedChangesAreNotWritten) {
    Fixture fx;
    fx.edit(1);
    fx.app.advance_clock(31s);
    ASSERT_TRUE(fx.journaled());
    fx.update([&](Editor& e, EditorContext& cx) {
        e.start_save(cx, e.active_document()->id, fx.file("take.wav"), nullptr);
    });
    fx.app.run_until_parked();
    EXPECT_FALSE(fx.journaled());
    EXPECT_FALSE(fs::exists(fx.journal_folder() / "1.json"));

    fx.edit(2);
    fx.update([](Editor& e, EditorContext&) {
        auto& doc = *e.active_document();
        // Marks the changes made up to now as declined. They are still unsaved, but neither the
        // tick nor the keeping at quit may write them.
        doc.declined_generation = doc.generation;
    });
    fx.app.advance_clock(60s);
    EXPECT_FALSE(fx.journaled());
    EXPECT_EQ(fx.update([](Editor& e, EditorContext&) { return e.keep_all_for_recovery(); }),
              services::journal::KeepStatus::Nothing);
}

// However the document got back to what its file holds, the journal keeps
// nothing of it: not after the tick's next pass, not at quit.
TEST(JournalEntries, ADocumentBackAtItsSavedStepHasNoEntryWhateverTheRoad) {
    using Move = Editor::HistoryMove;
    struct Case {
        const char* road;
        // Plain function pointers, so the roads capture nothing and work only on the fixture
        // passed to them.
        void (*there)(Fixture&);  // from a journaled edit back to the saved state
    };
    const Case cases[] = {
        {"undo", [](Fixture& fx) { fx.step(Move::Undo); }},
        {"redo",
         [](Fixture& fx) {
             // The save moves the saved step to the edit, so the undo is what makes the document
             // differ from its file. That undone state is journaled after 31 s, and the redo then
             // returns to the saved step.
             fx.save();
             fx.step(Move::Undo);
             fx.app.advance_clock(31s);
             ASSERT_TRUE(fx.has_entry());
             fx.step(Move::Redo);
         }},
        {"save", [](Fixture& fx) { fx.save(); }},
    };
    for (const Case& c : cases) {
        // Each road is tried twice with a new fixture, once with the clean-up left to the tick and
        // once with it left to the quit.
        for (const bool at_quit : {false, true}) {
            Fixture fx;
            fx.edit(1);
            fx.app.advance_clock(31s);
            ASSERT_TRUE(fx.has_entry()) << c.road;
            c.there(fx);
            ASSERT_TRUE(fx.active().history.is_at_saved_step()) << c.road;
            if (at_quit) {
                // The clock does not move on this path, so no tick can remove the entry first.
                // Nothing means that there was no unsaved work to keep.
                EXPECT_EQ(
                    fx.update([](Editor& e, EditorContext&) { return e.keep_all_for_recovery(); }),
                    services::journal::KeepStatus::Nothing)
                    << c.road;
            } else {
                fx.app.advance_clock(100ms);
            }
            EXPECT_FALSE(fx.has_entry()) << c.road << (at_quit ? " at quit" : " by the tick");
            EXPECT_FALSE(fx.active().journal.kept_safe) << c.road;
            // Edited again, it is journaled again.
            fx.edit(2);
            // The removal must not leave the document shut out of the journal: a new edit waits
            // its 30 s and is written again.
            fx.app.advance_clock(31s);
            EXPECT_TRUE(fx.has_entry()) << c.road;
        }
    }
}

TEST(JournalTiming, NoWriteStartsDuringAPointerDrag) {
    Fixture fx;
    fx.edit(1);
    // Any gesture in `drag` counts as a drag under way. The edit is due long before the 60 s are
    // over, so only the drag holds it back, and the first pass after the reset writes it.
    fx.update([](Editor& e, EditorContext&) { e.drag = Gesture{}; });
    fx.app.advance_clock(60s);
    EXPECT_FALSE(fx.journaled());
    fx.update([](Editor& e, EditorContext&) { e.drag.reset(); });
    fx.app.advance_clock(100ms);
    EXPECT_TRUE(fx.journaled());
}

enum class LastMove : std::uint8_t { Edit, UndoAll };

// A child editor with its journal in a session folder of its own: two edits,
// each journaled, with `UndoAll` both undone and 40 s passed, then it waits
// to be killed.
[[noreturn]] void run_child_editor(const fs::path& recovery_root, int ready, LastMove last) {
    services::set_app(services::APP_INFO);
    // Must come before the fixture's journal is replaced below, which dereferences the recovery
    // session begun here.
    services::journal::start_session(recovery_root);
    {
        Fixture fx;
        fx.update([](Editor& e, EditorContext&) {
            // Replaces the fixture's own journal, so that the entries go to the session folder
            // which the parent scans.
            e.services.journal =
                std::make_unique<RecoveryJournal>(*project::journal::recovery_session());
        });
        // 31 s after each edit is enough for its write, so both states reach the disk in turn and
        // the second replaces the first.
        for (int n = 1; n <= 2; ++n) {
            fx.edit(n);
            fx.app.advance_clock(31s);
        }
        if (last == LastMove::UndoAll) {
            fx.step(Editor::HistoryMove::Undo);
            fx.step(Editor::HistoryMove::Undo);
            // Both undos bring the document back to its saved step, and the passing time lets the
            // tick remove the entry before the kill.
            fx.app.advance_clock(40s);
        }
        (void)!write(ready, "k", 1);
        // pause returns after a handled signal, hence the loop. The fixture's scope is never left,
        // so no destructor tidies the folder and it stays as a crash would leave it.
        for (;;) {
            pause();
        }
    }
}

// Runs a child editor up to `last`, checks that its folder is never offered
// while it runs, and kills it.
void run_and_kill_child(const fs::path& root, LastMove last) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_ends[0]);
        run_child_editor(root, pipe_ends[1], last);
    }
    // The parent must give up its copy of the write end. Otherwise the read below would wait
    // forever if the child died early; now it returns 0 and the assertion fails.
    close(pipe_ends[1]);
    char ready = 0;
    ASSERT_EQ(read(pipe_ends[0], &ready, 1), 1);
    close(pipe_ends[0]);
    // While it runs its folder is locked and never offered.
    EXPECT_TRUE(services::journal::scan_sessions(root).empty());
    // SIGKILL cannot be caught, so the child gets no chance to clean up.
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    // Waits until the child is really gone, so that its hold on the folder has ended before the
    // caller scans it again. A failed ASSERT in this helper leaves only the helper, not the
    // calling test.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(JournalRecovery, UndoneEditsAreNotOfferedBackAfterACrash) {
    const base::testing_support::ScratchFolder scratch;
    const fs::path root = scratch.path() / "recovery";
    run_and_kill_child(root, LastMove::UndoAll);
    // The child wrote entries before undoing, so an empty scan shows that they were removed and
    // not merely skipped because of a running owner.
    EXPECT_TRUE(services::journal::scan_sessions(root).empty());
}

TEST(JournalRecovery, AKilledEditorsLastJournaledStateIsFoundAtTheNextStart) {
    const base::testing_support::ScratchFolder scratch;
    const fs::path root = scratch.path() / "recovery";
    run_and_kill_child(root, LastMove::Edit);

    const auto entries = services::journal::scan_sessions(root);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].record.name, "take");
    const auto recovered = project::journal::read_state(entries[0].state);
    ASSERT_TRUE(recovered) << recovered.error().debug_text();
    EXPECT_EQ(recovered->document, after_edits(2));

    // The next start asks, then reopens it unsaved and keeps it under its
    // own journal before the old copy goes.
    testing::FileEditorFixture next;
    // The next editor gets the scanned entries as a real start would, with no files to open beside
    // them.
    next.update([&](Editor& e, EditorContext& cx) {
        e.open_startup_files(cx, {}, Editor::Demo::No, entries);
    });
    ASSERT_EQ(next.prompter->asked.size(), 1u);
    EXPECT_EQ(next.prompter->asked[0].message, "Unsaved work was found");
    EXPECT_EQ(next.prompter->asked[0].detail,
              "Vantro closed before take was saved. Open what was kept?");
    // Answer 0 opens the kept work; the test below uses 1 to throw it away and 2 to decide later.
    next.prompter->answer(0);
    next.app.run_until_parked();
    ASSERT_EQ(next.read().documents.size(), 1u);
    const OpenDocument& reopened = next.read().documents[0];
    EXPECT_EQ(reopened.display_name, "take (recovered)");
    EXPECT_EQ(reopened.history.current_state(), after_edits(2));
    // The recovered document counts as unsaved and has no source format, so it is not taken for
    // the file that it came from.
    EXPECT_TRUE(reopened.has_unsaved_changes());
    EXPECT_EQ(reopened.source_format.kind, SourceFormat::Kind::None);
    // The work now has an entry in the new editor's journal, and only with that in place may the
    // old session folder be gone.
    EXPECT_TRUE(fs::exists(next.journal_folder() / "1.journal" / "state.json"));
    EXPECT_FALSE(fs::exists(entries[0].session));
}

TEST(JournalRecovery, DecideLaterKeepsTheEntriesAndThrowAwayRemovesThem) {
    const base::testing_support::ScratchFolder scratch;
    const fs::path session = scratch.path() / "recovery" / "0123456789abcdef";
    fs::create_directories(session);
    {
        // The inner block ends the use of the opened folder before the scan. The number 4 must be
        // the same in both calls, since it ties the state to its record.
        auto folder = project::journal::open_in(session, 4);
        ASSERT_TRUE(folder);
        ASSERT_TRUE(project::journal::write_state(
            *folder, after_edits(1).to_json(session::package::Manifest{})));
        ASSERT_TRUE(services::journal::write_info_in(session, 4,
                                                     {.name = "A", .original = {}, .saved_at = 1}));
    }
    testing::FileEditorFixture fx;
    // The order matters: deciding later comes first, and the scan on the second turn must still
    // find the entry before it is thrown away.
    for (const std::size_t answer : {std::size_t{2}, std::size_t{1}}) {
        const auto entries = services::journal::scan_sessions(scratch.path() / "recovery");
        ASSERT_EQ(entries.size(), 1u);
        fx.update([&](Editor& e, EditorContext& cx) {
            e.open_startup_files(cx, {}, Editor::Demo::No, entries);
        });
        fx.prompter->answer(answer);
        fx.app.run_until_parked();
        // Neither answer opens a document.
        EXPECT_TRUE(fx.read().documents.empty());
    }
    EXPECT_FALSE(fs::exists(session));
}

}  // namespace
}  // namespace sound_app::editor
