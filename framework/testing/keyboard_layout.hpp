#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/keystroke.hpp"

namespace fw::testing {

// What a back end reports for presses of physical keys on a keyboard layout,
// so that tests can type on a US or a German keyboard. Keys are named by
// position as in the W3C `code` values ("KeyZ" is the key right of the left
// Shift, which shows "y" on a German keyboard).
class KeyboardLayout {
public:
    static const KeyboardLayout& us();
    static const KeyboardLayout& german();

    // The keystroke typed by pressing `code` with the modifier keys `held`.
    // `held.alt_graph` is the right Alt key: AltGr where the layout has a
    // third level, plain Alt where it has none. An unknown code is fatal.
    Keystroke press(std::string_view code, Modifiers held = {}) const;

    // A key and the text it produces at each level: unshifted, Shift, AltGr,
    // Shift+AltGr ("" where it produces nothing). A dead key produces
    // nothing on its own at the first two levels.
    struct CharacterKey {
        std::string code;
        std::array<std::string, 4> levels;
        bool dead = false;
    };

    KeyboardLayout(bool has_alt_graph, std::vector<CharacterKey> keys);

private:
    bool has_alt_graph_;
    std::vector<CharacterKey> keys_;
};

}  // namespace fw::testing
