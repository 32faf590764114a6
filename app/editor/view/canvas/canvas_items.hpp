#pragma once
// The canvases of the sound area (the waveform view and the session
// timeline) do their geometry while they render and hand a list of drawing
// items to one canvas element. This is that canvas's part: the items, their
// painting offset by the canvas origin inside a mask of the canvas, the
// prepaint that records the canvas bounds in the editor for the next
// render, and the window-wide listeners that carry a drag on outside it.

#include <variant>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "framework/view/elements.hpp"
#include "framework/view/image.hpp"

namespace sound_app::editor::view::canvas {

struct QuadItem {
    fw::Bounds bounds;
    fw::Hsla colour;
    float radius = 0;
};
// A 2 px border in the colour, no fill.
struct OutlineItem {
    fw::Bounds bounds;
    fw::Hsla colour;
    float radius = 0;
};
// Scaled into `bounds`, seen only inside `clip`.
struct ImageItem {
    fw::Image image;
    fw::Bounds bounds;
    fw::Bounds clip;
    fw::ImageFilter filter = fw::ImageFilter::Smooth;
};
struct StrokeItem {
    std::vector<fw::Point> points;
    fw::Hsla colour;
    float width = 1;
};
struct PolygonItem {
    std::vector<fw::Point> points;
    fw::Hsla colour;
};

using CanvasItem = std::variant<QuadItem, OutlineItem, ImageItem, StrokeItem, PolygonItem>;

// Paints the items in order, offset by the origin of `bounds`, nothing
// outside `bounds`. Path alphas follow the window's element opacity.
void paint_items(std::span<const CanvasItem> items, fw::Bounds bounds, fw::Window& window);

// Where the sound area's canvas was last painted (window pixels), written
// in its prepaint; the views' geometry and the commands' presses read
// pointers against it.
struct CanvasBounds {
    bool known = false;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The app global holding the sound area's canvas bounds.
struct SoundCanvas {
    CanvasBounds bounds;
};
const CanvasBounds& canvas_bounds(fw::App& app);

// The prepaint of both canvases: stores the bounds in `SoundCanvas` and
// asks for another frame when they changed.
void record_canvas_bounds(fw::Bounds bounds, fw::Window& window, fw::App& app);

// How a canvas's view reads a pointer at a window position for the drag in
// progress; none while it cannot (no canvas measured, no such document).
using DragReader = std::optional<DragPoint> (*)(const Editor& editor, const CanvasBounds& canvas,
                                                fw::Point pointer, DragFreely freely);

// Registered by each paint for that frame: a left-button pointer move, as
// `read` reads it, continues the editor's drag, a left-button release ends
// it, wherever in the window.
void carry_drags(const fw::WeakEntity<Editor>& editor, fw::Window& window, DragReader read);

}  // namespace sound_app::editor::view::canvas
