/*
 * Compares format_keystroke's label for each binding string in a table with the one expected on
 * Linux.
 */
#include <gtest/gtest.h>

#include "app/ui/components/kbd/kbd.hpp"

namespace ui::components::kbd {
namespace {

TEST(FormatKeystroke, GivesTheLinuxLabel) {
    // Modifiers come out once each, in the order Ctrl, Alt, Shift, Super, whatever their order in
    // the binding. Names are matched by case and unknown ones are dropped, so "Ctrl-a" gives "A".
    // A closing "-" after another "-" is the key itself: "secondary--" gives "Ctrl+-", while
    // "shift-" has no key and gives "Shift+".
    const std::pair<const char*, const char*> cases[] = {
        {"secondary-shift-z", "Ctrl+Shift+Z"},
        {"shift-alt-ctrl-a", "Ctrl+Alt+Shift+A"},
        {"cmd-space", "Super+Space"},
        {"secondary--", "Ctrl+-"},
        {"alt-f4", "Alt+F4"},
        {"up", "↑"},
        {"down", "↓"},
        {"left", "←"},
        {"right", "→"},
        {"ctrl-ctrl-a", "Ctrl+A"},
        {"a-b", "B"},
        {"super-a", "Super+A"},
        {"platform-a", "Super+A"},
        {"shift-", "Shift+"},
        {"", ""},
        {"--", "-"},
        {"-", "-"},
        {"home", "HOME"},
        {"pageup", "PAGEUP"},
        {"ctrl-alt-shift-cmd-x", "Ctrl+Alt+Shift+Super+X"},
        {"Ctrl-a", "A"},
        {"escape", "Esc"},
        {"delete", "Del"},
        {"backspace", "Backspace"},
        {"tab", "Tab"},
        {"enter", "Enter"},
        {"ctrl-ä", "Ctrl+Ä"},
        {"ctrl-=", "Ctrl+="},
        {"ctrl-\\", "Ctrl+\\"},
        {"ctrl-ß", "Ctrl+SS"},
    };
    for (const auto& [binding, label] : cases) {
        EXPECT_EQ(format_keystroke(binding), label) << binding;
    }
}

}  // namespace
}  // namespace ui::components::kbd
