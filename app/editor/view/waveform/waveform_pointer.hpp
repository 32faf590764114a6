#pragma once
// The waveform view's pointer bodies: a press picks the gesture by where it
// lands (overview strip, ruler, spectrum, wave area, marker flag), the wheel
// scrolls or zooms around the pointer, a pinch zooms. The drag that follows
// and its end are the editor core's.

#include <cstdint>

#include "app/editor/core/editor.hpp"
#include "framework/view/input.hpp"

namespace sound_app::editor::view::waveform {

// The zoom a wheel pixel makes with Ctrl, Alt or Super: e^(rate × delta).
inline constexpr double WHEEL_ZOOM_RATE = 0.01;

// Frames per pixel between the closest zoom and 1.5 views' worth of the
// whole document (at least 1).
double zoom_within_limits(double zoom, std::uint64_t length, float width);

void on_waveform_press(Editor& editor, EditorContext& cx, const fw::MouseDownEvent& event);
void on_waveform_marker_press(Editor& editor, EditorContext& cx, std::size_t marker,
                              const fw::MouseDownEvent& event);
// `header` is the width left of the frames (the timeline's track headers;
// 0 on the waveform).
void on_scroll_wheel(Editor& editor, EditorContext& cx, const fw::ScrollWheelEvent& event,
                     float header);
void on_zoom_gesture(Editor& editor, EditorContext& cx, const fw::PinchEvent& event, float header);

}  // namespace sound_app::editor::view::waveform
