#pragma once
// Looking up automation points and the selected track for the timeline's
// press handlers; the presses themselves are `Editor::edit_automation`.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sound/document/session.hpp"
#include "sound/document/session_edits.hpp"

namespace sound_app::editor {

class Editor;

struct ResolvedPoint {
    // The target's lane exists on the track.
    bool lane_found = false;
    // The first point at the frame; 0 when none is.
    std::size_t index = 0;
};

ResolvedPoint resolve_target(const session::automation::Target& target, std::uint64_t frame,
                             const session::Track& track);

// A copy of the active session's track that the selection names.
std::optional<session::Track> selected_track_record(const Editor& editor);

}  // namespace sound_app::editor
