#pragma once
// Which document the main window works on, among the title bar's leading
// elements: a coloured badge with an icon, the name fitted into 260 px, and
// an optional short state text (the save state). It only displays.

#include <optional>
#include <string>

#include "framework/view/color.hpp"
#include "framework/view/elements.hpp"

namespace ui::chrome {

struct DocTitle {
    std::string name;
    // Shown after the name; none: no state element at all.
    std::optional<std::string> state = {};
    // The element id the state text gets ("save-state").
    std::optional<std::string> state_id = {};
    fw::Hsla badge;
    // An asset path of the icon drawn in the badge ("icons/audio-lines.svg").
    std::string icon;

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

}  // namespace ui::chrome
