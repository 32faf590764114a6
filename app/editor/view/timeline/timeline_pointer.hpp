#pragma once
// The session timeline's pointer bodies: a press picks the gesture by where
// it lands (ruler, automation strip, a clip's body, edge or fade handle,
// an empty lane), a marker flag starts a marker move. The track headers
// answer their own presses with the session track commands
// (`commands/session_tracks.hpp`); the drag that follows a press and its
// end are the editor core's.

#include <cstddef>

#include "app/editor/core/editor.hpp"
#include "framework/view/input.hpp"

namespace sound_app::editor::view::timeline {

void on_timeline_press(Editor& editor, EditorContext& cx, const fw::MouseDownEvent& event);
void on_timeline_marker_press(Editor& editor, EditorContext& cx, std::size_t marker,
                              const fw::MouseDownEvent& event);

}  // namespace sound_app::editor::view::timeline
