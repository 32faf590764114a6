#pragma once
// A session track's effects: added, removed, moved, switched, a parameter
// moved live from the effect's controls, the track's quick fixes and its
// ducking. Changing what the playing graph is made of brings a new graph;
// a parameter drag only changes values, which the playing graph takes at
// once as commands.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/editor/commands/texts.hpp"
#include "app/editor/core/editor.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace sound_app::editor::commands {

// A track holds at most this many effects.
inline constexpr std::size_t TRACK_EFFECT_LIMIT = 32;

// A switch's new state, as its control gives it.
enum class Switched : std::uint8_t { Off, On };
// A switch control's state.
constexpr Switched switched(bool on) {
    return on ? Switched::On : Switched::Off;
}

// Appends `effect`, switched on, to the track's effects as one step
// "Track effects"; a full track is refused with a toast and no step. Gives
// the new effect's index.
std::optional<std::size_t> add_track_effect(Editor& editor, EditorContext& cx,
                                            std::uint64_t track_id, session::Effect effect);
// A live kind with its default values on the selected track (the effect
// menus in a session). None when nothing was added.
std::optional<std::size_t> add_effect_to_selected_track(Editor& editor, EditorContext& cx,
                                                        dsp::EffectKind kind);
// Removes the track's effect at `index` as one step; later ones move up.
void remove_track_effect(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                         std::size_t index);
// Swaps the effect at `index` (at least 1) with the one before it, its
// switch and automation with it.
void move_track_effect_up(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                          std::size_t index);
// Switches the effect at `index` on or off as one step.
void switch_track_effect(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                         std::size_t index, Switched state);
// The track's effect at `index` becomes `effect` (the same kind, new
// values): changes less than 600 ms apart make one step, and the playing
// graph gets the values as commands instead of being built again.
void set_track_effect_params_live(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                                  std::size_t index, const session::Effect& effect);

// The session's master volume from its fader: changes less than 600 ms
// apart make one step "Master volume", and the playing graph takes the
// value as a command instead of being built again.
void set_master_volume(Editor& editor, EditorContext& cx, float volume_db);

// The six quick fixes of a track's fixes panel. Each one's value is its row
// in `QUICK_FIXES`, which holds its texts and the kind of effect it puts on.
enum class TrackFix : std::uint8_t {
    ReduceNoise = 0,
    RemoveHum = 1,
    EvenOutVolume = 2,
    SoftenEss = 3,
    ClearerVoice = 4,
    LowerMusic = 5,
};
// A quick fix: its texts and the effect that is it on a track; the last
// one, the ducking, has no effect.
struct QuickFix {
    std::string_view CommandTexts::* name;
    std::string_view CommandTexts::* description;
    // The effect's technical name is the fix's other name.
    std::optional<dsp::EffectKind> effect;
};
inline constexpr std::size_t DUCKING_FIX = static_cast<std::size_t>(TrackFix::LowerMusic);
inline constexpr std::array<QuickFix, 6> QUICK_FIXES{{
    {&CommandTexts::fix_0, &CommandTexts::fix_0_text, dsp::EffectKind::Gate},
    {&CommandTexts::fix_1, &CommandTexts::fix_1_text, dsp::EffectKind::Hum},
    {&CommandTexts::fix_2, &CommandTexts::fix_2_text, dsp::EffectKind::Compressor},
    {&CommandTexts::fix_3, &CommandTexts::fix_3_text, dsp::EffectKind::DeEsser},
    {&CommandTexts::fix_4, &CommandTexts::fix_4_text, dsp::EffectKind::Equalizer},
    {&CommandTexts::fix_5, &CommandTexts::fix_5_text, std::nullopt},
}};
// The fix of a row of that table; none past its end.
std::optional<TrackFix> track_fix_of_row(std::size_t row);
// The fix's label (also its undo step) and its line of description, in the
// current language.
std::string_view track_fix_label(TrackFix fix);
std::string_view track_fix_description(TrackFix fix);
// The fix of row `fix` is on: an enabled insert of its effect, or the
// track's ducking. The one answer for the panel's switch and the fix
// commands: an insert of the kind switched off does not count, and
// switching the fix on replaces it by the fix's own.
bool quick_fix_on(const session::Track& track, std::size_t fix);

// On: the fix's preset in its place among the fixes (an earlier one of the
// same kind removed first), or ducking at 10 dB. Off: every effect of the
// fix's kind removed, or ducking. One step under the fix's label.
void switch_track_fix(Editor& editor, EditorContext& cx, std::uint64_t track_id, TrackFix fix,
                      Switched state);

// The amount music is lowered under speech: at 0.4 dB or less ducking goes
// off. Coalesces with the track's effect parameter drags.
inline constexpr float DUCKING_OFF_AT_DB = 0.4f;
void set_ducking_amount(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                        double amount_db);

}  // namespace sound_app::editor::commands
