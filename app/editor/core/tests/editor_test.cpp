/*
 * Drives a real editor through its public operations and checks the resulting state together with
 * the lines the faked services wrote to one shared log. A test opens named documents, which also
 * empties the log, then acts inside update and compares documents, active name and log. Questions
 * about unsaved changes are answered in two steps: running the app until it parks lets the
 * question reach the prompter, and running it again after the answer lets the waiting operation go
 * on. Documents are addressed by tab index in some calls and by id in others, and ids start at 1.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/editor/core/guide_state.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/core/tests/fixtures.hpp"

namespace sound_app::editor {
namespace {

using namespace std::chrono_literals;
using testing::EditorFixture;
using testing::file_with_markers;
using testing::Log;
using testing::steady_audio;

// These are positions in the prompt's list of answers, which
// RequestCloseAnsweredCancelOrDismissedKeepsTheDocument pins as Save, Don’t save, Cancel. A new
// order of the buttons has to change both places.
constexpr std::size_t SAVE = 0;
constexpr std::size_t DONT_SAVE = 1;
constexpr std::size_t CANCEL = 2;

// The document starts without markers, so the edit that open() commits, with its one marker, gives
// it different content.
OpenDocument document_named(std::string name) {
    return OpenDocument(file_with_markers(steady_audio(1, 480), {}), std::nullopt, std::move(name),
                        OpenDocument::standard_size_of());
}

struct Fixture : EditorFixture {
    // Adds documents with these names, each with one unsaved edit when
    // `unsaved`; the last one added is active.
    void open(const std::vector<std::string>& names, bool unsaved) {
        update([&](Editor& editor, EditorContext& cx) {
            for (const auto& name : names) {
                editor.push_document(cx, document_named(name), OpenDocument::NO_TASK);
                if (unsaved) {
                    // Pushing activates the new document, so the active one here is the one just
                    // added.
                    auto& doc = *editor.active_document();
                    // A failed ASSERT only leaves this lambda, not the test that called open().
                    ASSERT_TRUE(doc.commit("Marker", file_with_markers(steady_audio(1, 480), {7}),
                                           {}, app.now()));
                }
            }
        });
        // Pushing can log lines of its own. Clearing the shared log in place, not replacing it,
        // keeps the fakes and the test on the same one, so a test can compare the whole log with
        // what it did itself.
        log->clear();
    }

    // Gives the names in tab order, so comparing the list checks the order as well.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& doc : read().documents) {
            result.push_back(doc.display_name);
        }
        return result;
    }

    // The words "start screen" stand for no active document, so tests can compare one string in
    // both situations.
    std::string active_name() const {
        const auto* doc = read().active_document();
        return doc == nullptr ? "start screen" : doc->display_name;
    }
};

// The window that draws the start screen gives it the focus at its start;
// the editor asks nothing of its services then.
TEST(Editor, CreatingItShowsNoDocumentAndTicksEvery40msUntilItIsGone) {
    Fixture fx;
    EXPECT_FALSE(fx.read().active);
    EXPECT_EQ(fx.created, Log{});
    // At one tick per 40 ms, 200 ms make 5 ticks.
    fx.app.advance_clock(200ms);
    EXPECT_EQ(fx.ticks, 5);
    // Dropping the fixture's handle ends the editor. The count then stays at 5 and no timer is
    // left waiting, so the tick does not outlive it.
    fx.editor.reset();
    fx.app.advance_clock(200ms);
    EXPECT_EQ(fx.ticks, 5);
    EXPECT_EQ(fx.app.next_timer_deadline(), std::nullopt);
}

TEST(Editor, ChangeFeedsRebuildTheMenuBarOrFollowTheAppearance) {
    Fixture fx;
    fx.feeds->preferences(fx.app);
    fx.feeds->appearance(fx.app);
    fx.feeds->ai_session(fx.app);
    // The lines follow the order of the three calls: preferences and the AI session both rebuild
    // the menu bar, and appearance alone takes the other path.
    EXPECT_EQ(*fx.log, (Log{"menu bar", "appearance", "menu bar"}));
    fx.editor.reset();
    EXPECT_FALSE(fx.feeds->preferences);  // the subscriptions ended with the editor
}

TEST(Editor, PushingStopsFirstGivesTheNextIdAndActivates) {
    Fixture fx;
    fx.update([](Editor& editor, EditorContext&) {
        // Sets the state as if a take were running, without a real recorder. The first push has to
        // clear it.
        editor.recording.running = true;
        editor.player.present = true;
    });
    fx.open({"a", "b"}, false);
    EXPECT_FALSE(fx.read().recording.running);
    EXPECT_EQ(fx.active_name(), "b");
    // Ids count up from 1 and are separate from tab indexes: after two pushes they are 1 and 2,
    // and 3 is the next to be given.
    EXPECT_EQ(fx.read().documents[0].id, 1u);
    EXPECT_EQ(fx.read().documents[1].id, 2u);
    EXPECT_EQ(fx.read().next_document_id, 3u);
}

TEST(Editor, PushingAnUnsavedDocumentWritesItIntoTheJournalAtOnce) {
    Fixture fx;
    fx.update([&](Editor& editor, EditorContext& cx) {
        OpenDocument recovered = document_named("a (recovered)");
        // With no saved state left in its history the document counts as unsaved although nothing
        // was edited, which is how this test stands in for a recovered one.
        recovered.history.forget_saved();
        editor.push_document(cx, std::move(recovered), OpenDocument::NO_TASK);
    });
    // The number is the document's id, logged when the editor opens a journal entry for it.
    EXPECT_EQ(fx.log->back(), "journal 1");
}

TEST(Editor, ActivatingStopsThePlayerAndStepsItByHandWithoutADevice) {
    Fixture fx;
    fx.open({"a", "b"}, false);
    fx.update([](Editor& editor, EditorContext& cx) {
        // The player must be marked present, or there would be nothing to stop and the log would
        // stay empty.
        editor.player.present = true;
        editor.player.preview = true;
        editor.recording.running = true;
        // "b" is active after open(), so index 0 is a real change of document.
        editor.activate_document(cx, 0);
    });
    // The take is finished before the stop is sent. The pump comes last because the faked playback
    // reports no device, so nothing else would make the player handle the stop.
    EXPECT_EQ(*fx.log, (Log{"finish take", "stop", "pump"}));
    EXPECT_EQ(fx.active_name(), "a");
    EXPECT_FALSE(fx.read().player.preview);
    EXPECT_TRUE(fx.read().panels.focus_pending);
}

TEST(Editor, ActivatingTheActiveOrAMissingDocumentDoesNothing) {
    Fixture fx;
    fx.open({"a"}, false);
    fx.update([](Editor& editor, EditorContext& cx) {
        // With a player present, an activation that went ahead would log a stop, so the empty log
        // proves that both calls returned early.
        editor.player.present = true;
        editor.activate_document(cx, 0);
        editor.activate_document(cx, 5);
    });
    EXPECT_TRUE(fx.log->empty());
}

// Both `active` and `close` are tab indexes into `open`; `left` is the expected tab order
// afterwards.
struct CloseCase {
    const char* name = "";
    std::vector<std::string> open;
    std::size_t active = 0;
    std::size_t close = 0;
    std::vector<std::string> left;
    std::string active_after;
};

// The active document is kept as an index, so a close has to correct it. With a, b, c and c active
// at 2, closing 0 must move the index to 1 to stay on c. Closing b while it is active at 1 leaves
// the index at 1, where c now stands. Only when the last tab was the active one does the index
// step back.
const CloseCase CLOSE_CASES[] = {
    {"closing_the_active_last_tab_activates_the_one_before",
     {"a", "b", "c"},
     2,
     2,
     {"a", "b"},
     "b"},
    {"closing_the_active_tab_activates_the_next", {"a", "b", "c"}, 1, 1, {"a", "c"}, "c"},
    {"closing_a_tab_before_the_active_keeps_it_active", {"a", "b", "c"}, 2, 0, {"b", "c"}, "c"},
    {"closing_a_tab_after_the_active_keeps_it_active", {"a", "b", "c"}, 0, 2, {"a", "b"}, "a"},
    {"closing_out_of_range_does_nothing", {"a", "b"}, 1, 2, {"a", "b"}, "b"},
    {"closing_the_only_document_shows_the_start_screen", {"a"}, 0, 0, {}, "start screen"},
};

class CloseTab : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseTab, LeavesTheExpectedTabsAndActiveDocument) {
    const CloseCase& c = GetParam();
    Fixture fx;
    fx.open(c.open, false);
    fx.update([&](Editor& editor, EditorContext& cx) {
        // Opening leaves the last document active, so the wanted one is activated first. Where it
        // is already active this call does nothing.
        editor.activate_document(cx, c.active);
        editor.close_document(cx, c.close);
    });
    EXPECT_EQ(fx.names(), c.left);
    EXPECT_EQ(fx.active_name(), c.active_after);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CloseTab, ::testing::ValuesIn(CLOSE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Editor, ClosingTabsOneByOneEndsOnTheStartScreenAndDiscardsEachJournalEntry) {
    Fixture fx;
    fx.open({"a", "b", "c"}, false);
    std::vector<std::string> actives;
    for (int i = 0; i < 3; ++i) {
        // Reading the active index afresh in each round is valid because a document is still
        // active before each of the three closes.
        fx.update(
            [](Editor& editor, EditorContext& cx) { editor.close_document(cx, *editor.active); });
        actives.push_back(fx.active_name());
    }
    EXPECT_EQ(actives, (std::vector<std::string>{"b", "a", "start screen"}));
    // Counts only the discard lines, so other services may log between them without breaking the
    // test.
    EXPECT_EQ(std::ranges::count_if(*fx.log,
                                    [](const auto& line) { return line.starts_with("discard"); }),
              3);
    EXPECT_EQ(fx.log->back(), "start screen shown");
}

TEST(Editor, RequestCloseWithoutChangesClosesWithoutAsking) {
    Fixture fx;
    fx.open({"a"}, false);
    // No run of the app follows: without unsaved changes the document is gone by the time update
    // returns.
    fx.update([](Editor& editor, EditorContext& cx) { editor.request_close_document(cx, 0); });
    EXPECT_TRUE(fx.prompter->asked.empty());
    EXPECT_TRUE(fx.names().empty());
}

TEST(Editor, RequestCloseAnsweredCancelOrDismissedKeepsTheDocument) {
    // The empty optional stands for a question dismissed without a choice, which must act like
    // Cancel.
    for (const std::optional<std::size_t> answer :
         {std::optional<std::size_t>(CANCEL), std::optional<std::size_t>()}) {
        Fixture fx;
        fx.open({"a"}, true);
        // Taken before the question, so that the last check shows that asking and cancelling
        // changed nothing in the document.
        const auto generation = fx.read().documents[0].generation;
        fx.update([](Editor& editor, EditorContext& cx) { editor.request_close_document(cx, 0); });
        // The question is put by a task, so the app has to run before there is one to look at or
        // answer.
        fx.app.run_until_parked();
        ASSERT_EQ(fx.prompter->asked.size(), 1u);
        EXPECT_EQ(fx.prompter->asked[0].message, "Save the changes to “a”?");
        EXPECT_EQ(fx.prompter->asked[0].answers,
                  (std::vector<std::string>{"Save", "Don’t save", "Cancel"}));
        fx.prompter->answer(answer);
        fx.app.run_until_parked();
        EXPECT_EQ(fx.names(), (std::vector<std::string>{"a"}));
        EXPECT_TRUE(fx.read().documents[0].has_unsaved_changes());
        EXPECT_EQ(fx.read().documents[0].generation, generation);
    }
}

TEST(Editor, RequestCloseAnsweredSaveClosesOnlyAfterASuccessfulSave) {
    Fixture fx;
    fx.open({"a", "b"}, true);
    // A failing save never calls its continuation. The close waits in that continuation, so "a"
    // must stay open.
    fx.saver->fails = true;
    fx.update([](Editor& editor, EditorContext& cx) { editor.request_close_document(cx, 0); });
    fx.app.run_until_parked();
    fx.prompter->answer(SAVE);
    fx.app.run_until_parked();
    EXPECT_EQ(fx.names(), (std::vector<std::string>{"a", "b"}));
    fx.saver->fails = false;
    // The failed attempt must not count as an answer: the second request asks again, and this time
    // the save leads on to the close.
    fx.update([](Editor& editor, EditorContext& cx) { editor.request_close_document(cx, 0); });
    fx.app.run_until_parked();
    fx.prompter->answer(SAVE);
    fx.app.run_until_parked();
    EXPECT_EQ(fx.names(), (std::vector<std::string>{"b"}));
}

TEST(Editor, DontSaveClosesAndCountsAsSavedUntilTheNextEdit) {
    Fixture fx;
    fx.open({"a"}, true);
    fx.update([](Editor& editor, EditorContext& cx) {
        // The empty continuation keeps the document open after the answer, so the effect of
        // declining can be seen on its own.
        editor.prompt_save_changes(cx, editor.documents[0].id, [](Editor&, EditorContext&) {});
    });
    fx.app.run_until_parked();
    fx.prompter->answer(DONT_SAVE);
    fx.app.run_until_parked();
    EXPECT_EQ(fx.log->back(), "discard 1");
    // The edit is still in the document; declining only stops it from counting as unsaved.
    EXPECT_FALSE(fx.read().documents[0].has_unsaved_changes());
    fx.update([&](Editor& editor, EditorContext&) {
        // A different marker makes this a new edit, which the earlier refusal does not cover.
        ASSERT_TRUE(editor.documents[0].commit(
            "Marker", file_with_markers(steady_audio(1, 480), {9}), {}, fx.app.now()));
    });
    EXPECT_TRUE(fx.read().documents[0].has_unsaved_changes());
}

TEST(Editor, AQuestionWhoseDocumentClosedMeanwhileDropsItsContinuation) {
    Fixture fx;
    fx.open({"a", "b"}, true);
    bool ran = false;
    fx.update([&](Editor& editor, EditorContext& cx) {
        // The 1 is the id of "a", while the 0 in the next call is its tab index; both mean the
        // same document.
        editor.prompt_save_changes(cx, 1, [&](Editor&, EditorContext&) { ran = true; });
        editor.close_document(cx, 0);
    });
    fx.app.run_until_parked();
    // The answer arrives for a document that no longer exists. Running the continuation now could
    // act on something the question was never about.
    fx.prompter->answer(DONT_SAVE);
    fx.app.run_until_parked();
    EXPECT_FALSE(ran);
}

// Three unsaved documents and one saved one: the window's close asks about
// each unsaved one in tab order, showing it first.
struct ConfirmFixture : Fixture {
    // The ids become 1 for a, 2 for clean, 3 for b and 4 for c, which is what the numbers in the
    // expected logs refer to. The calls are separate because open() applies `unsaved` to all its
    // names.
    ConfirmFixture() {
        open({"a"}, true);
        open({"clean"}, false);
        open({"b", "c"}, true);
    }
    // False means the window must stay open for now, true that it may close at once.
    bool request_close() {
        return update(
            [](Editor& editor, EditorContext& cx) { return editor.on_window_should_close(cx); });
    }
    // Answers the open question and gives the document shown next.
    std::string answer(std::optional<std::size_t> choice) {
        prompter->answer(choice);
        // Running the app carries the chain on to the next question, which activates its document
        // first; that is why the active name tells which one is being asked about.
        app.run_until_parked();
        return active_name();
    }
};

TEST(ConfirmUnsaved, AsksEachUnsavedDocumentInTabOrderThenClosesTheWindow) {
    ConfirmFixture fx;
    // The close is refused at first. Once all questions are answered the editor closes the window
    // itself through the shell, seen as the last line of the log.
    EXPECT_FALSE(fx.request_close());
    fx.app.run_until_parked();
    EXPECT_EQ(fx.active_name(), "a");
    EXPECT_EQ(fx.answer(DONT_SAVE), "b");
    EXPECT_EQ(fx.answer(SAVE), "c");
    // No question follows the last answer, so "c" simply stays active.
    EXPECT_EQ(fx.answer(DONT_SAVE), "c");
    // The whole log is compared: id 2, the saved document, never appears, and each answer takes
    // effect before the next question is asked.
    EXPECT_EQ(*fx.log,
              (Log{"ask Save the changes to “a”?", "discard 1", "ask Save the changes to “b”?",
                   "save 3", "ask Save the changes to “c”?", "discard 4", "close window"}));
}

TEST(ConfirmUnsaved, CancelOnTheSecondStopsEverything) {
    ConfirmFixture fx;
    EXPECT_FALSE(fx.request_close());
    fx.app.run_until_parked();
    EXPECT_EQ(fx.answer(DONT_SAVE), "b");
    // "a" was already declined by then, but it stays open like the others, because declining does
    // not close a document here.
    EXPECT_EQ(fx.answer(CANCEL), "b");
    EXPECT_EQ(fx.prompter->asked.size(), 2u);
    // No question for "c" may be waiting after the cancel.
    EXPECT_TRUE(fx.prompter->pending.empty());
    EXPECT_EQ(std::ranges::count(*fx.log, std::string("close window")), 0);
    EXPECT_EQ(fx.names(), (std::vector<std::string>{"a", "clean", "b", "c"}));
}

TEST(ConfirmUnsaved, ExcludedAndDeclinedDocumentsAreNotAskedAgain) {
    ConfirmFixture fx;
    fx.update([](Editor& editor, EditorContext& cx) {
        // Marks "a" as declined at its present generation, as an earlier Don’t save would. The 3
        // below excludes "b" by id and "clean" has no changes, so only "c", id 4, is left to ask
        // about.
        editor.documents[0].declined_generation = editor.documents[0].generation;
        editor.confirm_unsaved_then(
            cx, {3}, [](Editor& e, EditorContext&) { e.services.shell->close_window(); });
    });
    fx.app.run_until_parked();
    EXPECT_EQ(fx.answer(DONT_SAVE), "c");
    EXPECT_EQ(*fx.log, (Log{"ask Save the changes to “c”?", "discard 4", "close window"}));
}

TEST(ConfirmUnsaved, AWindowWithoutUnsavedChangesClosesAtOnce) {
    Fixture fx;
    fx.open({"a", "b"}, false);
    // Returning true lets the window close by itself, so no continuation or question is needed.
    EXPECT_TRUE(fx.update(
        [](Editor& editor, EditorContext& cx) { return editor.on_window_should_close(cx); }));
    EXPECT_TRUE(fx.prompter->asked.empty());
}

TEST(Editor, ShowingTheStartScreenKeepsTheDocumentsAndEndsTheGuide) {
    Fixture fx;
    fx.open({"a"}, false);
    // The running guide is kept in a global of the app, not in the editor, so the check below
    // reads it from there.
    fx.app.set_global(guides::GuideState{
        .active = guides::ActiveGuide{.id = std::make_shared<const std::string>("sound-cut"),
                                      .performed = {"open"}}});
    fx.update([](Editor& editor, EditorContext& cx) {
        // A gesture in progress belongs to the document that is about to be hidden, so it has to
        // end with the switch.
        editor.drag = Gesture{};
        editor.show_start_screen(cx);
    });
    EXPECT_EQ(fx.names(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(fx.active_name(), "start screen");
    EXPECT_FALSE(fx.read().drag);
    EXPECT_FALSE(fx.app.global<guides::GuideState>().active);
    EXPECT_EQ(fx.log->back(), "start screen shown");
}

TEST(Editor, UndoAndRedoActOnTheActiveDocumentUnlessADragRuns) {
    Fixture fx;
    fx.open({"a"}, true);
    // Reads the position in the history afresh at each call: 0 is the document as opened, 1 the
    // edit made by open().
    const auto at = [&] { return fx.read().documents[0].history.current(); };
    fx.update([](Editor& editor, EditorContext& cx) {
        // An undo during a drag would change the document under the gesture, so it is ignored and
        // the position stays at 1.
        editor.drag = Gesture{};
        editor.step_history(cx, Editor::HistoryMove::Undo);
    });
    EXPECT_EQ(at(), 1u);
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.drag.reset();
        editor.step_history(cx, Editor::HistoryMove::Undo);
    });
    EXPECT_EQ(at(), 0u);
    EXPECT_EQ(fx.log->back(), "graph");  // the refresh after the edit ran
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.step_history(cx, Editor::HistoryMove::Redo);
        // The first redo returns to 1; the second finds nothing to redo and must leave the
        // position alone.
        editor.step_history(cx, Editor::HistoryMove::Redo);
    });
    EXPECT_EQ(at(), 1u);
}

TEST(Editor, TheGlobalFindsTheEditorWhileItExists) {
    Fixture fx;
    EXPECT_FALSE(EditorGlobal::get(fx.app));
    // The global holds a weak handle, so it does not keep the editor alive, and the lookup gives
    // nothing both before it is set and after the editor is gone.
    fx.app.set_global(EditorGlobal{fx.editor->downgrade()});
    EXPECT_EQ(EditorGlobal::get(fx.app), fx.editor);
    fx.editor.reset();
    EXPECT_FALSE(EditorGlobal::get(fx.app));
}

}  // namespace
}  // namespace sound_app::editor
