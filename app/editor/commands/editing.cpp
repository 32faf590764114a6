/*
 * Runs the edit commands on the active document. Some hand straight over to the editor; those that
 * change audio here go through edit_active_file with a label, a callback that edits the file and,
 * for Cut and Crop, a second callback for what follows. The edit callbacks use the file and
 * selection passed to them, so the checks before the call just decide whether to start. In a
 * session, Cut becomes a delete and Select All gathers clip ids instead of a frame range.
 */
#include "app/editor/commands/editing.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/editor/commands/frame.hpp"
#include "app/editor/commands/texts.hpp"
#include "app/editor/core/guide_state.hpp"

namespace sound_app::editor::commands {

namespace {

// The active single file with a selection that is not a cursor.
const session::document::File* file_with_range(const Editor& editor) {
    const OpenDocument* document = editor.active_document();
    // Start equal to end is a plain cursor; a reversed pair is rejected the same way, so callers
    // may rely on start lying before end.
    if (document == nullptr || document->selection.start >= document->selection.end) {
        return nullptr;
    }
    return document->history.audio_file();
}

}  // namespace

void on_undo(const Invocation& run) {
    run.editor.step_history(run.cx, Editor::HistoryMove::Undo);
}

void on_redo(const Invocation& run) {
    run.editor.step_history(run.cx, Editor::HistoryMove::Redo);
}

void on_copy(const Invocation& run) {
    run.editor.copy(run.cx);
}

void on_cut(const Invocation& run) {
    const OpenDocument* document = run.editor.active_document();
    if (document == nullptr) {
        return;
    }
    if (document->history.is_session()) {
        // A session copies nothing, so Cut is Delete there.
        run.editor.delete_selection(run.cx);
        return;
    }
    const session::document::File* file = file_with_range(run.editor);
    if (file == nullptr) {
        return;
    }
    // Both ends are clamped to the file's length: with 1000 frames and a selection of 900 to 1200,
    // the slice is asked for 900 to 1000. The copy is taken before the edit, which removes those
    // very frames.
    const std::uint64_t length = audio_edits::File::frames(*file);
    const Selection& selection = document->selection;
    auto copied = std::make_shared<const audio::AudioBuffer>(file->audio->buffer().slice(
        std::min(selection.start, length), std::min(selection.end, length)));
    (void)edit_active_file(
        run.editor, run.cx, CommandTexts::current().cut,
        [](session::document::File& edited, const Selection& current) -> EditOutcome {
            return audio_edits::File::remove_range(edited, current);
        },
        [copied = std::move(copied)](Editor& editor, EditorContext& cx) mutable {
            // The clipboard is set here, not when the edit is requested. Moving the copy out
            // empties the captured pointer, so this callback may run just once.
            editor.clipboard.audio = std::move(copied);
            Editor::notify_guide(cx.app(), "cut");
        });
}

void on_paste(const Invocation& run) {
    run.editor.paste(run.cx, audio_edits::PasteMode::Insert);
}

void on_mix_paste(const Invocation& run) {
    run.editor.paste(run.cx, audio_edits::PasteMode::Mix);
}

void on_delete(const Invocation& run) {
    run.editor.delete_selection(run.cx);
}

void on_crop(const Invocation& run) {
    if (file_with_range(run.editor) == nullptr) {
        return;
    }
    (void)edit_active_file(
        run.editor, run.cx, CommandTexts::current().crop,
        [](session::document::File& file, const Selection& selection) -> EditOutcome {
            return audio_edits::File::crop(file, selection);
        },
        [](Editor&, EditorContext& cx) {
            Editor::notify_guide(cx.app(), "crop");
            Editor::notify_guide(cx.app(), "trim");
        });
}

void on_silence(const Invocation& run) {
    if (file_with_range(run.editor) == nullptr) {
        return;
    }
    (void)edit_active_file(
        run.editor, run.cx, CommandTexts::current().silence,
        [](session::document::File& file, const Selection& selection) -> EditOutcome {
            return audio_edits::File::silence_range(file, selection);
        });
}

void on_insert_silence(const Invocation& run) {
    const OpenDocument* document = run.editor.active_document();
    if (document == nullptr || document->history.audio_file() == nullptr) {
        return;
    }
    (void)edit_active_file(
        run.editor, run.cx, CommandTexts::current().insert_silence,
        [](session::document::File& file, const Selection& selection) -> EditOutcome {
            const audio::AudioBuffer& audio = file.audio->buffer();
            // A cursor past the end is pulled back to it, so the silence is appended. The
            // selection's end is not used: a selected range stays, and the silence goes in at its
            // start.
            const std::uint64_t at = std::min(selection.start, audio_edits::File::frames(file));
            // One second at the file's own rate.
            const auto second = audio::AudioBuffer::silent(
                audio.sample_rate(), audio.channel_count(), audio.sample_rate());
            return audio_edits::File::insert_or_mix(file, at, at, second,
                                                    audio_edits::PasteMode::Insert);
        });
}

void on_split(const Invocation& run) {
    run.editor.split(run.cx);
}

void on_select_all(const Invocation& run) {
    const OpenDocument* document = run.editor.active_document();
    if (document == nullptr) {
        return;
    }
    // Starts from the current selection, so a session keeps its frame range and a file its clip
    // list. An empty file ends up with 0 to 0, which file_with_range treats as no range.
    Selection next = document->selection;
    if (const session::Session* session = document->history.session()) {
        next.clips.clear();
        for (const auto& track : *session->tracks) {
            for (const auto& clip : *track->clips) {
                next.clips.push_back(clip->id);
            }
        }
    } else {
        next.start = 0;
        next.end = document->history.length_frames();
        next.region.reset();
        next.band.reset();
    }
    run.editor.select(run.cx, std::move(next));
}

void on_deselect(const Invocation& run) {
    run.editor.deselect(run.cx);
}

void on_cancel(const Invocation& run) {
    // The first case that applies returns, so cancelling a preview leaves the guide and the
    // selection alone until the next call.
    if (run.editor.player.preview_playing) {
        run.context.transport.stop_preview(run.editor, run.cx);
        return;
    }
    fw::App& app = run.cx.app();
    if (const auto* guides = app.try_global<guides::GuideState>(); guides && guides->active) {
        app.set_global(guides::GuideState{});
        app.refresh_windows();
        return;
    }
    run.editor.deselect(run.cx);
}

}  // namespace sound_app::editor::commands
