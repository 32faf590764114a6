#pragma once
// The session timeline's pointer bodies: a press picks the gesture by where
// it lands (ruler, automation strip, a clip's body, edge or fade handle,
// an empty lane), a marker flag starts a marker move, a track header
// selects its track; the automation lane shown or hidden. The headers'
// mute, solo, volume, pan, duplicate and delete are the session track
// commands (`session_tracks.hpp`). The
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

// Installs the bodies above and the session track commands as the session
// timeline's handlers.
void install_timeline_handlers(fw::App& app);

}  // namespace sound_app::editor::commands
