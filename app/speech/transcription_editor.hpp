#pragma once
// "Write down the speech" in the editor: the command, the job's start on a
// thread of its own, its progress in the editor's record, and the outcome
// applied to the document it started from.

#include "app/editor/core/editor.hpp"
#include "app/speech/transcription_job.hpp"

namespace ml::transcribe {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;

// The whole percent "Listening {n}%" shows for a job's progress (0 to 1),
// rounded to the nearest: 0.996 is 100, not 99.
std::int32_t listening_percent(float progress);

// The Transcribe command: starts at once with an installed model, else asks
// for the model's download and starts on the same document when it succeeds
// and the document is still open.
void on_transcribe(Editor& editor, EditorContext& cx);

// Starts the job on the active document (nothing when one runs, or without
// audio). `models` is where the worker gets its model.
void start_job(Editor& editor, EditorContext& cx, ModelSource models = installed_models());

// The outcome applied when the document is open with the generation the job
// started from, leaving the selection the job started with; failures and a
// changed document are told in sticky toasts, a closed document (whose close
// cancelled the job) is not told at all. The editor is idle again either way, and the finished jobs
// leave the job list.
void finish(Editor& editor, EditorContext& cx, Outcome outcome, std::uint32_t document_id,
            std::uint64_t generation, const sound_app::editor::Selection& started_with);

// The texts of the outcome's toasts, English until the interface language's
// table holds them.
struct OutcomeTexts {
    std::string done = "Markers added for the speech.";
    std::string cancelled = "Writing down the speech stopped.";
    std::string copy_text = "Copy the text";
};

}  // namespace ml::transcribe
