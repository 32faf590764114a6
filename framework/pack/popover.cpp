/*
 * Renders a trigger and, while its popup is open, a card in a popup layer. The shared PopupState,
 * fetched by id on each render, links the two: the trigger's handlers open and close it, and the
 * card's Escape key or the handle given to the content closes it. The anchor is refreshed before
 * the trigger is built, since opening reads it.
 */
#include "framework/pack/popover.hpp"

#include "framework/pack/theme.hpp"

namespace fw::pack {

// Created on first use; later calls with the same id share that state, so handlers from an earlier
// render still act on the live popup.
PopupRef popup_state(Window& window, const ElementId& id) {
    return with_element_state<PopupRef>(window, id, [](std::optional<PopupRef>& state) {
        if (!state) {
            state = std::make_shared<PopupState>();
        }
        return *state;
    });
}

Div popup_card(const PopupRef& popup, App& app) {
    return div()
        .id("popup")
        .flex_col()
        .rounded(8)
        .border(1)
        .border_color(theme_color(app, "border"))
        .bg(theme_color(app, "popover.background"))
        .text_color(theme_color(app, "popover.foreground"))
        .text_size(13)
        .shadow({{hex("#0000001f"), {0, 4}, 16, 0}, {hex("#00000014"), {0, 1}, 3, 0}})
        .track_focus(popup->focus)
        .occlude()
        .on_key_down([popup](const KeyDownEvent& e, Window& w, App&) {
            // Only a plain Escape is claimed, so it does not also close something around the
            // popup; other keys pass on.
            if (e.keystroke.key == "escape" && e.keystroke.mods == Modifiers{}) {
                close_popup(w, popup);
                stop_propagation(w);
            }
        });
}

AnyElement Popover::render(Window& window, App& app) && {
    PopupRef popup = popup_state(window, id_);
    // The trigger's bounds, which the card is placed against.
    if (std::optional<Bounds> laid = last_bounds(window, id_); laid && !popup->open) {
        // Left alone while open, so a trigger that changes size does not move the card.
        popup->anchor = *laid;
    }
    Div root = div().id(id_).relative().flex().child(
        div()
            .id("trigger")
            .on_mouse_down(MouseButton::Left,
                           [popup](const MouseDownEvent&, Window& w, App&) {
                               prevent_default(w);  // the card takes the focus
                               if (popup->open) {
                                   close_popup(w, popup);
                               } else {
                                   open_popup(w, popup, popup->anchor, Placement::BelowStart);
                               }
                           })
            .on_key_down([popup](const KeyDownEvent& e, Window& w, App&) {
                const std::string& key = e.keystroke.key;
                // Keys are ignored while open: closing from the keyboard is left to the card.
                if (popup->open || e.keystroke.mods != Modifiers{} ||
                    (key != "enter" && key != "space" && key != "down")) {
                    return;
                }
                stop_propagation(w);
                prevent_default(w);
                open_popup(w, popup, popup->anchor, Placement::BelowStart);
            })
            .child(trigger_(popup->open, window, app)));
    if (popup->open) {
        Div card = popup_card(popup, app).p(4);
        // Runs after the 4 px padding is set, so it can replace it, and must return the card that
        // the content is then added to.
        if (restyle_) {
            card = restyle_(std::move(card));
        }
        AnyElement shown =
            into_any_element(std::move(card).child(content_(PopoverHandle(popup), window, app)));
        // The layer hangs from the root beside the trigger, outside the element that carries the
        // opening handlers.
        root = std::move(root).children(
            popup_layer(window, popup, Dismiss::OnOutsidePress, std::move(shown)));
    }
    return into_any_element(std::move(root));
}

}  // namespace fw::pack
