#pragma once

#include <string>

#include "framework/pack/toggle.hpp"
#include "framework/view/elements.hpp"

namespace fw::pack {

// An on/off switch with an optional label, as the checkbox.
struct Switch {
    ElementId id;
    std::string label;
    bool on = false;
    bool disabled = false;
    ToggleHandler on_change;
    // What assistive technology calls it when there is no label.
    std::string a11y_name = {};

    AnyElement render(Window& window, App& app) &&;
};

}  // namespace fw::pack
