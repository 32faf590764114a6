/*
 * Builds a checkbox from a toggle control that holds a 16 px box and, when there is a label, the
 * text beside it. The state drawn is the checked value the caller passed in; render changes
 * nothing itself and hands on_change to the control.
 */
#include "framework/pack/checkbox.hpp"

#include "framework/pack/icons.hpp"
#include "framework/pack/theme.hpp"

namespace fw::pack {

AnyElement Checkbox::render(Window& window, App& app) && {
    Hsla box_bg = checked ? theme_color(app, "primary.background") : theme_color(app, "background");
    Div box = div()
                  .id("box")
                  .size(16)
                  .flex_shrink_0()
                  .flex()
                  .items_center()
                  .justify_center()
                  .rounded(4)
                  .border(1)
                  .border_color(checked ? theme_color(app, "primary.background")
                                        : theme_color(app, "input.border"))
                  .bg(box_bg)
                  .text_color(theme_color(app, "primary.foreground"));
    // The tick is added only when checked, so an unchecked box is an empty frame.
    if (checked) {
        box = std::move(box).child(pack::icon(IconName::Check, 12));
    }
    // A visible label is also the accessible name; a11y_name counts only when the label is empty.
    return into_any_element(
        detail::toggle_control(window, app, id, checked, disabled, std::move(on_change))
            .role(Role::Checkbox)
            .a11y_name(label.empty() ? a11y_name : label)
            .child(std::move(box))
            .when(!label.empty(), [&](Div d) { return std::move(d).child(text(label)); }));
}

}  // namespace fw::pack
