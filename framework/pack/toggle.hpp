#pragma once
// What the checkbox and the switch share: a focusable control that asks
// for the other state on a click or Space.

#include "framework/view/elements.hpp"

namespace fw::pack {

using ToggleHandler = Fn<void(bool, Window&, App&)>;

namespace detail {

// A focusable control that toggles on a click or Space.
Div toggle_control(Window& window, App& app, const ElementId& id, bool value, bool disabled,
                   ToggleHandler on_change);

}  // namespace detail

}  // namespace fw::pack
