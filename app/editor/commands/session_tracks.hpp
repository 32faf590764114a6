#pragma once
// A session's tracks from their headers, menus and the mixer: deleting and
// duplicating a track; its volume, pan, mute and solo, which a playing
// graph takes at once as commands; its kind, crossfade curve and send to
// the shared room, which bring a new graph.

#include <array>
#include <cstdint>
#include <string_view>

#include "app/editor/commands/texts.hpp"
#include "app/editor/core/editor.hpp"

namespace sound_app::editor::commands {

// A track header's click: selects the track; with two clicks or more also
// opens its name sheet.
void on_track_header_click(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                           std::uint32_t clicks);

// The automation lane map is view state: no undo step.
void show_automation_lane(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                          const session::automation::Target& target);
void hide_automation_lane(Editor& editor, EditorContext& cx, std::uint64_t track_id);

// Removes the track and the media no clip plays any more, as one step
// "Delete track"; no track and no clips are selected afterwards.
void delete_track(Editor& editor, EditorContext& cx, std::uint64_t track_id);
// Inserts a copy named "{name} copy" after the track, with new ids for it
// and each of its clips, and selects it; one step "Duplicate track".
void duplicate_track(Editor& editor, EditorContext& cx, std::uint64_t track_id);

// The volume slider (dB): one step "Volume" per drag.
void set_track_volume(Editor& editor, EditorContext& cx, std::uint64_t track_id, double volume_db);
// The pan control, -100 (left) to 100 (right): one step "Left and right"
// per drag.
void set_track_pan(Editor& editor, EditorContext& cx, std::uint64_t track_id, double pan_percent);
// Flip the track's mute or solo as one step "Mute" or "Solo".
void toggle_track_mute(Editor& editor, EditorContext& cx, std::uint64_t track_id);
void toggle_track_solo(Editor& editor, EditorContext& cx, std::uint64_t track_id);

// The send slider "To shared room": the send to the session's first bus,
// made as "Shared room" with its reverb when the session has none. At
// -60 dB or lower the track keeps no send; above 6 dB it is held at 6 dB.
// One step "Room send" per drag.
inline constexpr float ROOM_SEND_MAX_DB = 6.0f;
void set_room_send(Editor& editor, EditorContext& cx, std::uint64_t track_id, double level_db);

// The "track-kind" choices in the order offered.
struct TrackKindChoice {
    std::string_view CommandTexts::* label;
    session::TrackKind kind;
};
inline constexpr std::array<TrackKindChoice, 4> TRACK_KIND_CHOICES = {{
    {&CommandTexts::kind_voice, session::TrackKind::Dialogue},
    {&CommandTexts::kind_music, session::TrackKind::Music},
    {&CommandTexts::kind_sound_effects, session::TrackKind::Effects},
    {&CommandTexts::kind_room, session::TrackKind::Ambience},
}};
// The track's kind from its choice (a choice past the list changes
// nothing); music gets ducking at 10 dB unless it ducks already, every
// other kind none. One step "Track kind".
void set_track_kind(Editor& editor, EditorContext& cx, std::uint64_t track_id, std::size_t choice);

// The "crossfade" choices in the order offered.
struct CrossfadeChoice {
    std::string_view CommandTexts::* label;
    std::string_view CommandTexts::* description;
    session::FadeShape shape;
};
inline constexpr std::array<CrossfadeChoice, 3> CROSSFADE_CHOICES = {{
    {&CommandTexts::curve_smooth, &CommandTexts::curve_smooth_about,
     session::FadeShape::EqualPower},
    {&CommandTexts::curve_straight, &CommandTexts::curve_straight_about,
     session::FadeShape::Linear},
    {&CommandTexts::curve_gentle, &CommandTexts::curve_gentle_about, session::FadeShape::SCurve},
}};
// The track's crossfade curve from its choice, with every overlap of its
// clips faded again in that shape. One step "Crossfade curve".
void set_crossfade_curve(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                         std::size_t choice);

}  // namespace sound_app::editor::commands
