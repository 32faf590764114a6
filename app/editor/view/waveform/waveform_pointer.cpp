/*
 * Turns presses, wheel steps and pinches on the canvas into changes of the active document's view,
 * selection, playhead and current drag. on_waveform_press() finds the band under the pointer, from
 * the top down, and stores a Gesture in `editor.drag` that says how the moves after it are to be
 * read. The wheel and the pinch share zoom_around(), which keeps its result inside
 * zoom_within_limits(). A handler that finds no active document returns without a change.
 */
#include "app/editor/view/waveform/waveform_pointer.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "app/editor/view/waveform/waveform_geometry.hpp"

namespace sound_app::editor::view::waveform {

namespace geo = waveform;

namespace {

// The frame under canvas x, at least 0.
double frame_at(const DocumentView& view, float x) {
    // There is no upper limit here: past the end of the audio this goes on counting, and a press
    // on the canvas passes the result through held_frame().
    return std::max(0.0, view.scroll + static_cast<double>(x) * view.frames_per_pixel);
}

std::uint64_t held_frame(double frame, std::uint64_t length) {
    // The limit is applied before rounding, so a press in the empty room after the audio gives
    // `length` itself, one past the last frame.
    return static_cast<std::uint64_t>(std::llround(std::min(frame, static_cast<double>(length))));
}

// The new zoom anchored at the pointer, so the frame under it stays there.
void zoom_around(Editor& editor, EditorContext& cx, float pointer_x, float header, double divisor) {
    OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    DocumentView& view = document->view;
    const canvas::CanvasBounds& canvas = canvas::canvas_bounds(cx.app());
    // Both are distances in pixels from where the frames begin; an unmeasured canvas has no known
    // left edge, so the middle of the view stands still instead.
    const double anchor = canvas.known ? static_cast<double>(pointer_x - canvas.x - header)
                                       : static_cast<double>(view.view_width) / 2.0;
    const double old_zoom = view.frames_per_pixel;
    view.frames_per_pixel =
        zoom_within_limits(old_zoom / divisor, document->history.length_frames(), view.view_width);
    // At zoom 100, scroll 1000 and anchor 50 the pointer is on frame 6000; a divisor of 2 gives
    // zoom 50 and scroll 6000 - 2500 = 3500. The limited zoom must be used here, not the requested
    // one, or the frame would slip at the limits.
    clamp_view_scroll(*document, old_zoom * anchor + view.scroll - anchor * view.frames_per_pixel);
    cx.notify();
}

// A press in the spectrum: a band, a painted stroke or an outline begins.
void press_spectrum(Editor& editor, EditorContext& cx, const WaveRows& rows, float y,
                    std::uint64_t frame) {
    // The caller has checked that a document is active. The selection is copied first, so what is
    // not reset below, such as its channels, carries over.
    OpenDocument& document = *editor.active_document();
    const float r = spectrum_height_at(rows, y);
    Selection next = document.selection;
    next.start = frame;
    next.end = frame;
    next.band.reset();
    next.region.reset();
    Gesture gesture{.kind = GestureKind::SelectBand, .anchor_frame = frame};
    if (editor.spectral_tool == SpectralTool::Box) {
        const SpectrumAxis axis(document.history.sample_rate());
        gesture.anchor_hz = static_cast<float>(axis.frequency_at(r));
        // The band starts with no height, both limits at the pressed frequency, which the gesture
        // keeps as its anchor.
        next.band = Band{gesture.anchor_hz, gesture.anchor_hz};
    } else {
        PointList shape;
        shape.push_capped(frame, r);
        if (editor.spectral_tool == SpectralTool::Paint) {
            // The brush is the same size on screen at any zoom: at 100 frames a pixel it reaches
            // 1200 frames to each side, and in a spectrum 240 pixels high 0.05 of the height.
            shape.stroke =
                StrokeMargins{.frames = geo::BRUSH_PIXELS * document.view.frames_per_pixel,
                              .height = geo::BRUSH_PIXELS / std::max(rows.spectrum_height, 1.0f)};
        }
        next.region = std::make_shared<const PointList>(std::move(shape));
        gesture.kind = GestureKind::DrawArea;
    }
    editor.drag = gesture;
    editor.select(cx, std::move(next));
}

// A press in the wave area: a cursor, or with Shift the selection extended
// from its end farther from the pointer.
void press_wave(Editor& editor, EditorContext& cx, std::uint64_t frame, bool extend) {
    const OpenDocument& document = *editor.active_document();
    Selection next = document.selection;
    std::uint64_t anchor = frame;
    if (extend && next.start < next.end) {
        // For a selection from 100 to 200 the middle is 150: a press at 120 keeps 200 and gives
        // 120 to 200, a press at 300 keeps 100 and gives 100 to 300. Halving the difference rather
        // than the sum cannot overflow.
        const std::uint64_t middle = next.start + (next.end - next.start) / 2;
        anchor = frame < middle ? next.end : next.start;
        next.start = std::min(anchor, frame);
        next.end = std::max(anchor, frame);
    } else {
        next.start = frame;
        next.end = frame;
        next.band.reset();
        next.region.reset();
    }
    editor.drag = Gesture{.kind = GestureKind::SelectRange, .anchor_frame = anchor};
    editor.select(cx, std::move(next));
}

}  // namespace

double zoom_within_limits(double zoom, std::uint64_t length, float width) {
    // For 480000 frames in 800 pixels the widest zoom is 900 frames a pixel. A zoom that is not
    // finite gives the widest too, since std::clamp would let a NaN through.
    const double widest =
        std::max(1.0, 1.5 * static_cast<double>(std::max<std::uint64_t>(length, 1)) /
                          std::max(static_cast<double>(width), 50.0));
    return std::isfinite(zoom) ? std::clamp(zoom, CLOSEST_ZOOM, widest) : widest;
}

void on_waveform_press(Editor& editor, EditorContext& cx, const fw::MouseDownEvent& event) {
    const OpenDocument* document = editor.active_document();
    const canvas::CanvasBounds& canvas = canvas::canvas_bounds(cx.app());
    const auto rows = file_rows(editor, canvas);
    if (document == nullptr || !rows) {
        return;
    }
    const float x = event.position.x - canvas.x;
    const float y = event.position.y - canvas.y;
    // The overview and the ruler are tested before the click count, so a double click there
    // scrolls or seeks again rather than selecting everything.
    if (y < geo::OVERVIEW_BOTTOM) {
        editor.drag = Gesture{.kind = GestureKind::ScrollOverview};
        editor.scroll_to_fraction(cx, view_fraction_at(document->view, x));
        return;
    }
    const std::uint64_t length = document->history.length_frames();
    const std::uint64_t frame = held_frame(frame_at(document->view, x), length);
    if (y < geo::RULER_BOTTOM) {
        editor.drag = Gesture{.kind = GestureKind::Seek};
        editor.set_playhead(cx, frame, Locate::Yes);
        return;
    }
    if (event.click_count >= 2) {
        Selection everything = fresh_selection(0, length);
        editor.select(cx, std::move(everything));
        return;
    }
    if (rows->spectrum_top && y >= *rows->spectrum_top &&
        y < *rows->spectrum_top + rows->spectrum_height) {
        press_spectrum(editor, cx, *rows, y, frame);
        return;
    }
    press_wave(editor, cx, frame, event.modifiers.shift);
}

void on_waveform_marker_press(Editor& editor, EditorContext& cx, std::size_t marker,
                              const fw::MouseDownEvent& event) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    const session::Session* session = document->history.session();
    const session::document::File* file = document->history.audio_file();
    const auto& list = session != nullptr ? session->markers.get() : file->markers.get();
    // The index was taken when the flag was drawn, and the list may have become shorter since.
    if (marker >= list.size()) {
        return;
    }
    // A marker at frame 1000 pressed at frame 1300 is held 300 frames in, so that the offset can
    // be taken off again as it moves. The frames are unsigned, so a press at 900 must give 0
    // rather than a wrapped difference.
    const std::uint64_t start = list[marker]->start;
    const auto frame = static_cast<std::uint64_t>(std::llround(
        frame_at(document->view, event.position.x - canvas::canvas_bounds(cx.app()).x)));
    // A press left of the marker's frame grabs it at its frame.
    editor.drag = Gesture{.kind = GestureKind::MoveMarker,
                          .marker_index = marker,
                          .grab_offset = frame > start ? frame - start : 0};
    editor.set_playhead(cx, start, Locate::No);
}

void on_scroll_wheel(Editor& editor, EditorContext& cx, const fw::ScrollWheelEvent& event,
                     float header) {
    OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    const float dx = event.in_lines ? event.delta.x * geo::WHEEL_LINE : event.delta.x;
    const float dy = event.in_lines ? event.delta.y * geo::WHEEL_LINE : event.delta.y;
    const fw::Modifiers& keys = event.modifiers;
    // One line up or down is 24 pixels, a factor of e^0.24, about 1.27. Equal steps both ways
    // cancel out unless a limit is met between them.
    if (keys.control || keys.alt || keys.platform) {
        zoom_around(editor, cx, event.position.x, header,
                    std::exp(WHEEL_ZOOM_RATE * static_cast<double>(dy)));
        return;
    }
    DocumentView& view = document->view;
    // In a session a mostly vertical wheel moves the lanes; with Shift it moves along the time
    // instead.
    if (document->history.is_session() && std::abs(dy) > std::abs(dx) && !keys.shift) {
        view.lane_scroll = std::max(0.0f, view.lane_scroll - dy);
        cx.notify();
        return;
    }
    // Shift turns a vertical wheel into a horizontal one only when dx is 0, so a device that
    // reports a sideways movement keeps its own.
    const float d = keys.shift && dx == 0.0f ? dy : dx;
    clamp_view_scroll(*document, view.scroll - static_cast<double>(d) * view.frames_per_pixel);
    cx.notify();
}

void on_zoom_gesture(Editor& editor, EditorContext& cx, const fw::PinchEvent& event, float header) {
    // Written as a negated comparison so that a NaN delta is turned away too. A delta of 0.25
    // divides the zoom by 1.25, from 100 to 80 frames a pixel.
    if (!(event.delta > -1.0f)) {
        return;  // no zoom divides by zero or less
    }
    zoom_around(editor, cx, event.position.x, header, 1.0 + static_cast<double>(event.delta));
}

}  // namespace sound_app::editor::view::waveform
