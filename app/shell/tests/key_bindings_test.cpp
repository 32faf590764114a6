/*
 * Checks the program's shortcut tables at two levels. The KeyBindings tests look keystrokes up in
 * the tables or in a KeyMap built from them, with context stacks written by hand. The
 * FocusedWindow tests send keys to a harness window instead, where the focused element decides the
 * contexts. There, listeners append the names of the actions they hear to a shared list, and
 * take() returns and empties it, so an expectation covers only the keys sent since the last
 * take(). Only actions registered in SetUp with listen() leave a trace.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/actions/actions.hpp"
#include "app/actions/key_bindings.hpp"
#include "app/ui/testing/view_harness.hpp"
#include "framework/core/keystroke.hpp"
#include "framework/pack/menu.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/text_input.hpp"

namespace shell {
namespace {

fw::Keystroke typed(std::string_view text) {
    auto parsed = fw::Keystroke::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    fw::Keystroke k = *parsed;
    // A key named by one character also gets the text it would type: "shift-p" gives "P", "="
    // gives "=". Longer names such as "space" or "delete" get none here, and Shift changes only
    // the letters a to z.
    if (k.key.size() == 1) {
        k.key_char = k.mods.shift && k.key[0] >= 'a' && k.key[0] <= 'z'
                         ? std::string(1, static_cast<char>(k.key[0] - 'a' + 'A'))
                         : k.key;
    }
    return k;
}

// Names go from the outermost context to the innermost, the same nesting the elements have in
// FocusedWindow::open. An empty list stands for a focus outside both contexts.
std::vector<fw::KeyContext> stack_of(std::initializer_list<std::string_view> names) {
    std::vector<fw::KeyContext> stack;
    for (const std::string_view name : names) {
        stack.emplace_back(std::string(name));
    }
    return stack;
}

// Binds the shell's table first, then the editor's, in the same order as FocusedWindow::SetUp.
fw::KeyMap program_map() {
    fw::KeyMap map;
    map.bind(shell_bindings());
    map.bind(editor_bindings());
    return map;
}

// An empty string means that no binding matches, which lets the expectation tables write "" for a
// dead key.
std::string action_at(const fw::KeyMap& map, std::string_view keys,
                      const std::vector<fw::KeyContext>& stack) {
    const fw::KeyBinding* binding = map.match(typed(keys), stack);
    return binding == nullptr ? "" : std::string(binding->action->name());
}

TEST(KeyBindings, TablesHoldTheProgramsBindingsInOrder) {
    const auto shell = shell_bindings();
    const auto editor = editor_bindings();
    // The counts are asserted, not just expected, because the fixed indices below would be out of
    // range in a shorter table.
    ASSERT_EQ(shell.size(), 3u);
    ASSERT_EQ(editor.size(), 42u);
    EXPECT_EQ(shell[0].keystroke.text(), "ctrl-,");
    EXPECT_EQ(shell[2].action->name(), "shell::Quit");
    for (const fw::KeyBinding& b : shell) {
        // Without a context a binding applies wherever the focus is, even with an empty stack.
        EXPECT_EQ(b.context, nullptr);
    }
    EXPECT_EQ(editor.front().keystroke.text(), "ctrl-n");
    EXPECT_EQ(editor.back().keystroke.text(), "ctrl-y");
    EXPECT_EQ(editor.back().action->name(), "sound::Redo");
    int in_editor = 0;
    int in_area = 0;
    const auto area = stack_of({EDITOR_CONTEXT, SOUND_AREA_CONTEXT});
    const auto window = stack_of({EDITOR_CONTEXT});
    for (const fw::KeyBinding& b : editor) {
        ASSERT_NE(b.context, nullptr);
        // A binding that already matches with the editor context alone holds in the whole window;
        // the others need the sound area as well. Every one must match when both contexts are
        // present.
        const bool whole_window = b.context->depth(window).has_value();
        in_editor += whole_window ? 1 : 0;
        in_area += whole_window ? 0 : 1;
        EXPECT_TRUE(b.context->depth(area).has_value());
        EXPECT_NE(b.action->name(), "sound::OpenEffect");
        EXPECT_NE(b.action->name(), "shell::SetAppearance");
        // Linux names the command modifier Ctrl; no binding asks for Super.
        EXPECT_FALSE(b.keystroke.mods.platform) << b.keystroke.text();
        EXPECT_FALSE(b.keystroke.mods.alt) << b.keystroke.text();
    }
    // The two groups add up to the 42 bindings asserted above, so a binding moved from one context
    // to the other changes both counts.
    EXPECT_EQ(in_editor, 13);
    EXPECT_EQ(in_area, 29);
}

// Two bindings of one keystroke in one context would make one of them dead.
TEST(KeyBindings, NoTwoBindingsOfOneContextClash) {
    std::map<std::string, std::set<std::string>> seen;
    auto note = [&](const std::vector<fw::KeyBinding>& bindings, std::string_view context) {
        for (const fw::KeyBinding& b : bindings) {
            // insert() reports false when the keystroke is already in the set. The sets are kept
            // per context, so a keystroke may appear once in each.
            EXPECT_TRUE(seen[std::string(context)].insert(b.keystroke.text()).second)
                << b.keystroke.text() << " twice in " << context;
        }
    };
    note(shell_bindings(), "(none)");
    std::vector<fw::KeyBinding> window;
    std::vector<fw::KeyBinding> area;
    // Splits the table by the same test as above: what matches the editor context alone goes to
    // the window list. The context is read to pick the list before the binding is moved into it.
    for (fw::KeyBinding& b : editor_bindings()) {
        (b.context->depth(stack_of({EDITOR_CONTEXT})) ? window : area).push_back(std::move(b));
    }
    note(window, EDITOR_CONTEXT);
    note(area, SOUND_AREA_CONTEXT);
}

// Where the focus is decides which binding a keystroke reaches: the main
// window outside the sound area, inside it, and a window (or a sheet) that
// carries neither context.
TEST(KeyBindings, FocusLocationDecidesTheAction) {
    const fw::KeyMap map = program_map();
    const auto window = stack_of({EDITOR_CONTEXT});
    const auto area = stack_of({EDITOR_CONTEXT, SOUND_AREA_CONTEXT});
    const auto elsewhere = stack_of({});
    struct Row {
        std::string_view keys;
        std::string_view in_window, in_area, elsewhere;
    };
    // Single keys are dead outside the sound area, and Ctrl keys of the editor are dead without
    // its context. The "p" row shows that Shift is part of the match: only "shift-p" is bound.
    const Row rows[] = {
        {"ctrl-z", "sound::Undo", "sound::Undo", ""},
        {"ctrl-=", "sound::ZoomIn", "sound::ZoomIn", ""},
        {"ctrl--", "sound::ZoomOut", "sound::ZoomOut", ""},
        {"ctrl-r", "sound::Record", "sound::Record", ""},
        {"ctrl-y", "sound::Redo", "sound::Redo", ""},
        {"ctrl-shift-z", "sound::Redo", "sound::Redo", ""},
        {"space", "", "sound::PlayPause", ""},
        {"shift-space", "", "sound::Record", ""},
        {"=", "", "sound::ZoomIn", ""},
        {"+", "", "sound::ZoomIn", ""},
        {"-", "", "sound::ZoomOut", ""},
        {"\\", "", "sound::ZoomAll", ""},
        {"ctrl-c", "", "sound::Copy", ""},
        {"delete", "", "sound::Delete", ""},
        {"backspace", "", "sound::Delete", ""},
        {"m", "", "sound::AddMarker", ""},
        {"l", "", "sound::ToggleLoop", ""},
        {"left", "", "sound::Back", ""},
        {"right", "", "sound::Forward", ""},
        {"home", "", "sound::GoStart", ""},
        {"end", "", "sound::GoEnd", ""},
        {"shift-p", "", "sound::CaptureNoise", ""},
        {"p", "", "", ""},
        {"ctrl-q", "shell::Quit", "shell::Quit", "shell::Quit"},
        {"ctrl-,", "shell::OpenSettings", "shell::OpenSettings", "shell::OpenSettings"},
        {"ctrl-w", "shell::CloseDocument", "shell::CloseDocument", "shell::CloseDocument"},
        {"ctrl-shift-e", "sound::Export", "sound::Export", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.keys));
        EXPECT_EQ(action_at(map, row.keys, window), row.in_window);
        EXPECT_EQ(action_at(map, row.keys, area), row.in_area);
        EXPECT_EQ(action_at(map, row.keys, elsewhere), row.elsewhere);
    }
}

// The real window: a text input inside the sound area takes the keys it
// types, so no single-key binding fires; Ctrl keys still reach the
// editor; a sheet over the window holds only the shell's keys.
class FocusedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        fw::App& app = harness.app();
        app.bind_keys(shell_bindings());
        app.bind_keys(editor_bindings());
        listen<sound::AddMarker>();
        listen<sound::PlayPause>();
        listen<sound::Undo>();
        listen<sound::ZoomIn>();
        listen<shell::Quit>();
        // Creating the input needs the harness's app, so the member is optional and is filled
        // here, before open() dereferences it.
        input = fw::pack::TextInputState::create(app);
    }
    template <class A>
    void listen() {
        // The listener holds its own share of the list, so it does not reach back into the
        // fixture.
        harness.app().on_action<A>(
            [heard = heard](const A& a, fw::App&) { heard->push_back(std::string(a.name())); });
    }
    ui::testing::ViewWindow open() {
        // The area lies inside the editor element and the input inside the area, so focusing
        // either puts both contexts on the stack. What differs is that the input can take a key as
        // text.
        return harness.open({400, 300}, [this](fw::Window&, fw::App&) {
            return fw::div()
                .id("editor")
                .size_full()
                .key_context(EDITOR_CONTEXT)
                .child(fw::div()
                           .id("area")
                           .size_full()
                           .key_context(SOUND_AREA_CONTEXT)
                           .track_focus(area_focus)
                           .child(fw::pack::text_input("name", *input)));
        });
    }
    std::vector<std::string> take() { return std::exchange(*heard, {}); }

    // Declared first and so destroyed last, after the input that was created in its app.
    ui::testing::ViewHarness harness;
    std::shared_ptr<std::vector<std::string>> heard = std::make_shared<std::vector<std::string>>();
    std::optional<fw::Entity<fw::pack::TextInputState>> input;
    fw::FocusHandle area_focus = fw::FocusHandle::create();
};

TEST_F(FocusedWindow, TypingInATextInputFiresNoSingleKeyBinding) {
    auto window = open();
    // With the focus on the area itself both keys must fire. This shows that the bindings work
    // before the input is expected to hold them back.
    window.update([&](auto&, fw::Window& w, auto&) { fw::focus(w, area_focus); });
    window.key("m");
    window.key("space");
    EXPECT_EQ(take(), (std::vector<std::string>{"sound::AddMarker", "sound::PlayPause"}));

    // A click in the middle of the input moves the focus there.
    window.click(window.find("name").point(0.5f, 0.5f));
    for (const std::string_view keys : {"m", "space", "=", "+"}) {
        window.key(keys);
    }
    EXPECT_EQ(take(), std::vector<std::string>{});
    // All four keys arrived as text, in order: "m", a space, "=" and "+".
    EXPECT_EQ(input->read(harness.app()).text(), "m =+");
    // The input keeps Ctrl+Z for its own text; other Ctrl keys go on.
    window.key("ctrl-z");
    window.key("ctrl-=");
    window.key("ctrl-q");
    // Undo has a listener too, so its absence from this list shows that Ctrl+Z went no further
    // than the input.
    EXPECT_EQ(take(), (std::vector<std::string>{"sound::ZoomIn", "shell::Quit"}));
}

TEST_F(FocusedWindow, ASheetHoldsOnlyTheShellKeys) {
    auto window = open();
    window.update([&](auto&, fw::Window& w, auto&) { fw::focus(w, area_focus); });
    window.key("m");
    ASSERT_EQ(take(), std::vector<std::string>{"sound::AddMarker"});
    fw::pack::open_sheet_element(
        window.window(), harness.app(),
        [](fw::Window&, fw::App&) {
            return fw::into_any_element(fw::div().id("sheet-body").size(100));
        },
        300);
    // Draws the sheet into the window before any key is sent.
    window.draw();
    for (const std::string_view keys : {"m", "space", "ctrl-z", "ctrl-="}) {
        window.key(keys);
    }
    // Even the editor's Ctrl keys are silent here, unlike in the text input, where Ctrl+= still
    // zoomed.
    EXPECT_EQ(take(), std::vector<std::string>{});
    window.key("ctrl-q");
    EXPECT_EQ(take(), std::vector<std::string>{"shell::Quit"});
}

// A pop-up menu opened inside the sound area holds the focus while open:
// its keys move the highlight, and a letter or Space typed there is no
// editor command.
TEST_F(FocusedWindow, AnOpenMenuFiresNoSingleKeyBinding) {
    auto menu = std::make_shared<fw::pack::MenuPopupRef>();
    auto window = harness.open({400, 300}, [this, menu](fw::Window& w, fw::App& a) {
        // The window is needed to make the menu state, so the first render creates it and later
        // renders reuse it. The shared pointer lets the test body reach the same state.
        if (!*menu) {
            *menu = fw::pack::menu_popup_state(w, "menu-state");
        }
        return fw::div()
            .id("editor")
            .size_full()
            .key_context(EDITOR_CONTEXT)
            .child(fw::div()
                       .id("area")
                       .size_full()
                       .key_context(SOUND_AREA_CONTEXT)
                       .track_focus(area_focus)
                       .children(fw::pack::menu_layer(w, a, *menu)));
    });
    // Makes sure a render has filled *menu before open_menu uses it.
    window.draw();
    window.update([&](auto&, fw::Window& w, auto&) {
        fw::focus(w, area_focus);
        fw::pack::open_menu(w, *menu, fw::Bounds{{10, 10}, {0, 0}},
                            {fw::pack::MenuItem::for_action("Add marker", sound::AddMarker{})});
    });
    window.draw();
    // Ends the test if the menu is not shown, as the keys below would then say nothing about an
    // open menu.
    ASSERT_TRUE(window.try_find({"menu"}).has_value());
    for (const std::string_view keys : {"m", "space", "l", "0"}) {
        window.key(keys);
    }
    EXPECT_EQ(take(), std::vector<std::string>{});
    // The shell's own keys carry no context and still work while the menu is open.
    window.key("ctrl-q");
    EXPECT_EQ(take(), std::vector<std::string>{"shell::Quit"});
}

}  // namespace
}  // namespace shell
