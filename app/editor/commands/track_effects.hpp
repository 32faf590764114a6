#pragma once
// A session track's effects: one added, one removed, and a parameter moved
// live from the effect's controls. Adding and removing change what the
// playing graph is made of, so a new graph follows; a parameter drag only
// changes values, which the playing graph takes at once.

#include <cstdint>

#include "app/editor/core/editor.hpp"

namespace sound_app::editor::commands {

// A track holds at most this many effects.
inline constexpr std::size_t TRACK_EFFECT_LIMIT = 32;

// Appends `effect`, switched on, to the track's effects as one step
// "Track effects"; refused with a toast when the track is full.
void add_track_effect(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                      session::Effect effect);
// Removes the track's effect at `index` as one step.
void remove_track_effect(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                         std::size_t index);
// The track's effect at `index` becomes `effect` (the same kind, new
// values): changes less than 600 ms apart make one step, and the playing
// graph gets the values as commands instead of being built again.
void set_track_effect_params_live(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                                  std::size_t index, const session::Effect& effect);

// The session's master volume from its fader: changes less than 600 ms
// apart make one step "Master volume", and the playing graph takes the
// value as a command instead of being built again.
void set_master_volume(Editor& editor, EditorContext& cx, float volume_db);

}  // namespace sound_app::editor::commands
