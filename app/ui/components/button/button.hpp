#pragma once
// The program's buttons, the pack's one button in two styles. Text buttons
// in the program's palette, four colour schemes and three sizes, with the
// program's tooltip card: a press leaves the focus where it is, the focus
// ring shows only after keyboard input, and a disabled button stays on the
// Tab path with its tooltip, faded and inert. Icon buttons of the transport
// bar, the tool strips and the panels: 28 px square, the 16 px icon muted
// until the toggle is on, a tooltip that a press hides until the pointer
// leaves, and off the Tab path while disabled.

#include <string>

#include "app/ui/components/kbd/tooltip.hpp"
#include "framework/pack/button.hpp"
#include "framework/view/elements.hpp"

namespace ui::components::button {

// The look of each variant and size in the palette in force.
fw::pack::ButtonLook look(fw::App& app, fw::pack::ButtonVariant variant, fw::pack::ButtonSize size);

// The program's buttons: that look, the program's tooltips and conduct.
extern const fw::pack::ButtonStyle STYLE;

// A button with that label in the program's style.
inline fw::pack::Button button(fw::ElementId id, std::string label) {
    return fw::pack::button(std::move(id)).label(std::move(label)).style(STYLE);
}

// The icon buttons' look and conduct.
extern const fw::pack::ButtonStyle ICON_STYLE;

// A button showing the icon at that asset path ("icons/repeat.svg") in the
// icon buttons' style. Only a toggle says selected(on): assistive
// technology hears the others as plain buttons, not as toggles left off.
inline fw::pack::Button icon_button(fw::ElementId id, std::string icon) {
    return fw::pack::button(std::move(id)).icon(std::move(icon)).style(ICON_STYLE);
}

}  // namespace ui::components::button
