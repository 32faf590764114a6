/*
 * Opens, closes and places a popup whose state lives in a shared PopupState, kept from frame to
 * frame. open_popup records the anchor and the focus to give back, popup_layer builds the elements
 * for a frame, and close_popup hands the focus back. A card's size is known once it has been laid
 * out, so place_popup works with the size measured in an earlier frame.
 */
#include "framework/pack/popup.hpp"

namespace fw::pack {
namespace {

constexpr float GAP = 4;

}  // namespace

void open_popup(Window& window, const PopupRef& popup, Bounds anchor, Placement placement) {
    popup->open = true;
    popup->anchor = anchor;
    popup->placement = placement;
    // Read before the focus moves; afterwards this would be the popup's own handle.
    popup->restore = focused(window);
    focus(window, popup->focus);
    window.refresh();
}

void close_popup(Window& window, const PopupRef& popup) {
    if (!popup->open) {
        return;
    }
    popup->open = false;
    std::optional<FocusHandle> now = focused(window);
    // A focus that has since moved elsewhere is left there. With no focus at all, the remembered
    // one is still given back.
    if (!now || *now == popup->focus || popup->focus.contains_focused(window)) {
        if (popup->restore) {
            focus(window, *popup->restore);
        } else {
            blur(window);
        }
    }
    popup->restore.reset();
    window.refresh();
}

Point place_popup(const Bounds& anchor, Placement placement, Size size, const Bounds& viewport) {
    if (placement == Placement::BelowStart) {
        float y = anchor.bottom() + GAP;
        // Anchor from 700 to 720, height 100, viewport bottom 800: y is 724 and would end at 824,
        // so it becomes 596. With room on neither side it stays below.
        if (y + size.height > viewport.bottom() && anchor.top() - GAP - size.height >= 0) {
            y = anchor.top() - GAP - size.height;
        }
        return {anchor.left(), y};
    }
    float x = anchor.right();
    if (x + size.width > viewport.right() && anchor.left() - size.width >= 0) {
        x = anchor.left() - size.width;
    }
    // Raised by 4, the padding of a menu card, so that a submenu's first row is level with its
    // parent row but for the border.
    return {x, anchor.top() - GAP};
}

std::vector<AnyElement> popup_layer(Window& window, const PopupRef& popup, Dismiss dismiss,
                                    AnyElement card) {
    std::vector<AnyElement> layer;
    const Bounds viewport = window.viewport();
    if (dismiss == Dismiss::OnOutsidePress) {
        auto close = [popup](const MouseDownEvent&, Window& w, App&) {
            close_popup(w, popup);
            stop_propagation(w);
        };
        layer.push_back(into_any_element(deferred(
            anchored().position({0, 0}).child(div()
                                                  .id("popup-outside")
                                                  .w(viewport.width())
                                                  .h(viewport.height())
                                                  .occlude()
                                                  .on_mouse_down(MouseButton::Left, close)
                                                  .on_mouse_down(MouseButton::Right, close)))));
    }
    // Measures the card for the next frame; a change of size draws again.
    auto measure = canvas(
                       [popup](Bounds b, Window& w, App&) {
                           // Without this test each frame would ask for another.
                           if (b.size != popup->size) {
                               popup->size = b.size;
                               w.refresh();
                           }
                       },
                       {})
                       .absolute()
                       .inset_0();
    const Point at = place_popup(popup->anchor, popup->placement, popup->size, viewport);
    layer.push_back(into_any_element(deferred(anchored().position(at).child(
        div().relative().child(std::move(card)).child(std::move(measure))))));
    return layer;
}

}  // namespace fw::pack
