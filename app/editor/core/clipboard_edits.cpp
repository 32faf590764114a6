// The everyday commands on the active document (copy, paste, delete, split,
// deselect, zoom) and the commit paths every edit ends in.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/editor.hpp"
#include "app/editor/core/texts.hpp"
#include "base/log.hpp"
#include "sound/document/session_edits.hpp"

namespace sound_app::editor {

namespace {

constexpr std::string_view LOG_TARGET = "sound_app::editor";

// Only a plain file has a length to hold the selection to; for a session the selection passes
// through unchanged.
Selection clamp_to(Selection selection, const session::document::Document& state) {
    const auto* file = std::get_if<session::document::File>(&state.content);
    if (file == nullptr) {
        return selection;
    }
    const std::uint64_t length = audio_edits::File::frames(*file);
    selection.start = std::min(selection.start, length);
    // The end is raised to the start before it is cut to the length, so the range never runs
    // backwards. In a file of 1000 frames, 900 to 1200 becomes 900 to 1000, and 1200 to 1100
    // becomes the empty range at 1000.
    selection.end = std::min(std::max(selection.end, selection.start), length);
    return selection;
}

}  // namespace

// ---- Commit paths

void Editor::refuse_edit(EditorContext&, std::string_view text) {
    base::log::info(LOG_TARGET, "an edit was refused: {}", text);
    show_toast(*services.toasts, std::string(text));
}

CommitResult Editor::commit_edit(EditorContext& cx, std::string_view label,
                                 session::document::Document state, Selection selection) {
    // The active document is used unchecked, so a caller must have made sure that there is one.
    OpenDocument& document = *active_document();
    // The selection is measured against the new content, since the edit may have shortened the
    // file, and this has to happen before the state is moved into the commit.
    Selection clamped = clamp_to(std::move(selection), state);
    auto committed =
        document.commit(label, std::move(state), std::move(clamped), services.clock->now());
    if (!committed) {
        refuse_edit(cx, committed.error());
    }
    // Runs after a refusal as well. The result separates a refusal, which is an error, from a
    // commit that reports false, so callers that act on a change test both.
    refresh_after_edit(cx);
    return committed;
}

// For edits that arrive in a stream, such as a value being dragged: the key and the time go to
// commit_coalescing, and no selection is passed. A refusal shows its message but is neither logged
// nor followed by a refresh.
bool Editor::commit_continuous(EditorContext& cx, CoalesceKey key, std::string_view label,
                               session::document::Document state,
                               const std::function<void()>& live) {
    OpenDocument& document = *active_document();
    auto committed =
        document.commit_coalescing(key, label, std::move(state), services.clock->now());
    if (!committed) {
        show_toast(*services.toasts, committed.error());
        return false;
    }
    // The live callback runs only when the commit reports a change, and before the refresh.
    if (*committed) {
        if (live) {
            live();
        }
        refresh_after_edit(cx);
    }
    return *committed;
}

// ---- Clipboard

void Editor::copy(EditorContext&) {
    const OpenDocument* document = active_document();
    if (document == nullptr || document->selection.start >= document->selection.end) {
        return;
    }
    const session::document::File* file = document->history.audio_file();
    if (file == nullptr) {
        return;
    }
    // Both ends are held to the file's length before slicing. The clipboard gets a buffer of its
    // own, so later edits of the file do not alter what was copied.
    const std::uint64_t n = audio_edits::File::frames(*file);
    const auto& selection = document->selection;
    clipboard.audio = std::make_shared<const audio::AudioBuffer>(
        file->audio->buffer().slice(std::min(selection.start, n), std::min(selection.end, n)));
    show_toast(*services.toasts, std::string(texts::tr(texts::COPIED)));
}

void Editor::paste(EditorContext& cx, audio_edits::PasteMode mode) {
    if (!clipboard.audio) {
        show_toast(*services.toasts, std::string(texts::tr(texts::NOTHING_COPIED)));
        return;
    }
    OpenDocument* document = active_document();
    // Pasting works on plain files only; in a session the command does nothing and shows no
    // message.
    if (document == nullptr || document->history.is_session()) {
        return;
    }
    const std::string_view label =
        mode == audio_edits::PasteMode::Mix ? texts::PASTE_OVER : texts::PASTE;
    // The paste is made on a copy of the state. If it is refused, the copy is dropped and the
    // document keeps its content.
    session::document::Document state = document->history.current_state();
    auto& file = std::get<session::document::File>(state.content);
    auto pasted = audio_edits::File::insert_or_mix(file, document->selection.start,
                                                   document->selection.end, *clipboard.audio, mode);
    if (!pasted) {
        refuse_edit(cx, pasted.error());
        refresh_after_edit(cx);
        return;
    }
    (void)commit_edit(cx, label, std::move(state), std::move(*pasted));
}

void Editor::delete_selection(EditorContext& cx) {
    OpenDocument* document = active_document();
    if (document == nullptr) {
        return;
    }
    const Selection& selection = document->selection;
    session::document::Document state = document->history.current_state();
    if (auto* file = std::get_if<session::document::File>(&state.content)) {
        // In a file an empty range means that there is nothing to delete. A session ignores the
        // range and goes by the selected clips instead.
        if (selection.start >= selection.end) {
            return;
        }
        auto removed = audio_edits::File::remove_range(*file, selection);
        if (!removed) {
            refuse_edit(cx, removed.error());
            refresh_after_edit(cx);
            return;
        }
        const auto added = commit_edit(cx, texts::DELETE, std::move(state), std::move(*removed));
        // The guide hears of the deletion only if it was committed and changed something; one
        // deletion counts as both steps.
        if (added && *added) {
            notify_guide(cx.app(), "cut");
            notify_guide(cx.app(), "trim");
        }
        return;
    }
    if (selection.clips.empty()) {
        return;
    }
    auto& session = std::get<session::Session>(state.content);
    session::remove_clips(session, selection.clips,
                          edit_preferences.ripple ? session::Ripple::On : session::Ripple::Off);
    // A copy is needed because the selection is a reference into the document, which the commit
    // changes. The removed clips must leave the copy, or it would name ids that are gone.
    Selection next = selection;
    next.clips.clear();
    (void)commit_edit(cx, texts::DELETE_CLIP, std::move(state), std::move(next));
}

void Editor::split(EditorContext& cx) {
    OpenDocument* document = active_document();
    if (document == nullptr || !document->history.is_session()) {
        return;
    }
    const Selection& selection = document->selection;
    const std::uint64_t p = player.playhead;
    std::vector<std::uint64_t> wanted = selection.clips;
    // Clips that are already selected are taken as they are. Without any, the playhead picks them,
    // on the selected track or on all tracks when none is selected.
    if (wanted.empty()) {
        for (const auto& track : *document->history.session()->tracks) {
            if (selection.track && *selection.track != track->id) {
                continue;
            }
            for (const auto& clip : *track->clips) {
                // Both comparisons are strict, as a cut at an edge would leave an empty half: a
                // clip from 100 to 200 can be cut at 101 to 199.
                if (clip->start < p && p < clip->end()) {
                    wanted.push_back(clip->id);
                }
            }
        }
        if (wanted.empty()) {
            show_toast(*services.toasts, std::string(texts::tr(texts::NO_CLIP_TO_SPLIT)));
            return;
        }
    }
    session::document::Document state = document->history.current_state();
    auto& session = std::get<session::Session>(state.content);
    Selection next = selection;
    next.clips.clear();
    for (const std::uint64_t id : wanted) {
        // A clip that the playhead does not cut reports no split and drops out of the selection;
        // for the others the right half becomes selected.
        const auto result = session::split_clip(session, id, p);
        if (result.split) {
            next.clips.push_back(result.right_id);
        }
    }
    (void)commit_edit(cx, texts::SPLIT, std::move(state), std::move(next));
}

void Editor::deselect(EditorContext& cx) {
    Selection next;
    if (const OpenDocument* document = active_document()) {
        next = document->selection;
        // The range collapses onto its start instead of being cleared, and fields not touched
        // here, such as the track, are kept.
        next.end = next.start;
        next.clips.clear();
        next.region.reset();
        next.band.reset();
    }
    select(cx, std::move(next));
}

void Editor::zoom_by(EditorContext& cx, double factor) {
    OpenDocument* document = active_document();
    if (document == nullptr) {
        return;
    }
    DocumentView& view = document->view;
    const double length =
        static_cast<double>(std::max<std::uint64_t>(document->history.length_frames(), 1));
    const double width = view.view_width;
    const double z = view.frames_per_pixel;
    // The widest view shows one and a half times the whole length: 480000 frames in 1000 pixels
    // need 480 frames per pixel, so the limit is 720. The floor of 50 pixels keeps a view without
    // a width from dividing by zero.
    const double largest = 1.5 * std::max(length / std::max(width, 50.0), 1.0);
    // A factor above 1 zooms in, as it lowers the frames per pixel. The upper limit is applied
    // last and wins if the two limits ever cross.
    const double zoomed = std::min(largest, std::max(CLOSEST_ZOOM, z / factor));
    const double playhead_x = (static_cast<double>(player.playhead) - view.scroll) / z;
    // The playhead is the fixed point while it is in view, and the middle of the view otherwise.
    const double anchor = playhead_x >= 0.0 && playhead_x < width ? playhead_x : width / 2.0;
    // Keeps the frame under the anchor in place. With scroll 1000, 100 frames per pixel and the
    // anchor at 200, that frame is 21000; at 50 frames per pixel the scroll becomes 11000, and
    // 11000 + 50 * 200 is 21000 again.
    const double scroll = view.scroll + z * anchor - zoomed * anchor;
    view.frames_per_pixel = zoomed;
    clamp_view_scroll(*document, scroll);
    cx.notify();
}

}  // namespace sound_app::editor
