/*
 * Gives a childless box to two callbacks, one run in prepaint and one in paint, both with the
 * bounds that prepaint read from the layout.
 */
#include "framework/view/canvas_element.hpp"

#include "framework/view/element_parts.hpp"

namespace fw {

LayoutId CanvasElement::request_layout(Window& window, App&) {
    layout_ = frame_of(window).layout().add_node(style_, {});
    return layout_;
}

void CanvasElement::prepaint(Window& window, App& app) {
    bounds_ = frame_of(window).layout_bounds(layout_);
    ElementRecord record =
        detail::styled_record(ElementKind::Canvas, id_ ? &*id_ : nullptr, bounds_, style_);
    // Opened before the callback, so that it runs inside this element's id; paint opens the same
    // scope again.
    detail::IdScope scope(window, id_ ? &*id_ : nullptr);
    record_ = frame_of(window).begin_record(record);
    if (prepaint_) {
        prepaint_(bounds_, window, app);
    }
    frame_of(window).end_record();
}

void CanvasElement::paint(Window& window, App& app) {
    // Returning here skips the callback too, and the record stays unmarked as painted.
    if (!detail::paints(style_)) {
        return;
    }
    detail::IdScope scope(window, id_ ? &*id_ : nullptr);
    canvas_of(window).push_opacity(style_.opacity);
    frame_of(window).mark_painted(record_);
    if (paint_) {
        paint_(bounds_, window, app);
    }
    canvas_of(window).pop_opacity();
}

}  // namespace fw
