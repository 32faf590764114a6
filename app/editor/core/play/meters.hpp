#pragma once
// The meter part of the editor's tick: the engine's master and track peaks
// while playing, their fall after playback, the held peak, the input of a
// running take with its level history, and the live loudness of what
// plays, read from the engine's output tap. All on the UI thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "sound/dsp/loudness/live_loudness.hpp"

namespace sound_app::editor::play {

class EnginePlayback;

// A held peak stays this long unless a higher one comes.
inline constexpr std::chrono::milliseconds PEAK_HOLD{1500};
// One level value per tick of 40 ms, for at most 12 hours.
inline constexpr std::size_t LEVEL_HISTORY_MOST = 1'080'000;
inline constexpr double LEVEL_VALUES_PER_SECOND = 25.0;

// The live loudness meter of the current playback and the samples read
// from the tap; renewed each time playback starts.
struct LiveMeter {
    std::optional<dsp::LiveLoudness> loudness;
    std::vector<float> scratch;
    bool was_playing = false;
};

// The running take's level history: when capture began.
struct TakeLevels {
    std::optional<Instant> capturing_since;
};

// Halves the output pair (both 0 once the halved left is under 0.0001) and
// every track level; gives whether anything was above 0.
bool fall_idle(MeterRecord& meters);
// Takes the larger output value as the held peak when it is at least the
// held one, or when the held one is older than `PEAK_HOLD`.
void hold_peak(MeterRecord& meters, Instant now);
// Stores the input pair and, once capturing, fills the level history up to
// the value of `now` with the larger input value.
void note_input(MeterRecord& meters, TakeLevels& levels, float left, float right, bool capturing,
                Instant now);
// Feeds the interleaved samples to the meter and publishes its values.
void note_loudness(MeterRecord& meters, dsp::LiveLoudness& loudness,
                   std::span<const float> samples);

// The tick's meter step: gives whether the view needs a redraw.
bool update_meters(Editor& editor, EnginePlayback& playback, Instant now);

}  // namespace sound_app::editor::play
