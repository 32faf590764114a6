/*
 * Checks how a key press finds its binding through the stack of key contexts around the focus.
 * Predicates are parsed and measured first: each gives the depth at which it holds, or nothing.
 * That depth then ranks the bindings of one shared map, where the deepest match wins, a later
 * binding wins a tie and a binding without a context comes last. The final test asks the same map
 * in reverse, from an action to the keystrokes that reach it, and expects the same ranking to
 * decide.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/action.hpp"
#include "framework/core/key_map.hpp"
#include "framework/testing/keyboard_layout.hpp"

// Each line gives a type such as sound::Undo whose name() reads "sound::Undo"; the precedence
// table compares against that text, so renaming an action means changing its rows as well.
FW_ACTION(sound, Undo)
FW_ACTION(sound, Redo)
FW_ACTION(sound, PlayPause)
FW_ACTION(sound, Record)
FW_ACTION(sound, ZoomIn)
FW_ACTION(sound, Cancel)
FW_ACTION(sound, Copy)
FW_ACTION(shell, CloseDocument)
FW_ACTION(shell, Quit)
FW_ACTION(test, CloseSheet)
FW_ACTION(test, Later)
FW_ACTION(test, Earlier)
FW_ACTION(test, OutsideArea)

namespace fw_tests {
namespace {

using fw::ContextPredicate;
using fw::KeyBinding;
using fw::KeyContext;
using fw::KeyMap;
using fw::Keystroke;
using fw::Modifiers;
using fw::testing::KeyboardLayout;

// Keeps the order given, outermost context first, so a name's index is its depth. The names are
// taken by value so that each string can be moved into its context.
std::vector<KeyContext> stack_of(std::vector<std::string> names) {
    std::vector<KeyContext> stack;
    for (std::string& name : names) {
        stack.emplace_back(std::move(name));
    }
    return stack;
}

struct PredicateCase {
    std::string_view text;
    std::vector<std::string> stack;
    // Index of the deepest context that makes the predicate hold, counted from 0 at the outermost.
    // -1 means it holds merely because a context is absent, so there is no position in the stack
    // to point at.
    std::optional<int> depth;  // nullopt: does not hold
};

class ContextPredicateDepth : public ::testing::TestWithParam<PredicateCase> {};

TEST_P(ContextPredicateDepth, HoldsAtTheDeepestNamedContext) {
    const PredicateCase& c = GetParam();
    auto predicate = ContextPredicate::parse(c.text);
    ASSERT_TRUE(predicate) << predicate.error();
    EXPECT_EQ((*predicate)->depth(stack_of(c.stack)), c.depth);
}

// With both contexts on the stack, "SoundEditor || SoundArea" gives 1, the deeper of its two
// sides, while "SoundEditor || !SoundArea" gives 0 because its right side fails. With SoundEditor
// alone, "SoundEditor && !SoundArea" gives 0: the absent context adds -1, which doesn't pull the
// result down.
INSTANTIATE_TEST_SUITE_P(
    Table, ContextPredicateDepth,
    ::testing::Values(
        PredicateCase{"SoundEditor", {"SoundEditor", "SoundArea"}, 0},
        PredicateCase{"SoundArea", {"SoundEditor", "SoundArea"}, 1},
        PredicateCase{"SoundArea", {"SoundEditor"}, std::nullopt},
        PredicateCase{"SoundArea", {}, std::nullopt},
        PredicateCase{"!SoundArea", {"SoundEditor"}, -1},
        PredicateCase{"!SoundArea", {"SoundEditor", "SoundArea"}, std::nullopt},
        PredicateCase{"SoundEditor && !SoundArea", {"SoundEditor"}, 0},
        PredicateCase{"SoundEditor && !SoundArea", {"SoundEditor", "SoundArea"}, std::nullopt},
        PredicateCase{"SoundEditor || Settings", {"Settings"}, 0},
        PredicateCase{"SoundEditor || SoundArea", {"SoundEditor", "SoundArea"}, 1},
        PredicateCase{"SoundEditor || !SoundArea", {"SoundEditor", "SoundArea"}, 0},
        PredicateCase{"!(SoundArea || Sheet)", {"SoundEditor", "Sheet"}, std::nullopt},
        PredicateCase{"!(SoundArea || Sheet)", {"SoundEditor"}, -1},
        PredicateCase{"A || B && C", {"A"}, 0},  // && binds tighter
        PredicateCase{"(A || B) && C", {"A"}, std::nullopt}, PredicateCase{"!!A", {"A"}, 0}));

struct PredicateError {
    std::string_view text;
    // A part of the message is enough; the test searches for it in the error.
    std::string_view reason;
};

class ContextPredicateParse : public ::testing::TestWithParam<PredicateError> {};

TEST_P(ContextPredicateParse, RefusesWithAReason) {
    auto predicate = ContextPredicate::parse(GetParam().text);
    ASSERT_FALSE(predicate);
    EXPECT_NE(predicate.error().find(GetParam().reason), std::string::npos) << predicate.error();
}

// Offsets count from 0 and may point at the end of the text: "A &&" has four characters, so the
// name it lacks is expected at offset 4.
INSTANTIATE_TEST_SUITE_P(
    Table, ContextPredicateParse,
    ::testing::Values(PredicateError{"", "expected a context name at offset 0"},
                      PredicateError{"A &&", "expected a context name at offset 4"},
                      PredicateError{"A & B", "expected \"&&\", \"||\" or the end"},
                      PredicateError{"(A || B", "expected \")\""},
                      PredicateError{"A B", "expected \"&&\", \"||\" or the end"},
                      PredicateError{"!", "expected a context name"},
                      PredicateError{"9Lives", "expected a context name"}));

// A KeyBinding is built straight from literals and has no error to return, so a typo in a binding
// ends the process. EXPECT_DEATH runs the constructor in a child process and matches its error
// output against the pattern.
TEST(KeyBindingDeathTest, AKeystrokeOrContextThatDoesNotParseStopsTheProgram) {
    EXPECT_DEATH(KeyBinding("ctrl-escpae", sound::Undo{}), "unknown key \"escpae\"");
    EXPECT_DEATH(KeyBinding("ctrl-z", sound::Undo{}, "SoundEditor &&"),
                 "invalid key context \"SoundEditor &&\"");
}

// A part of the editor's bindings, the shell's, and a few that compete.
KeyMap editor_key_map() {
    KeyMap map;
    // No context is given, so these two are global and apply on every stack, even an empty one.
    map.bind({
        KeyBinding("ctrl-w", shell::CloseDocument{}),
        KeyBinding("ctrl-q", shell::Quit{}),
    });
    map.bind({
        KeyBinding("ctrl-z", sound::Undo{}, "SoundEditor"),
        KeyBinding("ctrl-shift-z", sound::Redo{}, "SoundEditor"),
        KeyBinding("ctrl-c", sound::Copy{}, "SoundArea"),
        KeyBinding("space", sound::PlayPause{}, "SoundArea"),
        KeyBinding("shift-space", sound::Record{}, "SoundArea"),
        KeyBinding("ctrl-r", sound::Record{}, "SoundEditor"),
        KeyBinding("ctrl-=", sound::ZoomIn{}, "SoundEditor"),
        KeyBinding("=", sound::ZoomIn{}, "SoundArea"),
        KeyBinding("+", sound::ZoomIn{}, "SoundArea"),
        KeyBinding("escape", sound::Cancel{}, "SoundArea"),
        KeyBinding("ctrl-y", sound::Redo{}, "SoundEditor"),
    });
    // Must stay the last group, and keep its inner order: the ctrl-k rows differ in nothing but
    // which was bound later, and ctrl-q shows that a context beats a global binding.
    map.bind({
        KeyBinding("escape", test::CloseSheet{}, "Sheet"),  // shallower than SoundArea
        KeyBinding("ctrl-w", test::CloseSheet{}, "Sheet"),  // beats the global binding
        KeyBinding("ctrl-k", test::Earlier{}, "SoundEditor"),
        KeyBinding("ctrl-k", test::Later{}, "SoundEditor"),  // same depth, bound later
        KeyBinding("ctrl-q", test::Earlier{},
                   "SoundEditor"),  // bound later, but global ranks lower
        KeyBinding("ctrl-o", test::OutsideArea{}, "SoundEditor && !SoundArea"),
    });
    return map;
}

struct PrecedenceCase {
    std::vector<std::string> stack;
    // The physical key, not the character; the US layout turns it and the held modifiers into the
    // keystroke to look up. "Equal" with Shift becomes "+" and so reaches the "+" binding.
    std::string_view code;
    Modifiers held;
    std::string_view action;  // "" for no binding
};

class KeyMapPrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(KeyMapPrecedence, DeepestContextWinsThenTheLaterBinding) {
    const PrecedenceCase& c = GetParam();
    KeyMap map = editor_key_map();
    Keystroke typed = KeyboardLayout::us().press(c.code, c.held);
    // Null when no binding applies, which the table writes as an empty action name.
    const KeyBinding* binding = map.match(typed, stack_of(c.stack));
    EXPECT_EQ(binding != nullptr ? binding->action->name() : "", c.action);
}

// Position decides, not the constant's name: SHEET_IN_AREA ends with SoundArea, so that is its
// deepest context and escape cancels there, while AREA_IN_SHEET ends with Sheet and escape closes
// the sheet.
const std::vector<std::string> WINDOW_ONLY = {"SoundEditor"};
const std::vector<std::string> IN_AREA = {"SoundEditor", "SoundArea"};
const std::vector<std::string> SHEET_IN_AREA = {"SoundEditor", "Sheet", "SoundArea"};
const std::vector<std::string> AREA_IN_SHEET = {"SoundEditor", "SoundArea", "Sheet"};
constexpr Modifiers CTRL{.control = true};

// Ctrl-W shows the ranking at work: in IN_AREA no Sheet context holds and the global CloseDocument
// is reached, while in SHEET_IN_AREA the Sheet binding holds at depth 1 and takes the key. Ctrl-O
// reaches its action from the window alone, since its predicate fails once SoundArea is on the
// stack.
INSTANTIATE_TEST_SUITE_P(Table, KeyMapPrecedence,
                         ::testing::Values(
                             // Focus in the window, outside the sound area.
                             PrecedenceCase{WINDOW_ONLY, "KeyZ", CTRL, "sound::Undo"},
                             PrecedenceCase{WINDOW_ONLY, "Equal", CTRL, "sound::ZoomIn"},
                             PrecedenceCase{WINDOW_ONLY, "Space", {}, ""},
                             PrecedenceCase{WINDOW_ONLY, "Equal", {}, ""},
                             PrecedenceCase{WINDOW_ONLY, "KeyC", CTRL, ""},
                             PrecedenceCase{WINDOW_ONLY, "KeyO", CTRL, "test::OutsideArea"},
                             // Focus in the sound area: its bindings and the window's.
                             PrecedenceCase{IN_AREA, "KeyZ", CTRL, "sound::Undo"},
                             PrecedenceCase{IN_AREA, "Space", {}, "sound::PlayPause"},
                             PrecedenceCase{IN_AREA, "Space", {.shift = true}, "sound::Record"},
                             PrecedenceCase{IN_AREA, "KeyR", CTRL, "sound::Record"},
                             PrecedenceCase{IN_AREA, "Equal", {.shift = true}, "sound::ZoomIn"},
                             PrecedenceCase{IN_AREA, "KeyO", CTRL, ""},
                             // No context at all: only the global bindings.
                             PrecedenceCase{{}, "KeyW", CTRL, "shell::CloseDocument"},
                             PrecedenceCase{{}, "KeyZ", CTRL, ""},
                             // Global bindings rank below any context, whatever the order.
                             PrecedenceCase{IN_AREA, "KeyW", CTRL, "shell::CloseDocument"},
                             PrecedenceCase{SHEET_IN_AREA, "KeyW", CTRL, "test::CloseSheet"},
                             PrecedenceCase{WINDOW_ONLY, "KeyQ", CTRL, "test::Earlier"},
                             // Nested contexts: the deepest wins.
                             PrecedenceCase{SHEET_IN_AREA, "Escape", {}, "sound::Cancel"},
                             PrecedenceCase{AREA_IN_SHEET, "Escape", {}, "test::CloseSheet"},
                             // One depth: the later binding wins.
                             PrecedenceCase{IN_AREA, "KeyK", CTRL, "test::Later"}));

// A keystroke is listed when pressing it on this stack would run the action, so a binding whose
// context holds is still left out if another one outranks it.
TEST(KeyMap, KeystrokesForAnActionAreThoseThatReachItHere) {
    KeyMap map = editor_key_map();
    auto texts = [&](const fw::Action& action, const std::vector<std::string>& stack) {
        std::vector<std::string> out;
        for (const Keystroke& keystroke : map.keystrokes_for(action, stack_of(stack))) {
            out.push_back(keystroke.text());
        }
        return out;
    };
    using Texts = std::vector<std::string>;
    // Listed in the order they were bound, and the comparison depends on that order.
    EXPECT_EQ(texts(sound::ZoomIn{}, IN_AREA), (Texts{"ctrl-=", "=", "+"}));
    EXPECT_EQ(texts(sound::ZoomIn{}, WINDOW_ONLY), (Texts{"ctrl-="}));
    EXPECT_EQ(texts(sound::Redo{}, IN_AREA), (Texts{"ctrl-shift-z", "ctrl-y"}));
    EXPECT_EQ(texts(sound::Cancel{}, AREA_IN_SHEET), Texts{});  // the sheet takes escape
    // The binding is global and would apply here, but the Sheet context takes ctrl-w.
    EXPECT_EQ(texts(shell::CloseDocument{}, SHEET_IN_AREA), Texts{});
    EXPECT_EQ(texts(shell::CloseDocument{}, IN_AREA), (Texts{"ctrl-w"}));
    EXPECT_EQ(texts(test::Earlier{}, IN_AREA), (Texts{"ctrl-q"}));  // ctrl-k went to Later
}

}  // namespace
}  // namespace fw_tests
