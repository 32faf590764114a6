#pragma once
// The rules the views that show time and tracks share: the spacing of the
// time ruler's ticks for a zoom, the text of a tick, and a track's colour.

#include <cstdint>
#include <string>

#include "framework/view/color.hpp"
#include "sound/document/session.hpp"

namespace sound_app::editor::view::ruler {

// The tick step in seconds: the smallest of 1 ms … 30 min that puts ticks
// at least 90 px apart, else an hour.
double pick_step(double pixels_per_second);
// The pixels per second of a view at `frames_per_pixel`.
double pixels_per_second(std::uint32_t sample_rate, double frames_per_pixel);

// The label of the tick at `seconds` when ticks are `step` seconds apart:
// "1:15", "1:02:05", with hundredths below a step of 1 s ("0:02.50") and
// milliseconds below 0.01 s ("0:00.125").
std::string tick_label(double seconds, double step);

}  // namespace sound_app::editor::view::ruler

namespace sound_app::editor::view::ruler {

// The colour of track `track_id` of kind `kind`: a named colour by kind;
// Dialogue tracks take blue, pink and violet in turn by how many Dialogue
// tracks come before them in `tracks` (all of them when no track has the
// id).
fw::Hsla track_colour(const session::SharedList<session::Track>& tracks, std::uint64_t track_id,
                      session::TrackKind kind);

}  // namespace sound_app::editor::view::ruler
