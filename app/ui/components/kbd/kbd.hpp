#pragma once
// Key-binding strings ("secondary-shift-z") as the labels users read
// ("Ctrl+Shift+Z"), with the Linux names of the modifier keys.

#include <string>
#include <string_view>

namespace ui::components::kbd {

// The label of a key binding: the modifiers that are set, always in the
// order Ctrl, Alt, Shift, Win, then the key's label, joined with "+".
// Unknown modifiers are left out and unknown keys upper-cased.
std::string format_keystroke(std::string_view binding);

}  // namespace ui::components::kbd
