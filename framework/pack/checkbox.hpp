#pragma once

#include <string>

#include "framework/pack/toggle.hpp"
#include "framework/view/elements.hpp"

namespace fw::pack {

// A checked box with a label; a click (or Space while focused) asks for the
// other state through `on_change`.
struct Checkbox {
    ElementId id;
    std::string label;
    bool checked = false;
    bool disabled = false;
    ToggleHandler on_change;
    // What assistive technology calls it when there is no label.
    std::string a11y_name = {};

    AnyElement render(Window& window, App& app) &&;
};

}  // namespace fw::pack
