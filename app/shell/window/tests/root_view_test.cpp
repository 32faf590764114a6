// The root view's rules (save state, Undo and Redo, the AI Connect chip)
// and the window it draws over the editor, with and without a document.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/preferences/persisted.hpp"
#include "app/shell/window/action_listeners.hpp"
#include "app/shell/window/speech_models.hpp"
#include "app/shell/window/tests/window_fixture.hpp"
#include "app/shell/window/window_listeners.hpp"
#include "app/shell/window/window_texts.hpp"
#include "app/speech/manager.hpp"
#include "framework/pack/root.hpp"

namespace shell::window {
namespace {

using testing::WindowFixture;

// Each row sets a mix of document facts and expects the one state that outranks the rest. The
// first row turns all four on and still expects Working; the third has kept_safe set but expects
// Saved, because the journal flag counts only once the document is edited.
TEST(SaveState, FirstMatchWins) {
    struct Case {
        const char* name;
        bool busy;
        bool has_path;
        bool edited;
        bool kept_safe;
        SaveState want;
        const char* text;
    };
    // An edit also outranks a missing path: the last row is edited and has no path, and expects
    // Edited rather than NotSavedYet.
    const Case cases[] = {
        {"busy wins over everything", true, true, true, true, SaveState::Working, "Working…"},
        {"saved, never written", false, false, false, false, SaveState::NotSavedYet,
         "Not saved yet"},
        {"saved", false, true, false, true, SaveState::Saved, "Saved"},
        {"edited and journaled", false, true, true, true, SaveState::KeptSafe, "Kept safe"},
        {"edited", false, false, true, false, SaveState::Edited, "Edited"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps an edit or a busy label of one row out of the next.
        WindowFixture w;
        // The optional is spelled out because a string literal and nullopt have no common type for
        // the conditional.
        w.open_document(c.has_path ? std::optional<std::filesystem::path>("/music/a.wav")
                                   : std::nullopt);
        if (c.edited) {
            w.edit("Cut");
        }
        // The flags are written after the edit, so save_state reads the row's values whatever the
        // edit itself did to the journal.
        w.fx.update([&](sound_app::editor::Editor& e, auto&) {
            auto* document = e.active_document();
            document->journal.kept_safe = c.kept_safe;
            if (c.busy) {
                document->jobs.busy_label = "Normalize";
            }
        });
        EXPECT_EQ(save_state(w.document()), c.want);
        // The text is looked up from the wanted state, not the returned one, so a wrong state and
        // a wrong text fail separately.
        EXPECT_EQ(save_state_text(c.want), c.text);
    }
}

// The second value of a HistoryButton is true when the button is disabled. An enabled button names
// the step it would act on, and a disabled one keeps the bare word.
TEST(HistoryButtons, TooltipsAndDisabledStatesFollowTheSteps) {
    WindowFixture w;
    w.open_document();
    EXPECT_EQ(undo_button(w.document().history), (HistoryButton{"Undo", true}));
    EXPECT_EQ(redo_button(w.document().history), (HistoryButton{"Redo", true}));
    w.edit("Cut");
    EXPECT_EQ(undo_button(w.document().history), (HistoryButton{"Undo Cut", false}));
    EXPECT_EQ(redo_button(w.document().history), (HistoryButton{"Redo", true}));
    // One undo moves the step's name across: "Undo Cut" falls back to a disabled "Undo", and
    // "Redo" becomes an enabled "Redo Cut".
    w.fx.update([](sound_app::editor::Editor& e, sound_app::editor::EditorContext& cx) {
        e.step_history(cx, sound_app::editor::Editor::HistoryMove::Undo);
    });
    EXPECT_EQ(undo_button(w.document().history), (HistoryButton{"Undo", true}));
    EXPECT_EQ(redo_button(w.document().history), (HistoryButton{"Redo Cut", false}));
}

// A session that is off gives no chip, even with a name in its list. While someone works the dot
// is Primary, named or not; otherwise it is Success with a name and Muted without one.
TEST(AiChip, LabelAndDotFromTheSession) {
    struct Case {
        const char* name;
        std::optional<AiConnectStatus> status;
        std::optional<AiChip> want;
    };
    // Only the first name reaches the label: Claude and Codex together give "Claude is working". A
    // connected one without a name falls back to the general "AI Connect on".
    const Case cases[] = {
        {"no session", std::nullopt, std::nullopt},
        {"off", AiConnectStatus{false, {"Claude"}, false}, std::nullopt},
        {"on, nobody named", AiConnectStatus{true, {}, false},
         AiChip{"AI Connect on", ChipDot::Muted}},
        {"on, an unnamed one working", AiConnectStatus{true, {""}, true},
         AiChip{"AI Connect on", ChipDot::Primary}},
        {"the same name twice", AiConnectStatus{true, {"Claude", "Claude"}, false},
         AiChip{"Claude connected", ChipDot::Success}},
        {"first name only, working", AiConnectStatus{true, {"Claude", "Codex"}, true},
         AiChip{"Claude is working", ChipDot::Primary}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null pointer stands for no session, which is a different input from a session that is
        // off, though both expect no chip.
        EXPECT_EQ(ai_chip(c.status ? &*c.status : nullptr), c.want);
    }
}

// English is the reference for the comparison, so the loop starts at 1. An empty fault list means
// the language passes, and a failure prints the language's index.
TEST(WindowTexts, EveryLanguageKeepsThePlaceholders) {
    const auto english = window_texts(i18n::Language::English);
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto other = window_texts(static_cast<i18n::Language>(l));
        EXPECT_EQ(ui::texts::placeholder_faults("window", english, other),
                  std::vector<std::string>{})
            << l;
    }
}

TEST(RootView, WithoutADocumentOnlyTheTrailingItemsAndTheAppsName) {
    WindowFixture w;
    auto window = w.open();
    window.draw();
    for (const char* absent : {"home", "undo", "redo", "workspace", "export", "area"}) {
        EXPECT_FALSE(window.try_find({absent})) << absent;
    }
    EXPECT_TRUE(window.try_find({"mode-switch"}));
    EXPECT_TRUE(window.try_find({"help"}));
    EXPECT_TRUE(window.try_find({"start"}));
    // The surface keeps a list of titles; the last entry is the current one, however often the
    // title was set before.
    EXPECT_EQ(window.surface().titles.back(), "Vantro");
}

// The window is drawn once without a document first, so the test sees the items arrive in a
// running window and then leave again at the close.
TEST(RootView, ADocumentBringsItsItemsTitleAndFocus) {
    WindowFixture w;
    auto window = w.open();
    window.draw();
    w.open_document();
    window.draw();
    for (const char* present : {"home", "undo", "redo", "workspace", "export", "save-state"}) {
        EXPECT_TRUE(window.try_find({present})) << present;
    }
    // The wording is the last child of the save state item; what comes before it is not checked
    // here.
    EXPECT_EQ(window.find({"save-state"}).children().back().text(), "Saved");
    EXPECT_EQ(window.surface().titles.back(), "a");
    // The sound area has the focus, so its own bindings work at once.
    window.draw();
    EXPECT_TRUE(window.find({"area"}).focused());
    window.key("ctrl-a");
    window.key("delete");
    // The two steps are the opened state at index 0 and the deletion. Selecting everything adds no
    // step, and the undo below brings the current index back to 0.
    EXPECT_EQ(w.document().history.steps().size(), 2u);
    EXPECT_EQ(window.find({"save-state"}).children().back().text(), "Edited");
    window.key("ctrl-z");
    EXPECT_EQ(w.document().history.current(), 0u);

    w.fx.update([](sound_app::editor::Editor& e, sound_app::editor::EditorContext& cx) {
        e.close_document(cx, 0);
    });
    window.draw();
    EXPECT_FALSE(window.try_find({"home"}));
    EXPECT_EQ(window.surface().titles.back(), "Vantro");
}

// The window's start screen has the focus from its first frame, takes it
// back when the last document closes, and again from Ctrl+Shift+H once the
// focus moved on inside it.
TEST(RootView, TheStartScreenTakesTheFocusAtTheStartAfterTheLastCloseAndFromItsKey) {
    WindowFixture w(testing::Shown::AllChildViews);
    auto window = w.open();
    window.draw();
    EXPECT_TRUE(window.find({"start-screen"}).focused());
    w.open_document();
    window.draw();
    // The area is drawn for the first time by the draw before this one, and its focus is looked at
    // only after this second draw.
    window.draw();
    EXPECT_TRUE(window.find({"area"}).focused());
    w.fx.update([](sound_app::editor::Editor& e, sound_app::editor::EditorContext& cx) {
        e.close_document(cx, 0);
    });
    window.draw();
    EXPECT_TRUE(window.find({"start-screen"}).focused());
    window.key("tab");
    // This has to hold before the shortcut is pressed: if Tab had left the focus in place, the
    // last check would pass without the shortcut doing anything.
    ASSERT_FALSE(window.find({"start-screen"}).focused());
    window.key("ctrl-shift-h");
    EXPECT_TRUE(window.find({"start-screen"}).focused());
}

// A sheet opened before the window drew the new document (a command right
// after the open) keeps the focus, so Escape closes it.
TEST(RootView, ASheetOpenedBeforeTheNewDocumentIsDrawnKeepsTheFocus) {
    WindowFixture w;
    auto window = w.open();
    window.draw();
    // There is no draw between this and the sheet, so the first frame that contains the document
    // already has the sheet above it. Drawing here would test a different order.
    w.open_document();
    (void)fw::AnyWindowHandle(window.id()).update(w.fx.app, [](fw::Window& win, fw::App& app) {
        fw::pack::open_sheet_element(
            win, app, [](fw::Window&, fw::App&) { return fw::into_any_element(fw::div()); }, 400);
    });
    window.draw();
    // The sheet must have survived the draw, or the check after Escape would pass with nothing to
    // close.
    ASSERT_TRUE(fw::pack::has_open_modal(window.window(), w.fx.app));
    window.key("escape");
    window.draw();
    EXPECT_FALSE(fw::pack::has_open_modal(window.window(), w.fx.app));
}

TEST(RootView, HelpShowsAndHidesItsColumn) {
    WindowFixture w;
    auto window = w.open();
    window.draw();
    window.click(window.find({"help"}).point(0.5f, 0.5f));
    ASSERT_TRUE(window.try_find({"help-column"}));
    EXPECT_FLOAT_EQ(window.find({"help-column"}).bounds().size.width, HELP_COLUMN_WIDTH);
    // The button is looked up again, so the click lands where it is drawn now that the column is
    // open.
    window.click(window.find({"help"}).point(0.5f, 0.5f));
    EXPECT_FALSE(window.try_find({"help-column"}));
}

// A set drops repeated types, so equal sizes mean no action is listed twice. The count is fixed,
// so adding or removing an action type means changing it here as well.
TEST(ActionListeners, EachActionHasOneRowOfTheRegistry) {
    WindowFixture w;
    const auto types = editor_action_types();
    EXPECT_EQ(std::set(types.begin(), types.end()).size(), types.size());
    EXPECT_EQ(types.size(), 59u);
}

TEST(ActionListeners, AnActionAfterTheEditorIsGoneDoesNothing) {
    WindowFixture w;
    w.open_document();
    const auto weak = w.fx.editor->downgrade();
    // This window holds a bare element with just the registered actions, so the listeners reach
    // the editor through the weak handle and not through the main view.
    auto window = w.harness.open({400, 300}, [weak](fw::Window&, fw::App&) {
        return register_actions(fw::div().id("root").size_full(), weak);
    });
    window.draw();
    // The view and the editor handle are both dropped and the app runs until idle before the log
    // is cleared, so anything logged during the release is not blamed on the actions.
    w.view.reset();
    w.fx.editor.reset();
    w.fx.app.run_until_parked();
    w.fx.log->clear();
    window.dispatch(sound::Undo{});
    window.dispatch(sound::Delete{});
    EXPECT_TRUE(w.fx.log->empty());
    // Proves the editor was really gone; with a live editor, the empty log would say nothing about
    // this case.
    EXPECT_FALSE(weak.upgrade(w.fx.app));
}

// Copies the shell part out of the stored preferences. The test calls it after the first choice,
// when the global has been set.
settings::Appearance stored_appearance(fw::App& app) {
    ::settings::ShellPreferences shell;
    app.global<::settings::PreferencesGlobal>().value->copy_to(shell);
    return shell.appearance;
}

TEST(WindowListeners, AppearanceGoesThroughThePreferences) {
    WindowFixture w;
    // Before any preferences were loaded, the defaults are the start.
    set_appearance_choice(2, w.fx.app);
    // Kept to compare with at the end: choice 2 stored Dark, and neither choosing 2 again nor
    // asking for 7 may replace the stored value.
    const auto first = w.fx.app.global<::settings::PreferencesGlobal>().value;
    EXPECT_EQ(stored_appearance(w.fx.app), settings::Appearance::Dark);
    // The same choice again changes nothing; an unknown one is refused.
    set_appearance_choice(2, w.fx.app);
    set_appearance_choice(7, w.fx.app);
    EXPECT_EQ(w.fx.app.global<::settings::PreferencesGlobal>().value, first);
}

TEST(WindowListeners, DroppedFilesReachTheEditorWithoutADocument) {
    WindowFixture w;
    // The log is read only once the app is idle, and the check asks for some message, not for a
    // certain wording.
    open_dropped(w.fx.editor->downgrade(), {"/music/missing.wav"}, {}, w.fx.app);
    w.fx.app.run_until_parked();
    // The editor tried to open it and told why it could not.
    EXPECT_FALSE(w.fx.log->empty());
}

TEST(SpeechModels, TheThreeIdsAreOfferedOnceInOrder) {
    WindowFixture w;
    // One id is already there, so the first call may add two and the second none. Appending
    // blindly would leave seven entries.
    ml::models::Models::global(w.fx.app).offered = {"speech-small"};
    offer_speech_models(w.fx.app);
    offer_speech_models(w.fx.app);
    EXPECT_EQ(ml::models::Models::global(w.fx.app).offered,
              (std::vector<std::string>{"speech-small", "speech-base", "speech-best"}));
}

}  // namespace
}  // namespace shell::window
