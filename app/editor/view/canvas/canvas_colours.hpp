#pragma once
// The colours the sound area's canvases (the waveform view and the session
// timeline) draw in, read from the current palette once per frame.

#include "framework/core/app.hpp"
#include "framework/view/color.hpp"

namespace sound_app::editor::view::canvas {

struct CanvasColours {
    fw::Hsla canvas;
    fw::Hsla bar;
    fw::Hsla border;
    fw::Hsla strong_border;
    fw::Hsla primary;
    fw::Hsla selected_row;
    fw::Hsla selection;
    fw::Hsla secondary_text;
    fw::Hsla lane_inset;
    fw::Hsla muted_text;
    fw::Hsla recording;
    fw::Hsla fade_shade;
    fw::Hsla marker;
};

CanvasColours canvas_colours(fw::App& app);

}  // namespace sound_app::editor::view::canvas
