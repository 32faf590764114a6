/*
 * Lays children out in a box outside the normal flow, then shifts that box to its final place in
 * the window. The passes depend on each other in order: request_layout stores the node that
 * prepaint measures, and prepaint stores the record that paint marks.
 */
#include "framework/view/anchored.hpp"

#include <algorithm>

#include "framework/view/element_parts.hpp"

namespace fw {

LayoutId Anchored::request_layout(Window& window, App& app) {
    std::vector<LayoutId> ids;
    ids.reserve(children_.size());
    for (AnyElement& child : children_) {
        ids.push_back(child.request_layout(window, app));
    }
    // Must precede add_node, which is given this style.
    style_.position = Position::Fixed;
    layout_ = frame_of(window).layout().add_node(style_, ids);
    return layout_;
}

// With a window 800 wide, a box 200 wide, TopLeft at x 700 and no offset, the right edge would be
// 900: SwitchAnchor flips to 500, SnapToWindow slides to 600. The offset changes sign with the
// side, so it keeps pointing away from the position.
Point Anchored::place(Size size, Point at, const Bounds& window) const {
    bool right = anchor_ == Corner::TopRight || anchor_ == Corner::BottomRight;
    bool bottom = anchor_ == Corner::BottomLeft || anchor_ == Corner::BottomRight;
    auto origin = [&](bool from_right, bool from_bottom) {
        return Point{from_right ? at.x - size.width - offset_.x : at.x + offset_.x,
                     from_bottom ? at.y - size.height - offset_.y : at.y + offset_.y};
    };
    Point p = origin(right, bottom);
    if (fit_ == AnchoredFit::SwitchAnchor) {
        if ((!right && p.x + size.width > window.right()) || (right && p.x < window.left())) {
            right = !right;
        }
        if ((!bottom && p.y + size.height > window.bottom()) || (bottom && p.y < window.top())) {
            bottom = !bottom;
        }
        p = origin(right, bottom);
    }
    // The max comes last, so a box larger than the window keeps its left and top edges inside and
    // overflows right and bottom.
    p.x = std::max(std::min(p.x, window.right() - size.width), window.left());
    p.y = std::max(std::min(p.y, window.bottom() - size.height), window.top());
    return p;
}

void Anchored::prepaint(Window& window, App& app) {
    Bounds laid = frame_of(window).layout_bounds(layout_);
    Point origin = place(laid.size, position_.value_or(laid.origin), window.viewport());
    bounds_ = {origin, laid.size};
    ElementRecord record;
    record.kind = ElementKind::Anchored;
    record.bounds = bounds_;
    record.style = &style_;
    record_ = frame_of(window).begin_record(record);
    // The children were laid out around laid.origin; this difference carries them along to the
    // placed box.
    frame_of(window).push_offset(origin - laid.origin);
    for (AnyElement& child : children_) {
        child.prepaint(window, app);
    }
    frame_of(window).pop_offset();
    frame_of(window).end_record();
}

void Anchored::paint(Window& window, App& app) {
    frame_of(window).mark_painted(record_);
    for (AnyElement& child : children_) {
        child.paint(window, app);
    }
}

}  // namespace fw
