#pragma once
// The Edit menu's commands on the active document: undo and redo, cut,
// copy, paste, paste over, delete, keep only the selection, make silent,
// insert one second of silence, split, select all, deselect and cancel.
// Each does nothing without an active document (Paste first says when
// nothing was copied) and ends silently where it does not apply.

#include "app/editor/commands/context.hpp"

namespace sound_app::editor::commands {

void on_undo(const Invocation& run);
void on_redo(const Invocation& run);
void on_cut(const Invocation& run);
void on_copy(const Invocation& run);
void on_paste(const Invocation& run);
void on_mix_paste(const Invocation& run);
void on_delete(const Invocation& run);
void on_crop(const Invocation& run);
void on_silence(const Invocation& run);
void on_insert_silence(const Invocation& run);
void on_split(const Invocation& run);
void on_select_all(const Invocation& run);
void on_deselect(const Invocation& run);
// Stops a file preview, else ends the active guide, else deselects.
void on_cancel(const Invocation& run);

}  // namespace sound_app::editor::commands
