// The single-line text input as users meet it: keys, pointer, clipboard,
// input-method commits and compositions, in several scripts.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/pack/text_input.hpp"
#include "framework/testing/element_window.hpp"

// Feeds keys, pointer actions, clipboard text and input-method events to a single-line text field
// and checks the resulting text, selection, clipboard and drawing. A Field bundles the app, the
// input's state and its window, and turns character positions into points to click. Most editing
// behaviour is a table of short step scripts, each run in a new app by one interpreter. The
// remaining tests cover history limits, key bindings, change events and what is painted. Offsets
// in expected selections are bytes of UTF-8, while click positions count characters.
FW_ACTION(pack_test, Kill)

namespace fw::pack {
namespace {

using testing::TestApp;

// 13 px text in the fixed-width test font: 6.5 px per character, after the
// input's 8 px padding and 1 px border.
constexpr float GLYPH_WIDTH = 6.5f;
constexpr float TEXT_LEFT = 9;

struct Field {
    TestApp& app;
    Entity<TextInputState> state;
    testing::TestWindow<testing::ElementRoot> win;

    // Gives the boundary before character n, halfway up the field. For n = 2 that is 9 + 2 * 6.5 =
    // 22 px from the field's left edge. It assumes that the text is not scrolled; an n beyond the
    // end gives a point past the text.
    Point at_char(std::size_t n) {
        testing::ElementRef input = win.find("field");
        return {input.bounds().left() + TEXT_LEFT + GLYPH_WIDTH * static_cast<float>(n),
                input.bounds().top() + input.bounds().height() / 2};
    }
    // Inside the field, right of any short text.
    Point past_end() {
        Bounds b = win.find("field").bounds();
        // Twelve pixels in from the right edge clears the padding and border, so the press still
        // lands on the input.
        return {b.right() - 12, b.top() + b.height() / 2};
    }
    const TextEdit& edit() { return state.read(app).edit(); }
};

Field open_field(TestApp& app, const std::string& initial) {
    Entity<TextInputState> state = TextInputState::create(app);
    // Set before the window opens, so the first draw already shows the text.
    state.update(app,
                 [&](TextInputState& s, Context<TextInputState>& cx) { s.set_text(initial, cx); });
    // The state handle is captured by value, since the builder is run again after this function
    // has returned.
    auto win = testing::open_element_window(app, {400, 60}, [state](Window&, App&) {
        return div().p(10).child(text_input("field", state).placeholder("Name"));
    });
    return Field{app, state, std::move(win)};
}

// Runs a script of steps, one per word: "key:ctrl-left", "type:text" (an
// input-method commit), "preedit:text", "click:N", "shift-click:N",
// "double-click:N", "drag:A-B", "clip:text" (puts text on the clipboard).
void run(Field& f, const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
        // Splits at the first colon, so the argument may itself contain colons or be empty:
        // "preedit:" passes an empty string, which clears the composition.
        std::string kind = step.substr(0, step.find(':'));
        std::string arg = step.substr(step.find(':') + 1);
        if (kind == "key") {
            f.win.key(arg);
        } else if (kind == "type") {
            f.win.type_text(arg);
        } else if (kind == "preedit") {
            f.win.preedit_text(arg);
        } else if (kind == "click") {
            f.win.click(f.at_char(std::stoul(arg)));
        } else if (kind == "shift-click") {
            Modifiers shift;
            shift.shift = true;
            // Press and release are sent separately so that both carry the Shift modifier.
            f.win.mouse_down(f.at_char(std::stoul(arg)), MouseButton::Left, shift);
            f.win.mouse_up(f.at_char(std::stoul(arg)), MouseButton::Left, shift);
        } else if (kind == "double-click") {
            f.win.double_click(f.at_char(std::stoul(arg)));
        } else if (kind == "drag") {
            // For "drag:1-4" the dash is at index 1, giving a drag from character 1 to character
            // 4. An end such as 80 lies far past the text and tests that the selection stops at
            // its end.
            std::size_t dash = arg.find('-');
            f.win.drag(f.at_char(std::stoul(arg.substr(0, dash))),
                       f.at_char(std::stoul(arg.substr(dash + 1))));
        } else if (kind == "clip") {
            // Written to the test platform directly, as if another program had copied it, so the
            // input does not see it until a paste.
            f.app.test_platform().write_clipboard_text(arg);
        } else {
            // FAIL returns from this function, which must therefore return void. The caller goes
            // on to its own checks.
            FAIL() << "unknown step " << step;
        }
    }
}

TEST(TextInput, EditingTable) {
    struct Case {
        const char* name;
        std::string initial;
        std::vector<std::string> steps;  // after a click past the end, which focuses it
        std::string text;
        // Anchor first, then head, in bytes. Shift-Home from the end of "hello world" keeps the
        // anchor at 11 and moves the head to 0, giving {11, 0}.
        Selection selection;
        // Left out, it means that the clipboard must still be empty after the steps, so a case
        // that copies by accident fails.
        std::string clipboard = "";
        // An empty value stands for "same as the text". During a composition the two differ: "ab"
        // stays the text while "abにほ" is displayed.
        std::string shown = "";  // when it differs from the text (a composition)
    };
    // Worked offsets: each character of 日本語 takes three bytes, so committing it after "ab" ends at
    // 2 + 9 = 11, and a Greek letter takes two, so a click at character 2 gives 4. Word moves to
    // the right stop at the end of a word, moves to the left at its start: in "one two,  three"
    // three moves right reach 3, 7 and 15, and one left returns to 10.
    const std::vector<Case> cases = {
        {"typing keys", "", {"key:a", "key:shift-b", "key:c"}, "aBc", {3, 3}},
        {"backspace and delete",
         "hello",
         {"key:left", "key:left", "key:backspace", "key:delete"},
         "heo",
         {2, 2}},
        {"select by keys, type over",
         "hello world",
         {"key:home", "key:shift-right", "key:shift-right", "key:shift-right", "key:shift-right",
          "key:shift-right", "key:shift-x"},
         "X world",
         {1, 1}},
        {"shift-home from the end", "hello world", {"key:shift-home"}, "hello world", {11, 0}},
        {"word moves skip spaces and punctuation",
         "one two,  three",
         {"key:home", "key:ctrl-right", "key:ctrl-right", "key:ctrl-right", "key:ctrl-left"},
         "one two,  three",
         {10, 10}},
        {"word selection by keys", "one two", {"key:ctrl-shift-left"}, "one two", {7, 4}},
        {"word deletes",
         "one two three",
         {"key:ctrl-backspace", "key:home", "key:ctrl-delete"},
         " two ",
         {0, 0}},
        {"left and right collapse a selection",
         "abcdef",
         {"key:ctrl-a", "key:left", "key:right"},
         "abcdef",
         {1, 1}},
        {"copy and paste",
         "copy me",
         {"key:ctrl-a", "key:ctrl-c", "key:end", "key:ctrl-v"},
         "copy mecopy me",
         {14, 14},
         "copy me"},
        {"cut", "abc def", {"key:ctrl-shift-left", "key:ctrl-x"}, "abc ", {4, 4}, "def"},
        {"paste keeps one line",
         "",
         {"clip:two\nlines", "key:ctrl-v"},
         "two lines",
         {9, 9},
         "two\nlines"},
        {"copy without a selection leaves the clipboard",
         "abc",
         {"clip:kept", "key:ctrl-c"},
         "abc",
         {3, 3},
         "kept"},
        {"undo of typing is one step", "x", {"key:a", "key:b", "key:c", "key:ctrl-z"}, "x", {1, 1}},
        {"redo", "x", {"key:a", "key:b", "key:ctrl-z", "key:ctrl-shift-z"}, "xab", {3, 3}},
        {"a paste undoes on its own",
         "",
         {"key:a", "clip:Z", "key:ctrl-v", "key:ctrl-z"},
         "a",
         {1, 1},
         "Z"},
        {"a move ends a typing step",
         "",
         {"key:a", "key:left", "key:b", "key:ctrl-z"},
         "a",
         {0, 0}},
        {"input-method commit", "ab", {"type:日本語"}, "ab日本語", {11, 11}},
        {"composition shows but is not text", "ab", {"preedit:にほ"}, "ab", {2, 2}, "", "abにほ"},
        {"composition then commit",
         "ab",
         {"preedit:にほ", "preedit:にほん", "type:日本"},
         "ab日本",
         {8, 8}},
        {"composition cleared", "ab", {"preedit:にほ", "preedit:"}, "ab", {2, 2}},
        {"composition replaces the selection when committed",
         "abc",
         {"key:shift-left", "preedit:ç", "type:ç"},
         "abç",
         {4, 4}},
        {"greek word moves", "καλή μέρα", {"key:ctrl-left", "key:backspace"}, "καλήμέρα", {8, 8}},
        {"greek character moves step whole letters",
         "αβγ",
         {"key:left", "key:shift-left"},
         "αβγ",
         {4, 2}},
        {"arabic words and letters",
         "مرحبا بالعالم",
         {"key:ctrl-left", "key:ctrl-left", "key:delete"},
         "رحبا بالعالم",
         {0, 0}},
        {"cjk punctuation ends a word",
         "你好，世界",
         {"key:ctrl-left", "key:ctrl-left"},
         "你好，世界",
         {0, 0}},
        {"cjk word right stops before the comma",
         "你好，世界",
         {"key:home", "key:ctrl-right"},
         "你好，世界",
         {6, 6}},
        {"click places the caret", "hello world", {"click:6"}, "hello world", {6, 6}},
        {"shift-click extends",
         "hello world",
         {"click:6", "shift-click:11"},
         "hello world",
         {6, 11}},
        {"double click selects a word", "hello world", {"double-click:8"}, "hello world", {6, 11}},
        {"drag selects", "hello world", {"drag:1-4"}, "hello world", {1, 4}},
        {"drag past the end", "hello", {"drag:2-80"}, "hello", {2, 5}},
        {"click between greek letters", "αβγδ", {"click:2"}, "αβγδ", {4, 4}},
    };
    for (const Case& c : cases) {
        // A new app for each case keeps the clipboard, focus and undo history of one from leaking
        // into the next.
        TestApp app;
        Field f = open_field(app, c.initial);
        f.win.click(f.past_end());  // focus, caret at the end
        // Stops the whole table when the focus is missing, because the key steps would then not
        // reach the input and the later checks would mislead.
        ASSERT_TRUE(f.state.read(app).focus_handle().is_focused(f.win.window())) << c.name;
        run(f, c.steps);
        EXPECT_EQ(f.edit().text(), c.text) << c.name;
        EXPECT_EQ(f.edit().selection(), c.selection)
            << c.name << ": " << f.edit().selection().anchor << ".." << f.edit().selection().head;
        // A clipboard that was never written reads as no value, which is treated as the empty
        // default of the case.
        EXPECT_EQ(app.clipboard_text().value_or(""), c.clipboard) << c.name;
        EXPECT_EQ(f.edit().display_text(), c.shown.empty() ? c.text : c.shown) << c.name;
    }
}

TEST(TextEdit, IncomingTextIsMadeValidOneLineAndTheHistoryStaysBounded) {
    TextEdit edit;
    edit.set_text("a\nb\xff");
    // The line break becomes a space and the invalid byte becomes U+FFFD, which takes three bytes,
    // so the text runs from 0 to 6 and the replacement character from 3 to 6.
    EXPECT_EQ(edit.text(), "a b\uFFFD");
    edit.set_caret(4);  // inside the replacement character: moved back to its start
    EXPECT_EQ(edit.caret(), 3u);
    const std::string big(1 << 20, 'x');
    for (int i = 0; i < 40; ++i) {
        // Selecting everything first makes each paste replace the text. It stays at 1 MiB instead
        // of growing, and each undo step has to keep the previous 1 MiB.
        edit.select_all();
        edit.paste(big);  // each step keeps a 1 MiB text
    }
    int undone = 0;
    // undo reports false once there is nothing left, which ends the loop and makes the count the
    // number of steps kept.
    while (edit.undo()) {
        ++undone;
    }
    // Eight steps of 1 MiB fill the limit; the range of 7 to 9 leaves room for how the boundary is
    // counted.
    EXPECT_LE(undone, 9);  // 8 MiB of steps, not 40 MiB
    EXPECT_GE(undone, 7);
}

TEST(TextInput, BareLetterBindingsNeverFireWhileTyping) {
    TestApp app;
    // Covers three kinds of key: one that makes text, one that does not, and one that the input
    // uses for moving the caret.
    app.bind_keys({KeyBinding("k", pack_test::Kill{}), KeyBinding("ctrl-k", pack_test::Kill{}),
                   KeyBinding("left", pack_test::Kill{})});
    int kills = 0;
    app.on_action<pack_test::Kill>([&](const pack_test::Kill&, App&) { ++kills; });
    Field f = open_field(app, "ab");
    f.win.key("k");  // not focused: the binding
    EXPECT_EQ(kills, 1);
    f.win.click(f.past_end());
    f.win.key("k");
    // The focused input handles Left before the binding does: the caret goes from 3 to 2 and the
    // count stays at 1.
    f.win.key("left");
    EXPECT_EQ(f.edit().text(), "abk");
    EXPECT_EQ(f.edit().caret(), 2u);
    EXPECT_EQ(kills, 1);
    f.win.key("ctrl-k");  // Ctrl makes no text: the binding
    EXPECT_EQ(kills, 2);
    EXPECT_EQ(f.edit().text(), "abk");
}

TEST(TextInput, EditsEmitChangesAndSetTextPutsTheCaretAtTheEnd) {
    TestApp app;
    Field f = open_field(app, "");
    std::vector<std::string> changes;
    // The entity exists to own the subscription; its integer is not used. Holding it in a variable
    // keeps it alive until the test ends.
    auto watcher = app.new_entity<int>([&](Context<int>& cx) {
        cx.subscribe<TextInputChange>(f.state, [&](int&, const TextInputChange& e, Context<int>&) {
              changes.push_back(e.text);
          }).detach();
        return 0;
    });
    f.win.click(f.at_char(0));
    f.win.key("a");
    f.win.key("left");  // no change of text: no event
    // The caret stands before the "a" after the move, so Delete removes it and the second event
    // carries the empty text.
    f.win.key("delete");
    EXPECT_EQ(changes, (std::vector<std::string>{"a", ""}));
    f.state.update(app,
                   [](TextInputState& s, Context<TextInputState>& cx) { s.set_text("hi", cx); });
    EXPECT_EQ(f.edit().selection(), (Selection{2, 2}));
    // Copied because edit() gives a const reference and undo changes the object; the field's own
    // state is left as it was.
    TextEdit copy = f.edit();
    EXPECT_FALSE(copy.undo());  // set_text starts a new history
}

TEST(TextInput, CaretAndSelectionComeFromTheShapedText) {
    TestApp app;
    Field f = open_field(app, "hello");
    // The caret goes to character 2 and Shift-Right extends to 3, so the selection covers one
    // glyph. It should start at 9 + 13 = 22 px and the caret should stand at 9 + 19.5 = 28.5 px
    // from the field's left edge.
    f.win.click(f.at_char(2));
    f.win.key("shift-right");
    const Bounds field = f.win.find("field").bounds();
    std::vector<Quad> quads = f.win.scene().quads_in({"field"});
    // The border box, then the selection over "l", then the caret after it.
    ASSERT_GE(quads.size(), 3u);
    // Counted from the back, because the selection and the caret are painted last; quads added
    // before them would not shift these two.
    const Quad& selection = quads[quads.size() - 2];
    const Quad& caret = quads.back();
    EXPECT_FLOAT_EQ(selection.bounds.left(), field.left() + TEXT_LEFT + 2 * GLYPH_WIDTH);
    EXPECT_FLOAT_EQ(selection.bounds.width(), GLYPH_WIDTH);
    EXPECT_FLOAT_EQ(caret.bounds.left(), field.left() + TEXT_LEFT + 3 * GLYPH_WIDTH);
    std::vector<GlyphRun> runs = f.win.scene().text_in({"field"});
    // Selecting a part does not split the text into several runs: the whole word is still drawn as
    // one piece from its usual start.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "hello");
    EXPECT_FLOAT_EQ(runs[0].origin.x, field.left() + TEXT_LEFT);
}

TEST(TextInput, LongTextScrollsToKeepTheCaretInView) {
    TestApp app;
    // One hundred characters of 6.5 px make 650 px, more than the 400 px window, so the end cannot
    // be shown without scrolling.
    Field f = open_field(app, std::string(100, 'x'));
    f.win.click(f.at_char(1));
    f.win.key("end");
    const Bounds field = f.win.find("field").bounds();
    std::vector<Quad> quads = f.win.scene().quads_in({"field"});
    const Quad& caret = quads.back();
    // The caret has to stay left of the 8 px padding on the right, and by the next check not left
    // of where the text begins.
    EXPECT_LE(caret.bounds.right(), field.right() - 8);
    EXPECT_GE(caret.bounds.left(), field.left() + TEXT_LEFT);
    f.win.key("home");
    // Going home undoes the scrolling completely: the caret is back at the unscrolled start of the
    // text.
    EXPECT_FLOAT_EQ(f.win.scene().quads_in({"field"}).back().bounds.left(),
                    field.left() + TEXT_LEFT);
}

TEST(TextInput, PlaceholderShowsOnlyWhileEmpty) {
    TestApp app;
    Field f = open_field(app, "");
    // The empty field still draws one run, and the next check shows that it is the placeholder
    // given in open_field.
    ASSERT_EQ(f.win.scene().text_in({"field"}).size(), 1u);
    EXPECT_EQ(f.win.scene().text_in({"field"})[0].text, "Name");
    f.win.click(f.at_char(0));
    f.win.type_text("Z");
    EXPECT_EQ(f.win.scene().text_in({"field"})[0].text, "Z");
}

}  // namespace
}  // namespace fw::pack
