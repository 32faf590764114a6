/*
 * Gives element code its shared helpers: the visibility test, records for boxes and leaves, the
 * wheel listener and the scroll offset kept between frames.
 */
#include "framework/view/element_parts.hpp"

#include <optional>
#include <utility>

namespace fw::detail {

bool paints(const Style& style) {
    return style.display != Display::None && style.visibility != Visibility::Hidden;
}

ElementRecord styled_record(ElementKind kind, const ElementId* id, Bounds bounds,
                            const Style& style) {
    ElementRecord record;
    record.kind = kind;
    record.id = id;
    record.bounds = bounds;
    // The record points at the style and the id, so both must outlive its use.
    record.style = &style;
    return record;
}

std::uint32_t begin_leaf_record(Window& window, const ElementId* id, const ElementRecord& record) {
    // The id is pushed before the record begins and popped after it ends, when the scope closes.
    IdScope scope(window, id);
    std::uint32_t index = frame_of(window).begin_record(record);
    frame_of(window).end_record();
    return index;
}

PhasedListener<ScrollWheelEvent> wheel_listener(ScrollHandle scroll, bool x, bool y) {
    return {DispatchPhase::Bubble,
            [scroll = std::move(scroll), x, y](const ScrollWheelEvent& e, Window& w, App&) mutable {
                Point most = scroll.max_offset();
                // A container that scrolls only along y, with most.y at 0, leaves the event alone
                // even if most.x is positive.
                if (!(x && most.x > 0) && !(y && most.y > 0)) {
                    return;  // everything fits: an outer container may take it
                }
                Point delta = e.pixel_delta();
                Point at = scroll.offset();
                // An axis that is off keeps its old offset. At 40, a delta of -15 gives 55, before
                // clamping.
                Point to = scroll.clamped({x ? at.x - delta.x : at.x, y ? at.y - delta.y : at.y});
                if (to != at) {
                    scroll.set_offset(to);
                    w.refresh();
                }
                stop_propagation(w);
            }};
}

ScrollHandle kept_scroll(Window& window) {
    // The state belongs to the id in force, so the caller pushes the element's id first.
    return with_element_state<ScrollHandle>(window, "scroll",
                                            [](std::optional<ScrollHandle>& state) {
                                                if (!state) {
                                                    state.emplace();
                                                }
                                                return *state;
                                            });
}

}  // namespace fw::detail
