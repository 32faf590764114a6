#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "framework/view/elements.hpp"

namespace fw::pack {

// Where a popup goes against the rectangle it belongs to.
enum class Placement : std::uint8_t {
    BelowStart,  // under it, left edges aligned; above it when there is no room below
    RightStart,  // beside it, top edges aligned; on its left when there is no room right
};

// A popup's state across frames: open or not, the rectangle it belongs to
// (a trigger, a menu row, the pointer), its measured size, its focus and the
// focus to give back when it closes. Copies of the pointer share it.
struct PopupState {
    bool open = false;
    Bounds anchor;
    Placement placement = Placement::BelowStart;
    Size size;  // as the last frame laid it out
    FocusHandle focus = FocusHandle::create().tab_stop(false);
    std::optional<FocusHandle> restore;
};
using PopupRef = std::shared_ptr<PopupState>;

// Opens it at the anchor and gives it the focus, remembering the focus.
void open_popup(Window& window, const PopupRef& popup, Bounds anchor, Placement placement);
// Closes it and gives the focus back (only when the focus was inside it).
void close_popup(Window& window, const PopupRef& popup);

enum class Dismiss : std::uint8_t {
    OnOutsidePress,  // a full-window layer under it closes it on a press
    Never,           // a nested popup: the outermost one's layer does that
};

// The elements that show an open popup above everything: the outside-press
// layer (when asked) and `card` at its place, kept in the window. `card`
// should track popup->focus; its size is measured for the next frame.
std::vector<AnyElement> popup_layer(Window& window, const PopupRef& popup, Dismiss dismiss,
                                    AnyElement card);

// The position of a popup of `size` against its anchor in the viewport.
Point place_popup(const Bounds& anchor, Placement placement, Size size, const Bounds& viewport);

}  // namespace fw::pack
