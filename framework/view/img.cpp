/*
 * Lays out, records and draws one picture as a leaf of the element tree. Layout keeps the leaf's
 * id, prepaint turns that id into bounds and an element record, and paint draws from both, so the
 * three have to run in this order.
 */
#include "framework/view/img.hpp"

#include <algorithm>

#include "framework/view/element_parts.hpp"

namespace fw {

LayoutId Img::request_layout(Window& window, App&) {
    // Copied into the callback, because layout calls it after this method has returned.
    const auto natural =
        Size{static_cast<float>(image_.width()), static_cast<float>(image_.height())};
    layout_ = frame_of(window).layout().add_leaf(
        style_,
        [natural](std::optional<float> known_width, std::optional<float> known_height,
                  AvailableSpace, AvailableSpace) -> Measured {
            // A zero height gives ratio 1, so nothing divides by zero. A 200 x 100 image has ratio
            // 2: a known width of 50 gives a height of 25.
            float ratio = natural.height > 0 ? natural.width / natural.height : 1;
            if (known_width && !known_height) {
                return {{*known_width, ratio > 0 ? *known_width / ratio : 0}, std::nullopt};
            }
            if (known_height && !known_width) {
                return {{*known_height * ratio, *known_height}, std::nullopt};
            }
            return {{known_width.value_or(natural.width), known_height.value_or(natural.height)},
                    std::nullopt};
        });
    return layout_;
}

void Img::prepaint(Window& window, App&) {
    bounds_ = frame_of(window).layout_bounds(layout_);
    ElementRecord record =
        detail::styled_record(ElementKind::Image, id_ ? &*id_ : nullptr, bounds_, style_);
    record.a11y = &a11y_;
    record_ = detail::begin_leaf_record(window, record.id, record);
}

void Img::paint(Window& window, App&) {
    // Leaves before anything is pushed, so the opacity stack stays balanced.
    if (!detail::paints(style_)) {
        return;
    }
    Canvas& canvas = canvas_of(window);
    canvas.push_opacity(style_.opacity);
    frame_of(window).mark_painted(record_);
    canvas.shadows(bounds_, style_.corner_radii, style_.rare_looks->shadows);
    if (fit_ == ObjectFit::Fill) {
        canvas.image(bounds_, image_, style_.corner_radii);
    } else {
        float sx = bounds_.width() / static_cast<float>(std::max(image_.width(), 1u));
        float sy = bounds_.height() / static_cast<float>(std::max(image_.height(), 1u));
        // A 200 x 100 image in a 100 x 100 box has sx 0.5 and sy 1. Contain draws 100 x 50, 25
        // down; Cover draws 200 x 100 from -50, and the mask cuts the sides.
        float scale = fit_ == ObjectFit::Contain ? std::min(sx, sy) : std::max(sx, sy);
        Size size{static_cast<float>(image_.width()) * scale,
                  static_cast<float>(image_.height()) * scale};
        Bounds dest{{bounds_.left() + (bounds_.width() - size.width) / 2,
                     bounds_.top() + (bounds_.height() - size.height) / 2},
                    size};
        canvas.push_mask(bounds_, style_.corner_radii);
        canvas.image(dest, image_);
        canvas.pop_mask();
    }
    canvas.pop_opacity();
}

}  // namespace fw
