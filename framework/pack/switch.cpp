/*
 * Draws an on/off switch as a rounded track with a round knob and hands it, with the state and
 * handler, to the toggle control.
 */
#include "framework/pack/switch.hpp"

#include "framework/pack/theme.hpp"

namespace fw::pack {

AnyElement Switch::render(Window& window, App& app) && {
    // Off puts the knob at 2 and on at 32 - 14 - 2 = 16, the same margin at either end.
    constexpr float width = 32;
    constexpr float height = 18;
    constexpr float knob = 14;
    Div track =
        div()
            .id("track")
            .relative()
            .w(width)
            .h(height)
            .flex_shrink_0()
            .rounded_full()
            .bg(on ? theme_color(app, "primary.background") : theme_color(app, "switch.background"))
            .child(div()
                       .id("knob")
                       .absolute()
                       .top((height - knob) / 2)
                       .left(on ? width - knob - 2 : 2)
                       .size(knob)
                       .rounded_full()
                       .bg(on ? theme_color(app, "primary.foreground") : white())
                       .shadow({{hex("#00000033"), {0, 1}, 2, 0}}));
    // Moving on_change out uses the switch up, so render takes an rvalue.
    return into_any_element(
        detail::toggle_control(window, app, id, on, disabled, std::move(on_change))
            .role(Role::Switch)
            .a11y_name(label.empty() ? a11y_name : label)
            .child(std::move(track))
            .when(!label.empty(), [&](Div d) { return std::move(d).child(text(label)); }));
}

}  // namespace fw::pack
