#pragma once
// What an approved change does to the editor: each apply action checks that
// the document the question was about is still the one in view, makes its
// edit as one undo step labelled "{step} (AI)" and answers the assistant.

#include <cstdint>
#include <string>

#include "app/editor/core/editor.hpp"
#include "app/shell/ai/outcome.hpp"
#include "app/shell/ai/tool_rules.hpp"
#include "sound/document/effect.hpp"

namespace shell::ai {

// The document a proposal was made for.
struct EditTarget {
    bool document_present = false;
    std::uint32_t document_id = 0;
    fw::WeakEntity<sound_app::editor::Editor> editor;
};

enum class CutMode : std::uint8_t { Delete, Trim, Silence };

// The frames as given, in either order; no undo step.
ApplyAction select_range_edit(EditTarget target, std::uint64_t first, std::uint64_t second);
ApplyAction add_marker_edit(EditTarget target, std::string name, std::uint64_t at,
                            std::uint64_t length);
ApplyAction cut_range_edit(EditTarget target, CutMode mode, std::string label, FrameRange range);
// Runs as an edit job of the file; answers when the job ends.
ApplyAction effect_on_range_edit(EditTarget target, EffectRequest effect, FrameRange range,
                                 std::string label);
// The whole file, as an edit job; the selection becomes empty at its start.
ApplyAction match_loudness_edit(EditTarget target, EffectRequest effect);
// The master moved by `delta` (within -40..24 dB), one limiter at the end of
// its inserts 0.3 dB under the ceiling, and the session's target set.
ApplyAction master_loudness_edit(EditTarget target, LoudnessTarget loudness, float delta);
ApplyAction effect_on_track_edit(EditTarget target, std::uint64_t track, session::Effect effect,
                                 std::string label);

namespace answer {
inline constexpr std::string_view NOT_IN_VIEW =
    "The document named in the question is no longer the one in view; nothing was changed.";
inline constexpr std::string_view NOTHING_CHANGED = "Nothing changed.";
inline constexpr std::string_view MARKERS_FULL =
    "Nothing changed: the file holds as many markers as it can.";
}  // namespace answer

}  // namespace shell::ai
