/*
 * Records what a frame paints as one flat list of primitives and a table of masks they index into.
 * begin_frame empties both and resets the stacks; paint calls then fade by the opacity in force
 * and append through push, which stamps the current element and mask. Popping a mask leaves its
 * table entry, so indices held by primitives stay valid until the next clear.
 */
#include "framework/view/scene.hpp"

#include <algorithm>
#include <utility>

#include "framework/core/error.hpp"

namespace fw {

Path& Path::move_to(Point p) {
    verbs_.push_back(Verb::MoveTo);
    points_.push_back(p);
    return *this;
}

Path& Path::line_to(Point p) {
    verbs_.push_back(Verb::LineTo);
    points_.push_back(p);
    return *this;
}

Path& Path::cubic_to(Point c1, Point c2, Point to) {
    verbs_.push_back(Verb::CubicTo);
    points_.insert(points_.end(), {c1, c2, to});
    return *this;
}

Path& Path::close() {
    // Adds no point, so a reader pairing verbs with points must not advance here: a move, a cubic
    // and a close are three verbs and four points.
    verbs_.push_back(Verb::Close);
    return *this;
}

Path Path::polyline(std::span<const Point> points) {
    Path path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        i == 0 ? path.move_to(points[i]) : path.line_to(points[i]);
    }
    return path;
}

Path Path::translated(Point by) const {
    Path moved = *this;
    for (Point& p : moved.points_) {
        p = p + by;
    }
    return moved;
}

void Scene::clear(Size size) {
    viewport = size;
    primitives.clear();
    masks.clear();
    Bounds window{{0, 0}, size};
    // Mask 0 is its own parent, and a fresh canvas stack refers to it by index, so it must be the
    // first one pushed after the clear.
    masks.push_back({window, window, {}, 0, 0, {}});
}

void Canvas::begin_frame(Size viewport) {
    scene_.clear(viewport);
    mask_stack_ = {0};
    opacity_stack_ = {1};
    element_ = 0;
}

// Made where it lies in the scene: a variant built first and moved in
// would be visited twice more for each of a frame's thousand primitives.
template <class Kind>
void Canvas::push(Kind kind) {
    Primitive& added = scene_.primitives.emplace_back();
    added.kind.emplace<Kind>(std::move(kind));
    added.element = element_;
    added.mask = mask_stack_.back();
}

void Canvas::quad(Quad quad) {
    bool has_border = std::max({quad.border_widths.top, quad.border_widths.right,
                                quad.border_widths.bottom, quad.border_widths.left}) > 0 &&
                      !quad.border_color.transparent();
    bool has_background = quad.background && !quad.background->transparent();
    if (quad.bounds.empty() || (!has_border && !has_background)) {
        return;
    }
    if (quad.background) {
        quad.background = faded(*quad.background);
    }
    quad.border_color = faded(quad.border_color);
    quad.radii = quad.radii.clamped_to(quad.bounds.size);
    push(std::move(quad));
}

void Canvas::shadows(const Bounds& box, const Corners& radii, std::span<const BoxShadow> shadows) {
    // Later primitives paint over earlier ones, so the list is walked backwards: shadows a, b are
    // pushed as b, a.
    for (auto shadow = shadows.rbegin(); shadow != shadows.rend(); ++shadow) {
        if (shadow->color.transparent()) {
            continue;
        }
        BoxShadow painted = *shadow;
        painted.color = faded(painted.color);
        painted.blur = std::clamp(painted.blur, 0.0f, 60.0f);
        push(Shadow{box, radii.clamped_to(box.size), painted});
    }
}

void Canvas::fill_path(Path path, Hsla color) {
    if (!path.empty()) {
        push(PathPrimitive{std::move(path), faded(color), PathMode::FillEvenOdd, 0});
    }
}

void Canvas::stroke_path(Path path, float width, Hsla color) {
    if (!path.empty() && width > 0) {
        push(PathPrimitive{std::move(path), faded(color), PathMode::Stroke, width});
    }
}

void Canvas::image(const Bounds& bounds, Image image, const Corners& radii) {
    if (!bounds.empty()) {
        // Pixels have no single colour to fade, so the opacity travels with the primitive.
        push(ImagePrimitive{bounds, radii.clamped_to(bounds.size), std::move(image),
                            element_opacity()});
    }
}

void Canvas::image(const Bounds& bounds, Image image, ImageFilter filter) {
    if (!bounds.empty()) {
        push(ImagePrimitive{bounds, {}, std::move(image), element_opacity(), filter});
    }
}

void Canvas::svg_mask(const Bounds& bounds, Image mask, Hsla color) {
    if (mask.format() != PixelFormat::Alpha8) {
        FW_FATAL("an svg mask must be an Alpha8 image");
    }
    if (!bounds.empty()) {
        push(MaskPrimitive{bounds, std::move(mask), faded(color)});
    }
}

void Canvas::glyphs(GlyphRun run) {
    if (!run.text.empty()) {
        run.color = faded(run.color);
        push(std::move(run));
    }
}

void Canvas::push_mask(const Bounds& bounds, const Corners& radii) {
    std::uint32_t parent = mask_stack_.back();
    Bounds clipped = scene_.masks[parent].bounds.intersect(bounds);
    // The two rectangles differ once clipped: inside a mask spanning x 0 to 100, pushing 50 to 150
    // stores bounds 50 to 100 but own 50 to 150, which keeps the rounded corners where the full
    // box has them.
    scene_.masks.push_back({clipped, bounds, radii.clamped_to(bounds.size), parent, 0, {}});
    mask_stack_.push_back(static_cast<std::uint32_t>(scene_.masks.size() - 1));
}

void Canvas::push_scroll_layer(const Bounds& bounds, std::uint64_t layer, Point offset) {
    push_mask(bounds);
    ContentMask& mask = scene_.masks.back();
    mask.layer = layer;
    mask.layer_offset = offset;
}

void Canvas::pop_mask() {
    // The bottom entry is the window's mask and must remain, since push and mask_bounds read
    // back() without checking.
    if (mask_stack_.size() == 1) {
        FW_FATAL("pop_mask without push_mask");
    }
    mask_stack_.pop_back();
}

Canvas::Layer Canvas::begin_layer() {
    // Only the stacks are swapped: the layer's primitives and masks still join the same scene, and
    // whatever it leaves pushed is dropped when end_layer puts the saved stacks back.
    Layer saved{std::exchange(mask_stack_, {0}), std::exchange(opacity_stack_, {1})};
    return saved;
}

void Canvas::end_layer(Layer saved) {
    mask_stack_ = std::move(saved.masks);
    opacity_stack_ = std::move(saved.opacities);
}

}  // namespace fw
