#pragma once
// What the elements' own code shares (not for includers of the elements):
// the id in force while an element records and paints, whether a style
// paints, records of leaves, and the scroll offset and wheel of scrolling
// elements.

#include <cstdint>

#include "framework/view/interactivity.hpp"
#include "framework/view/style.hpp"
#include "framework/view/window_frame.hpp"

namespace fw::detail {

// An element's id is in force while it records and paints itself.
class IdScope {
public:
    IdScope(Window& window, const ElementId* id) : window_(window), id_(id) {
        if (id_) {
            frame_of(window_).push_id(*id_);
        }
    }
    ~IdScope() {
        if (id_) {
            frame_of(window_).pop_id();
        }
    }
    IdScope(const IdScope&) = delete;
    IdScope& operator=(const IdScope&) = delete;

private:
    Window& window_;
    const ElementId* id_;
};

// Hidden elements keep their layout and record but paint nothing.
bool paints(const Style& style);

ElementRecord styled_record(ElementKind kind, const ElementId* id, Bounds bounds,
                            const Style& style);

// Records an element without children under its own id.
std::uint32_t begin_leaf_record(Window& window, const ElementId* id, const ElementRecord& record);

// A wheel over the container scrolls it along its scrolling axes (a
// positive delta moves the content down and right) and goes no further,
// unless everything fits.
PhasedListener<ScrollWheelEvent> wheel_listener(ScrollHandle scroll, bool x, bool y);

// The scroll offset kept under the element's id.
ScrollHandle kept_scroll(Window& window);

}  // namespace fw::detail
