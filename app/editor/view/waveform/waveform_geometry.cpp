/*
 * Splits the canvas's height into the bands where waves and spectrum lie, and reads a pointer on
 * that canvas back as a frame, a height and an edge. wave_rows() is the base: file_rows() gives it
 * the measured canvas and the active file, and waveform_drag_point() reads the pointer against the
 * result. Nothing is kept between calls.
 */
#include "app/editor/view/waveform/waveform_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace sound_app::editor::view::waveform {

using namespace waveform;

// A height of 468 leaves 400 pixels below the ruler. With the spectrum on, the waves get 168 of
// them (84 for each of two channels) and the spectrum the other 232, from y 236; with it off, two
// channels get 200 each.
WaveRows wave_rows(float height, std::size_t channels, bool spectrum) {
    const float below = std::max(height - RULER_BOTTOM, LEAST_WAVE_AREA);
    WaveRows rows;
    float waves = below;
    rows.wave_bottom = height;
    if (spectrum) {
        waves = WAVE_SHARE * below;
        rows.spectrum_top = RULER_BOTTOM + waves;
        rows.spectrum_height = (1 - WAVE_SHARE) * below;
        rows.wave_bottom = *rows.spectrum_top;
    }
    rows.channel_height = waves / static_cast<float>(std::max<std::size_t>(channels, 1));
    return rows;
}

float spectrum_height_at(const WaveRows& rows, float y) {
    // Rows without a spectrum have height 0, and drags are read against them too, so the divisor
    // is kept at 1 or more.
    return std::clamp((y - rows.spectrum_top.value_or(0.0f)) / std::max(rows.spectrum_height, 1.0f),
                      0.0f, 1.0f);
}

double view_fraction_at(const DocumentView& view, float x) {
    return static_cast<double>(x) / std::max(static_cast<double>(view.view_width), 1.0);
}

std::optional<WaveRows> file_rows(const Editor& editor, const canvas::CanvasBounds& canvas) {
    const OpenDocument* document = editor.active_document();
    if (!canvas.known || document == nullptr) {
        return std::nullopt;
    }
    const session::document::File* file = document->history.audio_file();
    if (file == nullptr) {
        return std::nullopt;
    }
    return wave_rows(canvas.height, file->audio->channel_count(), editor.edit_preferences.spectrum);
}

namespace {

ViewEdge edge_at(const DocumentView& view, float x) {
    // Right wins in a view under 16 pixels wide, where x can be near both edges. A pointer dragged
    // past an edge still counts as at it.
    if (x > view.view_width - EDGE_PIXELS) {
        return ViewEdge::Right;
    }
    return x < EDGE_PIXELS ? ViewEdge::Left : ViewEdge::None;
}

}  // namespace

std::optional<DragPoint> waveform_drag_point(const Editor& editor,
                                             const canvas::CanvasBounds& canvas, fw::Point pointer,
                                             DragFreely freely) {
    const OpenDocument* document = editor.active_document();
    const auto rows = file_rows(editor, canvas);
    if (document == nullptr || !rows) {
        return std::nullopt;
    }
    const DocumentView& view = document->view;
    const float x = pointer.x - canvas.x;
    const float y = pointer.y - canvas.y;
    const double length = static_cast<double>(document->history.length_frames());
    // Canvas x 100 at 256 frames a pixel and scroll 1000 gives frame 26600; a pointer past either
    // end of the audio is held at that end.
    const double at = static_cast<double>(x) * view.frames_per_pixel + view.scroll;
    DragPoint point;
    point.frame = to_frame(std::clamp(at, 0.0, length));
    point.freely = freely;
    point.height = spectrum_height_at(*rows, y);
    point.view_fraction = view_fraction_at(view, x);
    point.edge = edge_at(view, x);
    point.x = x;
    point.y = y;
    if (editor.drag &&
        std::hypot(x - editor.drag->last_x, y - editor.drag->last_y) >= DRAW_STEP_PIXELS) {
        point.adds_point = AddsPoint::Yes;
    }
    return point;
}

}  // namespace sound_app::editor::view::waveform
