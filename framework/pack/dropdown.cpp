/*
 * Renders a trigger button with the current label and attaches a popup menu to it. Popup state is
 * fetched by id on each render and captured by the mouse and key handlers, so both act on the same
 * menu. While the menu is closed, render refreshes the anchor from the trigger's last layout, and
 * opening uses that anchor. Items are built by the handler that opens the menu, not by render.
 */
#include "framework/pack/dropdown.hpp"

#include <memory>

#include "framework/pack/icons.hpp"
#include "framework/pack/theme.hpp"
#include "framework/view/keyed_focus.hpp"

namespace fw::pack {

AnyElement Dropdown::render(Window& window, App& app) && {
    // The prefix keeps the menu's state apart from the trigger, which uses the plain id for its
    // bounds and focus: id "format" gives "dropdown-menu:format".
    MenuPopupRef state = menu_popup_state(window, ElementId("dropdown-menu:" + id));
    // The trigger's bounds, which the menu is placed against.
    if (std::optional<Bounds> laid = last_bounds(window, ElementId(id));
        laid && !state->popup->open) {
        // Not touched while open, so the menu keeps the place it was opened at. With no earlier
        // layout the anchor stays as it was.
        state->popup->anchor = *laid;
    }
    // Its menu is called what the dropdown is.
    const std::string name = a11y_name.empty() ? label : a11y_name;
    // Both handlers may build the items, and they outlive this call, so they share ownership of
    // the builder.
    auto make_items = std::make_shared<Fn<std::vector<MenuItem>(Window&, App&)>>(std::move(items));
    const Hsla ring = theme_color(app, "ring");
    Div trigger =
        div()
            .id(ElementId(id))
            .relative()
            .flex()
            .items_center()
            .justify_between()
            .gap(6)
            .h(32)
            .flex_shrink_0()  // drawn at 32 px, as buttons are
            .px(10)
            .rounded(6)
            .border(1)
            .border_color(theme_color(app, "input.border"))
            .bg(theme_color(app, "input.background"))
            .text_size(13)
            .text_color(theme_color(app, "foreground"))
            .cursor_pointer()
            .role(Role::Button)
            .a11y_name(name)
            .when(!a11y_name.empty(), [&](Div d) { return std::move(d).a11y_value_text(label); })
            .when(width.has_value(), [&](Div d) { return std::move(d).w(*width); })
            .child(div().truncate().child(text(label)))
            .child(div()
                       .text_color(theme_color(app, "muted.foreground"))
                       .child(icon(IconName::ChevronUpDown, 14)))
            .track_focus(keyed_focus_handle(ElementId(id), window))
            .focus_visible(
                [ring](StyleLayer s) { return std::move(s).shadow({{ring, {0, 0}, 0, 2}}); })
            .on_mouse_down(MouseButton::Left,
                           [state, make_items, name](const MouseDownEvent&, Window& w, App& a) {
                               prevent_default(w);
                               // A press on the trigger while the menu is open closes it.
                               if (state->popup->open) {
                                   close_popup(w, state->popup);
                               } else {
                                   open_menu(w, state, state->popup->anchor, (*make_items)(w, a));
                                   // Set after open_menu, on the menu the state holds once it is
                                   // open.
                                   state->menu->name = name;
                               }
                           })
            .on_key_down([state, make_items, name](const KeyDownEvent& e, Window& w, App& a) {
                const std::string& key = e.keystroke.key;
                // Other keys, and these four with a modifier, return before propagation is
                // stopped, so they remain available to ancestors.
                if (e.keystroke.mods != Modifiers{} ||
                    (key != "enter" && key != "space" && key != "down" && key != "up")) {
                    return;
                }
                stop_propagation(w);
                prevent_default(w);
                // When the menu is already open the key is still claimed above, but the items are
                // not built again.
                if (!state->popup->open) {
                    open_menu(w, state, state->popup->anchor, (*make_items)(w, a));
                    state->menu->name = name;
                    // Only opening by keyboard starts with a highlighted item; the mouse path does
                    // not ask for one.
                    highlight_initial(*state->menu);
                }
            });
    return into_any_element(std::move(trigger).children(menu_layer(window, app, state)));
}

}  // namespace fw::pack
