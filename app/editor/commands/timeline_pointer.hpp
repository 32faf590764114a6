#pragma once
// The session timeline's pointer bodies: a press picks the gesture by where
// it lands (ruler, automation strip, a clip's body, edge or fade handle,
// an empty lane), a marker flag starts a marker move, a track header
// selects its track; and the track headers' controls and menus (mute,
// solo, volume, pan, duplicate, delete, the automation lane shown). The
// drag that follows a press and its end are the editor core's.

#include <cstdint>
#include <string>

#include "app/editor/core/editor.hpp"
#include "framework/view/input.hpp"

namespace sound_app::editor::commands {

void on_timeline_press(Editor& editor, EditorContext& cx, const fw::MouseDownEvent& event);
void on_timeline_marker_press(Editor& editor, EditorContext& cx, std::size_t marker,
                              const fw::MouseDownEvent& event);
// Selects the track; with two clicks or more also runs `rename` (the name
// sheet's opener, when one is given).
void on_track_header_click(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                           std::uint32_t clicks);

// The automation lane map is view state: no undo step.
void show_automation_lane(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                          const automation::Target& target);
void hide_automation_lane(Editor& editor, EditorContext& cx, std::uint64_t track_id);

// One undo step each ("Mute", "Solo"); the slider steps of one drag
// coalesce ("Volume", "Left and right", pan given as -100..100).
void on_mute_click(Editor& editor, EditorContext& cx, std::uint64_t track_id);
void on_solo_click(Editor& editor, EditorContext& cx, std::uint64_t track_id);
void on_track_volume_changed(Editor& editor, EditorContext& cx, std::uint64_t track_id,
                             double volume_db);
void on_track_pan_changed(Editor& editor, EditorContext& cx, std::uint64_t track_id, double value);
// A copy right after the track, named "{name} copy" ("Duplicate track");
// the track removed ("Delete track").
void duplicate_track(Editor& editor, EditorContext& cx, std::uint64_t track_id);
void delete_track(Editor& editor, EditorContext& cx, std::uint64_t track_id);

// Installs the bodies above as the session timeline's handlers.
void install_timeline_handlers(fw::App& app);

}  // namespace sound_app::editor::commands
