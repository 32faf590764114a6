#pragma once
// Where the waveform view puts things on its canvas, in pixels from the
// canvas's top left, and how a pointer there reads as frames and heights:
// the one statement of the view's geometry, which its painting, the
// commands' presses and the drags that follow share.

#include <cstddef>
#include <optional>

#include "app/editor/core/editor.hpp"
#include "app/editor/view/canvas/canvas_items.hpp"
#include "framework/core/geometry.hpp"

namespace sound_app::editor::view::waveform {

namespace waveform {
inline constexpr float OVERVIEW_BOTTOM = 36;
inline constexpr float RULER_BOTTOM = 68;
inline constexpr float TILE_COLUMNS = 256;
inline constexpr float UNMEASURED_WIDTH = 800;
inline constexpr float UNMEASURED_HEIGHT = 400;
// The waves keep at least this much height below the ruler.
inline constexpr float LEAST_WAVE_AREA = 40;
// The waves' share of the height below the ruler when the spectrum shows.
inline constexpr float WAVE_SHARE = 0.42f;
// A drag within this distance of either edge scrolls the view.
inline constexpr float EDGE_PIXELS = 8;
// Drawing adds a point only once the pointer is this far from the last one.
inline constexpr float DRAW_STEP_PIXELS = 2;
// A painted stroke's brush reaches this far on each side.
inline constexpr float BRUSH_PIXELS = 12;
// A wheel step given in lines counts this many pixels.
inline constexpr float WHEEL_LINE = 24;
}  // namespace waveform

// The rows of the channels: where each starts, its height, and where the
// spectrum starts (the bottom of the waves) when it is shown.
struct WaveRows {
    float channel_height = 0;
    float wave_bottom = 0;
    std::optional<float> spectrum_top;
    float spectrum_height = 0;
};
WaveRows wave_rows(float height, std::size_t channels, bool spectrum);

// The pointer's height on the spectrum: 0 at its top, 1 at its bottom.
float spectrum_height_at(const WaveRows& rows, float y);

// Where canvas x lies along the view: 0 at its left edge, 1 at its right.
double view_fraction_at(const DocumentView& view, float x);

// The rows of the editor's active single file on its measured canvas; none
// before the canvas is measured or for a session.
std::optional<WaveRows> file_rows(const Editor& editor, const canvas::CanvasBounds& canvas);

// A pointer move of a drag on the waveform, read as the editor's gestures
// take it; none before the canvas is measured or without a single file.
std::optional<DragPoint> waveform_drag_point(const Editor& editor,
                                             const canvas::CanvasBounds& canvas, fw::Point pointer,
                                             DragFreely freely);

}  // namespace sound_app::editor::view::waveform
