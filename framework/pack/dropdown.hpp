#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/pack/popup_menu.hpp"
#include "framework/view/elements.hpp"

namespace fw::pack {

// A dropdown button: the current label and a chevron-up-down icon; a click,
// or Enter, Space, Down or Up while it has the focus (a tab stop), opens the
// popup "dropdown-menu:<id>" built from `items` at that moment.
struct Dropdown {
    std::string id;
    std::string label;
    Fn<std::vector<MenuItem>(Window&, App&)> items;
    std::optional<float> width;
    // What assistive technology calls it ("Format"), the label then being
    // its value; by default the label.
    std::string a11y_name = {};

    AnyElement render(Window& window, App& app) &&;
};

}  // namespace fw::pack
