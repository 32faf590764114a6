#pragma once

#include <memory>
#include <string>

#include "framework/core/action.hpp"
#include "framework/view/elements.hpp"

namespace fw::pack {

// The pack's tooltip: a title, an optional line of text, and the
// keystrokes bound to an action where the focus is.
struct Tooltip {
    std::string title;
    std::string text;
    std::shared_ptr<const Action> action;

    AnyElement render(Window& window, App& app) &&;
};

}  // namespace fw::pack
