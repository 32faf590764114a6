#pragma once
// One horizontal level meter: a thin track filled from the left with the
// level on a 60 dB scale (-60 dB empty, 0 dB full), amber and then red
// near full scale, with an optional thin mark at a held peak. A pure
// function of its two values and the palette; holding peaks is the
// caller's business.

#include "framework/view/elements.hpp"

namespace sound_app::editor::view::transport {

// The fill's colour by how far it reaches.
enum class MeterZone : std::uint8_t { Normal, Warning, Hot };

// The share of the track a linear level reaches: (dB + 60) / 60 clamped to
// 0..1, a level of 1e-8 or less (or not a number) counting as -100 dB.
float meter_position(float level);
// Hot above 0.97, warning above 0.85, else normal.
MeterZone meter_zone(float position);
// The peak mark is drawn only beyond 0.01 of the track.
bool peak_mark_shown(float peak_position);

// The fill's colours that do not change with the theme.
fw::Hsla meter_normal_colour();
fw::Hsla meter_warning_colour();

// Takes the full width of its parent; pass a peak of 0 for no mark.
fw::AnyElement level_meter(float level, float peak, fw::App& app);

}  // namespace sound_app::editor::view::transport
