/*
 * Checks the text form of keystrokes and how a binding's keystroke is compared with a typed one.
 * Parsing turns text into modifiers and a key, and text() writes them back in one fixed order,
 * whatever order was read. For matching, a KeyboardLayout plays the keyboard: press() turns a
 * physical key and the held modifiers into a typed keystroke, which fw::matches compares with the
 * parsed binding. The last test sweeps the German layout to show that characters typed with AltGr
 * don't set off Ctrl+Alt bindings.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/keystroke.hpp"
#include "framework/testing/keyboard_layout.hpp"

namespace fw_tests {
namespace {

using fw::Keystroke;
using fw::Modifiers;
using fw::testing::KeyboardLayout;

constexpr Modifiers NONE{};
constexpr Modifiers CTRL{.control = true};
constexpr Modifiers SHIFT{.shift = true};
constexpr Modifiers CTRL_SHIFT{.control = true, .shift = true};
constexpr Modifiers CTRL_ALT{.control = true, .alt = true};
constexpr Modifiers ALT{.alt = true};
// Read from "cmd", "super" or "platform" in the parse table, and written back as "cmd" for all
// three.
constexpr Modifiers PLATFORM{.platform = true};
constexpr Modifiers FUNCTION{.function = true};
// A flag of its own, apart from CTRL_ALT: the match table needs to tell AltGr from a real Ctrl+Alt
// held on the same key.
constexpr Modifiers ALT_GRAPH{.alt_graph = true};

struct ParseCase {
    std::string_view text;
    Modifiers mods;
    // Empty marks a text that must be refused; mods is then not looked at.
    std::string_view key;
    std::string_view written;  // Keystroke::text(), or the error's reason
};

class KeystrokeParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(KeystrokeParse, GivesModifiersAndKeyOrSaysWhy) {
    const ParseCase& c = GetParam();
    auto parsed = Keystroke::parse(c.text);
    if (c.key.empty()) {
        ASSERT_FALSE(parsed) << c.text;
        // The message has to give both the reason and the text it refused, so that a bad binding
        // can be found from the message alone.
        EXPECT_NE(parsed.error().find(c.written), std::string::npos) << parsed.error();
        EXPECT_NE(parsed.error().find(c.text), std::string::npos) << parsed.error();
        return;
    }
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->mods, c.mods);
    EXPECT_EQ(parsed->key, c.key);
    // A parsed binding names a key and carries no produced character; key_char is filled on the
    // typed side, from the layout.
    EXPECT_FALSE(parsed->key_char);
    EXPECT_EQ(parsed->text(), c.written);
}

// A "-" at the end is the key itself when a separator or nothing stands before it: "ctrl--" is
// Ctrl with "-", while "ctrl---" has an empty modifier in the middle and is refused. "secondary"
// stands for Control in these rows, so "secondary-ctrl-a" counts as a repeat. Shift is refused
// with symbols because the character already tells whether Shift was used: "+" is written instead
// of "shift-=".
INSTANTIATE_TEST_SUITE_P(
    Table, KeystrokeParse,
    ::testing::Values(
        ParseCase{"ctrl-shift-z", CTRL_SHIFT, "z", "ctrl-shift-z"},
        ParseCase{"shift-ctrl-z", CTRL_SHIFT, "z", "ctrl-shift-z"},
        ParseCase{"secondary-shift-z", CTRL_SHIFT, "z", "ctrl-shift-z"},
        ParseCase{"ctrl--", CTRL, "-", "ctrl--"}, ParseCase{"-", NONE, "-", "-"},
        ParseCase{"--", NONE, "-", "-"}, ParseCase{"+", NONE, "+", "+"},
        ParseCase{"ctrl-=", CTRL, "=", "ctrl-="}, ParseCase{"\\", NONE, "\\", "\\"},
        ParseCase{"ctrl-,", CTRL, ",", "ctrl-,"},
        ParseCase{"shift-space", SHIFT, "space", "shift-space"},
        ParseCase{"alt-f4", ALT, "f4", "alt-f4"},
        ParseCase{"cmd-space", PLATFORM, "space", "cmd-space"},
        ParseCase{"super-space", PLATFORM, "space", "cmd-space"},
        ParseCase{"platform-space", PLATFORM, "space", "cmd-space"},
        ParseCase{"fn-f12", FUNCTION, "f12", "fn-f12"}, ParseCase{"shift-p", SHIFT, "p", "shift-p"},
        ParseCase{"ä", NONE, "ä", "ä"}, ParseCase{"ctrl-alt-q", CTRL_ALT, "q", "ctrl-alt-q"},
        ParseCase{"escape", NONE, "escape", "escape"}, ParseCase{"", NONE, "", "it is empty"},
        ParseCase{"ctrl-k ctrl-s", NONE, "", "one keystroke"},
        ParseCase{"ctrl-", NONE, "", "missing"}, ParseCase{"-a", NONE, "", "missing"},
        ParseCase{"ctrl---", NONE, "", "a modifier is missing"},
        ParseCase{"ctrl-ctrl-a", NONE, "", "modifier \"ctrl\" is repeated"},
        ParseCase{"secondary-ctrl-a", NONE, "", "modifier \"ctrl\" is repeated"},
        ParseCase{"hyper-a", NONE, "", "unknown modifier \"hyper\""},
        ParseCase{"Ctrl-a", NONE, "", "unknown modifier \"Ctrl\""},
        ParseCase{"escpae", NONE, "", "unknown key \"escpae\""},
        ParseCase{"f25", NONE, "", "unknown key \"f25\""}, ParseCase{"Z", NONE, "", "lower case"},
        ParseCase{"ctrl-Ä", NONE, "", "lower case"},
        ParseCase{"shift-=", NONE, "", "shift does not combine"},
        ParseCase{"shift--", NONE, "", "shift does not combine"}));

struct MatchCase {
    // Held by address, so that the printer below can tell which layout a row uses.
    const KeyboardLayout* layout;
    std::string_view code;
    Modifiers held;
    std::string_view binding;
    bool matches;
};

// Lets GoogleTest print a failing row readably. It compares addresses, so it relies on us()
// returning the same object each time, and it labels every other layout "German"; a third layout
// would need a branch here.
std::ostream& operator<<(std::ostream& out, const MatchCase& c) {
    return out << (c.layout == &KeyboardLayout::us() ? "US " : "German ") << c.code << " for "
               << c.binding;
}

class KeystrokeMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(KeystrokeMatch, FollowsTheLayout) {
    const MatchCase& c = GetParam();
    Keystroke typed = c.layout->press(c.code, c.held);
    auto binding = Keystroke::parse(c.binding);
    ASSERT_TRUE(binding) << binding.error();
    // The arguments are not interchangeable: the binding comes first, then the typed keystroke
    // with its produced character.
    EXPECT_EQ(fw::matches(*binding, typed), c.matches)
        << "typed key \"" << typed.key << "\" producing \"" << typed.key_char.value_or("") << "\"";
}

const KeyboardLayout* const US = &KeyboardLayout::us();
const KeyboardLayout* const DE = &KeyboardLayout::german();

// Control, Shift and Digit0 on the German layout produce "=", so they match "ctrl-=" although the
// binding doesn't mention Shift. The same modifiers with Equal on the US layout produce "+", so
// "ctrl-=" fails there. AltGr with the German KeyQ produces "@" and matches that alone, neither
// "q" nor "ctrl-alt-q", even when Control and Alt are reported along with it.
INSTANTIATE_TEST_SUITE_P(
    Table, KeystrokeMatch,
    ::testing::Values(
        // Letters: the unshifted letter, and Shift counts.
        MatchCase{US, "KeyZ", CTRL, "ctrl-z", true},
        MatchCase{US, "KeyZ", CTRL_SHIFT, "ctrl-z", false},
        MatchCase{US, "KeyZ", CTRL_SHIFT, "ctrl-shift-z", true},
        MatchCase{US, "KeyZ", NONE, "ctrl-z", false}, MatchCase{US, "KeyP", SHIFT, "p", false},
        MatchCase{US, "KeyP", SHIFT, "shift-p", true},
        MatchCase{DE, "KeyY", CTRL, "ctrl-z", true},  // the German key that shows z
        MatchCase{DE, "KeyZ", CTRL, "ctrl-z", false}, MatchCase{DE, "KeyZ", CTRL, "ctrl-y", true},
        MatchCase{DE, "Semicolon", NONE, "ö", true}, MatchCase{DE, "Minus", NONE, "ß", true},
        // Digits and symbols: the character produced, ignoring Shift.
        MatchCase{US, "Equal", NONE, "=", true}, MatchCase{US, "Equal", SHIFT, "=", false},
        MatchCase{US, "Equal", SHIFT, "+", true}, MatchCase{US, "Equal", CTRL, "ctrl-=", true},
        MatchCase{US, "Equal", CTRL_SHIFT, "ctrl-=", false},
        MatchCase{DE, "Digit0", CTRL_SHIFT, "ctrl-=", true},
        MatchCase{DE, "Digit0", CTRL, "ctrl-=", false},
        MatchCase{DE, "Equal", NONE, "=", false},  // a dead accent key
        MatchCase{DE, "BracketRight", NONE, "+", true},
        MatchCase{DE, "BracketRight", SHIFT, "+", false},
        MatchCase{US, "Minus", CTRL, "ctrl--", true}, MatchCase{DE, "Slash", CTRL, "ctrl--", true},
        MatchCase{DE, "Slash", NONE, "-", true}, MatchCase{US, "Digit9", NONE, "9", true},
        MatchCase{US, "Digit9", SHIFT, "9", false}, MatchCase{DE, "Digit0", NONE, "0", true},
        MatchCase{US, "Backslash", NONE, "\\", true}, MatchCase{US, "Comma", CTRL, "ctrl-,", true},
        MatchCase{DE, "Comma", CTRL, "ctrl-,", true},
        // Named keys: the name, and Shift counts.
        MatchCase{US, "Space", NONE, "space", true}, MatchCase{US, "Space", SHIFT, "space", false},
        MatchCase{US, "Space", SHIFT, "shift-space", true},
        MatchCase{DE, "ArrowLeft", NONE, "left", true},
        MatchCase{DE, "Escape", NONE, "escape", true},
        // AltGr: only the character counts, and never as Ctrl+Alt.
        MatchCase{DE, "KeyQ", ALT_GRAPH, "ctrl-alt-q", false},
        MatchCase{DE, "KeyQ", ALT_GRAPH, "q", false}, MatchCase{DE, "KeyQ", ALT_GRAPH, "@", true},
        MatchCase{DE, "KeyQ", CTRL_ALT, "ctrl-alt-q", true},  // real Ctrl+Alt is not AltGr
        MatchCase{DE, "KeyQ", CTRL_ALT, "@", false},
        MatchCase{DE, "KeyQ", Modifiers{.control = true, .alt = true, .alt_graph = true},
                  "ctrl-alt-q", false},  // AltGr also reported as Ctrl+Alt
        MatchCase{DE, "KeyQ", Modifiers{.control = true, .alt = true, .alt_graph = true},
                  "ctrl-alt-@", false},
        MatchCase{DE, "Minus", ALT_GRAPH, "\\", true},
        MatchCase{DE, "Minus", ALT_GRAPH, "ctrl-alt-ß", false},
        MatchCase{DE, "Minus", ALT_GRAPH, "ß", false},
        MatchCase{DE, "Digit7", ALT_GRAPH, "{", true},
        MatchCase{DE, "Digit7", ALT_GRAPH, "ctrl-alt-7", false},
        MatchCase{DE, "Digit7", ALT_GRAPH, "7", false},
        MatchCase{DE, "IntlBackslash", ALT_GRAPH, "|", true},
        MatchCase{DE, "KeyE", ALT_GRAPH, "e", false},
        MatchCase{DE, "ArrowLeft", ALT_GRAPH, "left", false},
        MatchCase{US, "KeyQ", ALT_GRAPH, "alt-q", true}));  // right Alt is Alt on US

// Every key of the German layout, at both AltGr levels, also when the back
// end reports Ctrl+Alt with it, against every Ctrl+Alt binding naming the
// key or the character it produces.
TEST(KeystrokeMatch, NoAltGrCharacterEverMatchesACtrlAltBinding) {
    // These 12 codes with the 26 letters and 10 digits added below make 48 keys.
    std::vector<std::string> codes = {"Backquote",     "Minus",     "Equal",  "BracketLeft",
                                      "BracketRight",  "Semicolon", "Quote",  "Backslash",
                                      "IntlBackslash", "Comma",     "Period", "Slash"};
    for (char c = 'A'; c <= 'Z'; ++c) {
        codes.push_back(std::string("Key") + c);
    }
    for (char c = '0'; c <= '9'; ++c) {
        codes.push_back(std::string("Digit") + c);
    }
    int checked = 0;
    for (const std::string& code : codes) {
        // AltGr alone, AltGr with Shift, and AltGr reported together with Control and Alt, the
        // state most easily mistaken for a real Ctrl+Alt.
        for (Modifiers held :
             {Modifiers{.alt_graph = true}, Modifiers{.shift = true, .alt_graph = true},
              Modifiers{.control = true, .alt = true, .alt_graph = true}}) {
            Keystroke typed = DE->press(code, held);
            // The key's own name always goes in; the produced character is added when there is
            // one, since a key press need not produce any.
            std::vector<std::string> names = {typed.key};
            if (typed.key_char) {
                names.push_back(*typed.key_char);
            }
            for (const std::string& name : names) {
                for (std::string_view mods : {"ctrl-alt-", "ctrl-alt-shift-"}) {
                    // Not every name makes a valid binding, as the parser also refuses upper-case
                    // letters, which Shift may produce; such texts are skipped and not counted.
                    auto binding = Keystroke::parse(std::string(mods) + name);
                    if (!binding) {
                        continue;  // shift with a symbol
                    }
                    ++checked;
                    EXPECT_FALSE(fw::matches(*binding, typed))
                        << binding->text() << " matched AltGr " << code;
                }
            }
        }
    }
    // Guards against a sweep that passes because nearly every binding was skipped. There are 48 *
    // 3 = 144 presses with at most two names and two prefixes each, so 576 checks at the very
    // most.
    EXPECT_GT(checked, 200);
}

}  // namespace
}  // namespace fw_tests
