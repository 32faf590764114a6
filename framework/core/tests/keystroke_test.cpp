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

constexpr Modifiers none{};
constexpr Modifiers ctrl{.control = true};
constexpr Modifiers shift{.shift = true};
constexpr Modifiers ctrl_shift{.control = true, .shift = true};
constexpr Modifiers ctrl_alt{.control = true, .alt = true};
constexpr Modifiers alt{.alt = true};
constexpr Modifiers platform{.platform = true};
constexpr Modifiers function{.function = true};
constexpr Modifiers alt_graph{.alt_graph = true};

struct ParseCase {
    std::string_view text;
    Modifiers mods;
    std::string_view key;
    std::string_view written;  // Keystroke::text(), or the error's reason
};

class KeystrokeParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(KeystrokeParse, GivesModifiersAndKeyOrSaysWhy) {
    const ParseCase& c = GetParam();
    auto parsed = Keystroke::parse(c.text);
    if (c.key.empty()) {
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_NE(parsed.error().find(c.written), std::string::npos) << parsed.error();
        EXPECT_NE(parsed.error().find(c.text), std::string::npos) << parsed.error();
        return;
    }
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->mods, c.mods);
    EXPECT_EQ(parsed->key, c.key);
    EXPECT_FALSE(parsed->key_char);
    EXPECT_EQ(parsed->text(), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeystrokeParse,
    ::testing::Values(
        ParseCase{"ctrl-shift-z", ctrl_shift, "z", "ctrl-shift-z"},
        ParseCase{"shift-ctrl-z", ctrl_shift, "z", "ctrl-shift-z"},
        ParseCase{"secondary-shift-z", ctrl_shift, "z", "ctrl-shift-z"},
        ParseCase{"ctrl--", ctrl, "-", "ctrl--"}, ParseCase{"-", none, "-", "-"},
        ParseCase{"--", none, "-", "-"}, ParseCase{"+", none, "+", "+"},
        ParseCase{"ctrl-=", ctrl, "=", "ctrl-="}, ParseCase{"\\", none, "\\", "\\"},
        ParseCase{"ctrl-,", ctrl, ",", "ctrl-,"},
        ParseCase{"shift-space", shift, "space", "shift-space"},
        ParseCase{"alt-f4", alt, "f4", "alt-f4"},
        ParseCase{"cmd-space", platform, "space", "cmd-space"},
        ParseCase{"super-space", platform, "space", "cmd-space"},
        ParseCase{"platform-space", platform, "space", "cmd-space"},
        ParseCase{"fn-f12", function, "f12", "fn-f12"}, ParseCase{"shift-p", shift, "p", "shift-p"},
        ParseCase{"ä", none, "ä", "ä"}, ParseCase{"ctrl-alt-q", ctrl_alt, "q", "ctrl-alt-q"},
        ParseCase{"escape", none, "escape", "escape"}, ParseCase{"", none, "", "it is empty"},
        ParseCase{"ctrl-k ctrl-s", none, "", "one keystroke"},
        ParseCase{"ctrl-", none, "", "missing"}, ParseCase{"-a", none, "", "missing"},
        ParseCase{"ctrl---", none, "", "a modifier is missing"},
        ParseCase{"ctrl-ctrl-a", none, "", "modifier \"ctrl\" is repeated"},
        ParseCase{"secondary-ctrl-a", none, "", "modifier \"ctrl\" is repeated"},
        ParseCase{"hyper-a", none, "", "unknown modifier \"hyper\""},
        ParseCase{"Ctrl-a", none, "", "unknown modifier \"Ctrl\""},
        ParseCase{"escpae", none, "", "unknown key \"escpae\""},
        ParseCase{"f25", none, "", "unknown key \"f25\""}, ParseCase{"Z", none, "", "lower case"},
        ParseCase{"ctrl-Ä", none, "", "lower case"},
        ParseCase{"shift-=", none, "", "shift does not combine"},
        ParseCase{"shift--", none, "", "shift does not combine"}));

struct MatchCase {
    const KeyboardLayout* layout;
    std::string_view code;
    Modifiers held;
    std::string_view binding;
    bool matches;
};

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
    EXPECT_EQ(fw::matches(*binding, typed), c.matches)
        << "typed key \"" << typed.key << "\" producing \"" << typed.key_char.value_or("") << "\"";
}

const KeyboardLayout* const us = &KeyboardLayout::us();
const KeyboardLayout* const de = &KeyboardLayout::german();

INSTANTIATE_TEST_SUITE_P(
    Table, KeystrokeMatch,
    ::testing::Values(
        // Letters: the unshifted letter, and Shift counts.
        MatchCase{us, "KeyZ", ctrl, "ctrl-z", true},
        MatchCase{us, "KeyZ", ctrl_shift, "ctrl-z", false},
        MatchCase{us, "KeyZ", ctrl_shift, "ctrl-shift-z", true},
        MatchCase{us, "KeyZ", none, "ctrl-z", false}, MatchCase{us, "KeyP", shift, "p", false},
        MatchCase{us, "KeyP", shift, "shift-p", true},
        MatchCase{de, "KeyY", ctrl, "ctrl-z", true},  // the German key that shows z
        MatchCase{de, "KeyZ", ctrl, "ctrl-z", false}, MatchCase{de, "KeyZ", ctrl, "ctrl-y", true},
        MatchCase{de, "Semicolon", none, "ö", true}, MatchCase{de, "Minus", none, "ß", true},
        // Digits and symbols: the character produced, ignoring Shift.
        MatchCase{us, "Equal", none, "=", true}, MatchCase{us, "Equal", shift, "=", false},
        MatchCase{us, "Equal", shift, "+", true}, MatchCase{us, "Equal", ctrl, "ctrl-=", true},
        MatchCase{us, "Equal", ctrl_shift, "ctrl-=", false},
        MatchCase{de, "Digit0", ctrl_shift, "ctrl-=", true},
        MatchCase{de, "Digit0", ctrl, "ctrl-=", false},
        MatchCase{de, "Equal", none, "=", false},  // a dead accent key
        MatchCase{de, "BracketRight", none, "+", true},
        MatchCase{de, "BracketRight", shift, "+", false},
        MatchCase{us, "Minus", ctrl, "ctrl--", true}, MatchCase{de, "Slash", ctrl, "ctrl--", true},
        MatchCase{de, "Slash", none, "-", true}, MatchCase{us, "Digit9", none, "9", true},
        MatchCase{us, "Digit9", shift, "9", false}, MatchCase{de, "Digit0", none, "0", true},
        MatchCase{us, "Backslash", none, "\\", true}, MatchCase{us, "Comma", ctrl, "ctrl-,", true},
        MatchCase{de, "Comma", ctrl, "ctrl-,", true},
        // Named keys: the name, and Shift counts.
        MatchCase{us, "Space", none, "space", true}, MatchCase{us, "Space", shift, "space", false},
        MatchCase{us, "Space", shift, "shift-space", true},
        MatchCase{de, "ArrowLeft", none, "left", true},
        MatchCase{de, "Escape", none, "escape", true},
        // AltGr: only the character counts, and never as Ctrl+Alt.
        MatchCase{de, "KeyQ", alt_graph, "ctrl-alt-q", false},
        MatchCase{de, "KeyQ", alt_graph, "q", false}, MatchCase{de, "KeyQ", alt_graph, "@", true},
        MatchCase{de, "KeyQ", ctrl_alt, "ctrl-alt-q", true},  // real Ctrl+Alt is not AltGr
        MatchCase{de, "KeyQ", ctrl_alt, "@", false},
        MatchCase{de, "KeyQ", Modifiers{.control = true, .alt = true, .alt_graph = true},
                  "ctrl-alt-q", false},  // AltGr also reported as Ctrl+Alt
        MatchCase{de, "KeyQ", Modifiers{.control = true, .alt = true, .alt_graph = true},
                  "ctrl-alt-@", false},
        MatchCase{de, "Minus", alt_graph, "\\", true},
        MatchCase{de, "Minus", alt_graph, "ctrl-alt-ß", false},
        MatchCase{de, "Minus", alt_graph, "ß", false},
        MatchCase{de, "Digit7", alt_graph, "{", true},
        MatchCase{de, "Digit7", alt_graph, "ctrl-alt-7", false},
        MatchCase{de, "Digit7", alt_graph, "7", false},
        MatchCase{de, "IntlBackslash", alt_graph, "|", true},
        MatchCase{de, "KeyE", alt_graph, "e", false},
        MatchCase{de, "ArrowLeft", alt_graph, "left", false},
        MatchCase{us, "KeyQ", alt_graph, "alt-q", true}));  // right Alt is Alt on US

// Every key of the German layout, at both AltGr levels, also when the back
// end reports Ctrl+Alt with it, against every Ctrl+Alt binding naming the
// key or the character it produces.
TEST(KeystrokeMatch, NoAltGrCharacterEverMatchesACtrlAltBinding) {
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
        for (Modifiers held :
             {Modifiers{.alt_graph = true}, Modifiers{.shift = true, .alt_graph = true},
              Modifiers{.control = true, .alt = true, .alt_graph = true}}) {
            Keystroke typed = de->press(code, held);
            std::vector<std::string> names = {typed.key};
            if (typed.key_char) {
                names.push_back(*typed.key_char);
            }
            for (const std::string& name : names) {
                for (std::string_view mods : {"ctrl-alt-", "ctrl-alt-shift-"}) {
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
    EXPECT_GT(checked, 200);
}

}  // namespace
}  // namespace fw_tests
