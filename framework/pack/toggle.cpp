/*
 * Builds the row that toggling controls are made from. It keeps no state: the value is fixed when
 * the row is built, and a click or Space calls the handler with its opposite, leaving the caller
 * to store it and build again. A disabled row gets no focus tracking and no handlers, so it can't
 * be toggled.
 */
#include "framework/pack/toggle.hpp"

#include "framework/pack/theme.hpp"
#include "framework/view/keyed_focus.hpp"

namespace fw::pack::detail {

Div toggle_control(Window& window, App& app, const ElementId& id, bool value, bool disabled,
                   ToggleHandler on_change) {
    // The click and key closures each copy the pointer, so both reach the one handler, which was
    // moved here.
    auto shared = std::make_shared<ToggleHandler>(std::move(on_change));
    auto toggle = [shared, value](Window& w, App& a) {
        // An empty handler makes the toggle do nothing.
        if (*shared) {
            (*shared)(!value, w, a);
        }
    };
    const Hsla ring = theme_color(app, "ring");
    return div()
        .id(id)
        .flex()
        .items_center()
        .gap(8)
        .text_size(13)
        .text_color(theme_color(app, "foreground"))
        .when(disabled, [](Div d) { return std::move(d).opacity(0.5f); })
        .when(!disabled,
              [&](Div d) {
                  return std::move(d)
                      .cursor_pointer()
                      .rounded(4)
                      .track_focus(keyed_focus_handle(id, window))
                      .focus_visible([ring](StyleLayer s) {
                          return std::move(s).shadow({{ring, {0, 0}, 0, 2}});
                      })
                      .on_click(
                          [toggle](const ClickEvent&, Window& w, App& a) mutable { toggle(w, a); })
                      .on_key_down([toggle](const KeyDownEvent& e, Window& w, App& a) mutable {
                          // Modifiers must match exactly, so Ctrl+Space passes through untouched.
                          if (e.keystroke.key == "space" && e.keystroke.mods == Modifiers{}) {
                              toggle(w, a);
                              stop_propagation(w);
                              prevent_default(w);
                          }
                      });
              })
        .a11y_checked(value)
        .a11y_disabled(disabled);
}

}  // namespace fw::pack::detail
