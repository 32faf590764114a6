#pragma once
// The program's text buttons: the pack's button in the program's palette,
// four colour schemes and three sizes, with the program's tooltip card.
// A press leaves the focus where it is, the focus ring shows only after
// keyboard input, and a disabled button stays on the Tab path with its
// tooltip, faded and inert.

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

}  // namespace ui::components::button
