/*
 * Draws a scrolling column of equal-height rows and builds just those in view, so the work follows
 * the visible area and not the count. Layout sees a single leaf whose natural height is all the
 * rows together. Prepaint then has the bounds and the scroll offset, works out the index range,
 * and builds, lays out and prepaints each row in it. Paint draws the background and the rows that
 * prepaint left, clipped to the list.
 */
#include "framework/view/uniform_list.hpp"

#include <algorithm>
#include <cmath>

#include "framework/view/element_parts.hpp"

namespace fw {

LayoutId UniformList::request_layout(Window& window, App&) {
    const float content = row_height_ * static_cast<float>(count_);
    // The callback takes the content height by value: 1000 rows of 20 ask for 20000 when no height
    // is given. A width neither known nor definite gives 0.
    layout_ = frame_of(window).layout().add_leaf(
        style_,
        [content](std::optional<float> known_width, std::optional<float> known_height,
                  AvailableSpace width, AvailableSpace) -> Measured {
            return {{known_width.value_or(width.is_definite() ? width.value : 0),
                     known_height.value_or(content)},
                    std::nullopt};
        });
    return layout_;
}

void UniformList::prepaint(Window& window, App& app) {
    WindowFrame& frame = frame_of(window);
    bounds_ = frame.layout_bounds(layout_);
    ElementRecord record = detail::styled_record(ElementKind::Div, nullptr, bounds_, style_);
    record.id = &id_;
    record.a11y = &a11y_;
    frame.push_id(id_);
    record_ = frame.begin_record(record);
    // Read after push_id, since a kept offset is found under the list's id.
    scroll_ = tracked_ ? *tracked_ : detail::kept_scroll(window);
    scroll_->set_extent(bounds_.size, {bounds_.width(), row_height_ * static_cast<float>(count_)});
    // Prepaint can run again on the same element, and the wheel listeners must not pile up.
    interactivity_.scroll_wheel.clear();
    interactivity_.scroll_wheel.push_back(detail::wheel_listener(*scroll_, false, true));
    const bool shown = detail::paints(style_);
    if (shown) {
        frame.begin_interactive(interactivity_, bounds_, record_,
                                style_.rare_looks->cursor.has_value());
    }
    // The rows that meet the list's bounds and the masks in force.
    Bounds visible =
        bounds_.intersect(frame.prepaint_mask().value_or(bounds_)).intersect(window.viewport());
    const float offset = scroll_->offset().y;
    std::size_t first = 0;
    std::size_t end = 0;
    if (shown && row_height_ > 0 && !visible.empty()) {
        float top = visible.top() - bounds_.top() + offset;
        float bottom = visible.bottom() - bounds_.top() + offset;
        // Rows of 20 in a list 100 high, scrolled by 50, cover 50 to 150: floor(2.5) = 2 and
        // ceil(7.5) = 8, so rows 2 to 7 are built. The clamp to 0 comes before the cast, as a
        // negative float has no unsigned value.
        first = static_cast<std::size_t>(std::max(std::floor(top / row_height_), 0.0f));
        end = std::min(count_, static_cast<std::size_t>(std::ceil(bottom / row_height_)));
        first = std::min(first, end);
    }
    rows_.clear();
    frame.push_prepaint_mask(bounds_);
    for (std::size_t i = first; i < end; ++i) {
        AnyElement& row = rows_.emplace_back(build_(i, window, app));
        // Layout nodes added here, during prepaint, make prepaint_view mark the view around the
        // list as not reusable.
        LayoutId id = row.request_layout(window, app);
        frame.layout().compute_at(id, {bounds_.width(), row_height_});
        Point at{bounds_.left(), bounds_.top() + static_cast<float>(i) * row_height_ - offset};
        frame.push_offset(at - frame.offset());
        row.prepaint(window, app);
        frame.pop_offset();
    }
    frame.pop_prepaint_mask();
    if (shown) {
        frame.end_interactive(interactivity_);
    }
    frame.end_record();
    frame.pop_id();
}

void UniformList::paint(Window& window, App& app) {
    if (!detail::paints(style_)) {
        return;
    }
    WindowFrame& frame = frame_of(window);
    Canvas& canvas = canvas_of(window);
    const Style& style = frame.paint_interactive(interactivity_, style_, record_);
    canvas.push_opacity(style.opacity);
    frame.mark_painted(record_);
    canvas.quad({bounds_, style.corner_radii, style.background, style.border_widths,
                 style.border_color, style.border_style});
    canvas.push_mask(bounds_, style.corner_radii);
    if (scroll_) {
        canvas.push_scroll_layer(bounds_, scroll_->layer_id(), {0, -scroll_->offset().y});
    }
    frame.push_id(id_);
    for (AnyElement& row : rows_) {
        row.paint(window, app);
    }
    frame.pop_id();
    if (scroll_) {
        // This closes the scroll layer; the next pop_mask closes the list's own mask.
        canvas.pop_mask();
    }
    canvas.pop_mask();
    canvas.pop_opacity();
}

}  // namespace fw
