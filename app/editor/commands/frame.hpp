#pragma once
// The frame every editing command runs in: find the active document, build
// the next state from a copy of the current one, commit it as an undo step
// with its label, and either run the command's side effects (only when a
// step was added) or refuse the edit with its reason.

#include <expected>
#include <string>
#include <string_view>

#include "app/editor/core/editor.hpp"
#include "framework/core/fn.hpp"

namespace sound_app::editor::commands {

// The selection after a successful edit, or the reason it was refused.
using EditOutcome = std::expected<Selection, std::string>;
// Changes the copied state in place.
using FileEdit = fw::Fn<EditOutcome(session::document::File& file, const Selection& selection)>;
using SessionEdit = fw::Fn<EditOutcome(session::Session& session, const Selection& selection)>;
// Runs only when the commit added a step.
using SideEffects = fw::Fn<void(Editor& editor, EditorContext& cx)>;

// How an edit ended.
enum class Edited : std::uint8_t {
    NoDocument,
    // Committed, but only the selection changed (or nothing at all).
    Unchanged,
    Added,
    Refused,
};

// The single-file edit of the active document under the label read in the
// current language; a session is refused with "That did not work.". The
// selection afterwards is held within the new length.
Edited edit_active_file(Editor& editor, EditorContext& cx, std::string_view label, FileEdit edit,
                        SideEffects after = nullptr);
// The same for a session; the selection afterwards is taken as it is.
Edited edit_active_session(Editor& editor, EditorContext& cx, std::string_view label,
                           SessionEdit edit, SideEffects after = nullptr);

// A plain session edit whose change a playing graph also takes as a
// command: `live` runs when a step was added, before the refresh (see
// `LiveUpdate` below).
using LiveUpdate = fw::Fn<void(Editor& editor)>;
Edited edit_active_session_live(Editor& editor, EditorContext& cx, std::string_view label,
                                SessionEdit edit, LiveUpdate live);

// A session edit from a continuous control (a slider, a drag): edits with
// the same key less than 600 ms apart make one step, which keeps the
// document's selection. A refusal shows its text and refreshes but writes
// no log line, which every movement would repeat.
// `live` runs when a step was added or replaced, before the refresh, so a
// change that a playing graph takes as a command leaves that graph current
// and no new one is built.
using ContinuousEdit = fw::Fn<std::expected<void, std::string>(session::Session& session)>;
Edited edit_active_session_coalescing(Editor& editor, EditorContext& cx, CoalesceKey key,
                                      std::string_view label, ContinuousEdit edit,
                                      LiveUpdate live = nullptr);

// Logs "an edit was refused: {text}" at info level under
// `sound_app::editor`, shows the text as a toast and refreshes.
void refuse_edit(Editor& editor, EditorContext& cx, std::string_view text);

}  // namespace sound_app::editor::commands
