/*
 * Lays out, records and paints an SVG element in three passes. request_layout creates the layout
 * node, prepaint reads its bounds and makes the record, and paint needs both.
 */
#include "framework/view/svg.hpp"

#include "framework/view/element_parts.hpp"

namespace fw {

LayoutId Svg::request_layout(Window& window, App&) {
    text_style_ = text_style(window);
    // Own text settings go over the inherited ones.
    style_.text->apply_to(text_style_, window.rem_size());
    layout_ = frame_of(window).layout().add_node(style_, {});
    return layout_;
}

void Svg::prepaint(Window& window, App&) {
    bounds_ = frame_of(window).layout_bounds(layout_);
    ElementRecord record =
        detail::styled_record(ElementKind::Svg, id_ ? &*id_ : nullptr, bounds_, style_);
    // Points at the member, not at a local that would end with this call.
    record.text_style = &text_style_;
    record_ = detail::begin_leaf_record(window, record.id, record);
}

void Svg::paint(Window& window, App&) {
    if (!detail::paints(style_)) {
        return;
    }
    frame_of(window).mark_painted(record_);
    // Rasterised at device pixels, so that icons stay sharp at scale 2.
    const float scale = window.scale_factor();
    // Rounded up: 10.5 wide at scale 1.5 is 15.75, so 16 pixels.
    auto width = static_cast<std::uint32_t>(std::ceil(bounds_.width() * scale));
    auto height = static_cast<std::uint32_t>(std::ceil(bounds_.height() * scale));
    std::optional<Image> image = frame_of(window).svg_image(path_, width, height, colors_);
    if (!image) {
        return;
    }
    Canvas& canvas = canvas_of(window);
    canvas.push_opacity(style_.opacity);
    if (colors_ == SvgColors::Own) {
        canvas.image(bounds_, *image);
    } else {
        // Worked out afresh, so the mask takes the text colour in force at paint time.
        TextStyle now = text_style(window);
        style_.text->apply_to(now, window.rem_size());
        canvas.svg_mask(bounds_, *image, now.color);
    }
    canvas.pop_opacity();
}

}  // namespace fw
