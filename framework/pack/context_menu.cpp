/*
 * Wraps an element so that a right press on it opens a menu at the pointer, with the popup's state
 * kept under the wrapper's id.
 */
#include "framework/pack/context_menu.hpp"

#include <memory>

namespace fw::pack {

AnyElement ContextMenu::render(Window& window, App& app) && {
    MenuPopupRef state = menu_popup_state(window, id);
    // render consumes the component, so the items builder moves to shared storage that the press
    // handler keeps alive afterwards.
    auto make_items = std::make_shared<Fn<std::vector<MenuItem>(Window&, App&)>>(std::move(items));
    return into_any_element(
        div()
            .id(id)
            .on_mouse_down(MouseButton::Right,
                           [state, make_items](const MouseDownEvent& e, Window& w, App& a) {
                               open_menu(w, state, Bounds{e.position, {0, 0}}, (*make_items)(w, a));
                               // Placed at the pointer, not below it.
                               state->popup->anchor.origin.y -= 4;
                           })
            .child(std::move(element))
            .children(menu_layer(window, app, state)));
}

}  // namespace fw::pack
