/*
 * Paints lists of canvas items, keeps the canvas's measured bounds in an app global and turns
 * mouse events into the editor's drag gestures. Items are placed relative to the canvas's origin
 * and moved to window coordinates as they are painted. The bounds recorded here are what the drag
 * handlers later pass to their reader, so they have to be recorded before a drag can be placed
 * correctly.
 */
#include "app/editor/view/canvas/canvas_items.hpp"

#include <algorithm>

#include "framework/view/window_frame.hpp"

namespace sound_app::editor::view::canvas {

namespace {

fw::Bounds offset(fw::Bounds b, fw::Point by) {
    return {{b.left() + by.x, b.top() + by.y}, b.size};
}

// Needs at least one point, as it reads the first without looking; both callers skip empty lists.
fw::Path path_through(const std::vector<fw::Point>& points, fw::Point by) {
    fw::Path path;
    path.move_to({points.front().x + by.x, points.front().y + by.y});
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.line_to({points[i].x + by.x, points[i].y + by.y});
    }
    return path;
}

// Has one overload for each kind of item, so a kind added to the variant will not compile until it
// is handled here.
struct Painter {
    fw::Canvas& canvas;
    fw::Point origin;

    void operator()(const QuadItem& q) const {
        canvas.quad(
            fw::Quad::filled(offset(q.bounds, origin), q.colour, fw::Corners::all(q.radius)));
    }
    void operator()(const OutlineItem& o) const {
        // Only a border 2 wide is set and no fill colour.
        fw::Quad quad;
        quad.bounds = offset(o.bounds, origin);
        quad.radii = fw::Corners::all(o.radius);
        quad.border_widths = fw::Edges<float>::all(2);
        quad.border_color = o.colour;
        canvas.quad(quad);
    }
    void operator()(const ImageItem& i) const {
        // The image is laid out over its full bounds and the mask shows only the part inside the
        // clip. Without the pop, the items after it would be cut to this clip as well.
        canvas.push_mask(offset(i.clip, origin));
        canvas.image(offset(i.bounds, origin), i.image, i.filter);
        canvas.pop_mask();
    }
    void operator()(const StrokeItem& s) const {
        if (!s.points.empty()) {
            canvas.stroke_path(path_through(s.points, origin), s.width, s.colour);
        }
    }
    void operator()(const PolygonItem& p) const {
        if (!p.points.empty()) {
            // close() joins the last point back to the first, so the points need not repeat the
            // start.
            canvas.fill_path(path_through(p.points, origin).close(), p.colour);
        }
    }
};

}  // namespace

void paint_items(std::span<const CanvasItem> items, fw::Bounds bounds, fw::Window& window) {
    fw::Canvas& canvas = fw::canvas_of(window);
    canvas.push_mask(bounds);
    const Painter painter{canvas, bounds.origin};
    // Painted in list order, so a later item covers an earlier one where they overlap.
    for (const CanvasItem& item : items) {
        std::visit(painter, item);
    }
    canvas.pop_mask();
}

const CanvasBounds& canvas_bounds(fw::App& app) {
    return app.default_global<SoundCanvas>().bounds;
}

void record_canvas_bounds(fw::Bounds bounds, fw::Window& window, fw::App& app) {
    const CanvasBounds measured{.known = true,
                                .x = bounds.left(),
                                .y = bounds.top(),
                                .width = bounds.width(),
                                .height = bounds.height()};
    CanvasBounds& held = app.default_global<SoundCanvas>().bounds;
    // The first call always stores, because nothing is known yet. After that a redraw is asked for
    // only when a value differs; asking each time would keep the window drawing without end if
    // this is called from a frame.
    if (!held.known || held.x != measured.x || held.y != measured.y ||
        held.width != measured.width || held.height != measured.height) {
        held = measured;
        window.refresh();
    }
}

// Both handlers hold the editor weakly, so they do not keep it alive, and the result of update is
// dropped on purpose.
void carry_drags(const fw::WeakEntity<Editor>& editor, fw::Window& window, DragReader read) {
    fw::on_mouse_event<fw::MouseMoveEvent>(
        window, [editor, read](const fw::MouseMoveEvent& e, fw::DispatchPhase phase, fw::Window&,
                               fw::App& app) {
            if (phase != fw::DispatchPhase::Bubble || e.pressed_button != fw::MouseButton::Left) {
                return;
            }
            const DragFreely freely = e.modifiers.control ? DragFreely::Yes : DragFreely::No;
            (void)editor.update(app, [&](Editor& ed, EditorContext& cx) {
                // The bounds are read when the mouse moves, not when the handler is registered, so
                // a canvas resized in between is measured correctly. If the reader gives no point,
                // the gesture stays where it was.
                if (const auto point = read(ed, canvas_bounds(app), e.position, freely)) {
                    ed.drag_gesture(cx, *point);
                }
            });
        });
    fw::on_mouse_event<fw::MouseUpEvent>(
        window,
        [editor](const fw::MouseUpEvent& e, fw::DispatchPhase phase, fw::Window&, fw::App& app) {
            // The position is not checked, so letting go outside the canvas ends the gesture too.
            if (phase != fw::DispatchPhase::Bubble || e.button != fw::MouseButton::Left) {
                return;
            }
            (void)editor.update(app, [](Editor& ed, EditorContext& cx) { ed.end_gesture(cx); });
        });
}

}  // namespace sound_app::editor::view::canvas
