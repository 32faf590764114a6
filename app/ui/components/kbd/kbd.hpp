#pragma once
// Key-binding strings ("secondary-shift-z") as the labels users read
// ("Ctrl+Shift+Z"), with the Linux names of the modifier keys.

#include <optional>
#include <string>
#include <string_view>

#include "framework/view/color.hpp"
#include "framework/view/elements.hpp"

namespace ui::components::kbd {

// The label of a key binding: the modifiers that are set, always in the
// order Ctrl, Alt, Shift, Super, then the key's label, joined with "+".
// Unknown modifiers are left out and unknown keys upper-cased.
std::string format_keystroke(std::string_view binding);

// A key cap, built anew each frame: an 18 px high box with its label
// centred, in the palette's colours or in a tint.
struct Kbd {
    // Normally the output of format_keystroke, the whole combination.
    std::string label;
    // The label's colour; the background takes it at a fifth of its alpha.
    std::optional<fw::Hsla> tint;

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

}  // namespace ui::components::kbd
