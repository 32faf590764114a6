/*
 * Carries an edit of the active document from a working copy into its history. The edit changes a
 * copy of the current state; if it succeeds, the copy is committed under a label, the live update
 * runs, the editor refreshes and the side effects follow. A refusal at any stage leads to a toast
 * and a refresh. The coalescing variant follows a similar path with its own commit call, for
 * continuous edits that share a key.
 */
#include "app/editor/commands/frame.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "app/editor/texts/app_texts.hpp"
#include "base/log.hpp"

namespace sound_app::editor::commands {

namespace {

constexpr std::string_view LOG_TARGET = "sound_app::editor";

// Start is held first and end then raised to it, so the result is never reversed: with a length of
// 100, 120 to 90 becomes 100 to 100.
Selection held_within(Selection selection, std::uint64_t length) {
    selection.start = std::min(selection.start, length);
    selection.end = std::min(std::max(selection.end, selection.start), length);
    return selection;
}

// Steps 7 to 9 of the frame: commit, refresh, side effects or refusal.
Edited commit(Editor& editor, EditorContext& cx, std::string_view label,
              session::document::Document state, Selection selection, SideEffects& after,
              LiveUpdate& live) {
    // Dereferenced without a check, because edit_active has already returned when no document is
    // open.
    OpenDocument& document = *editor.active_document();
    // There are three outcomes: an error is a refusal, false means nothing was added, and true
    // means the edit was added.
    auto committed = document.commit(label, std::move(state), std::move(selection),
                                     editor.services.clock->now());
    if (!committed) {
        refuse_edit(editor, cx, committed.error());
        return Edited::Refused;
    }
    // The live update runs before the refresh and the side effects after it; both are skipped when
    // nothing was added.
    if (*committed && live) {
        live(editor);
    }
    editor.refresh_after_edit(cx);
    if (!*committed) {
        return Edited::Unchanged;
    }
    if (after) {
        after(editor, cx);
    }
    return Edited::Added;
}

// Content selects the kind of document the edit accepts; a document of the other kind is refused.
// Hold fits the returned selection to the edited content.
template <class Content, class Edit, class Hold>
Edited edit_active(Editor& editor, EditorContext& cx, std::string_view label, Edit& edit,
                   SideEffects& after, Hold hold, LiveUpdate live = nullptr) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return Edited::NoDocument;
    }
    // The edit works on this copy, so a refusal halfway through simply drops it and the history
    // keeps its state.
    session::document::Document state = document->history.current_state();
    auto* content = std::get_if<Content>(&state.content);
    if (content == nullptr) {
        refuse_edit(editor, cx, app_texts::AppTexts::current().did_not_work);
        return Edited::Refused;
    }
    EditOutcome outcome = edit(*content, document->selection);
    if (!outcome) {
        refuse_edit(editor, cx, outcome.error());
        return Edited::Refused;
    }
    // Runs after the edit, so the limit is the new length: when a file is cut from 100 to 60
    // frames, a selection of 80 to 90 becomes a cursor at 60.
    Selection selection = hold(std::move(*outcome), *content);
    return commit(editor, cx, label, std::move(state), std::move(selection), after, live);
}

}  // namespace

void refuse_edit(Editor& editor, EditorContext& cx, std::string_view text) {
    base::log::info(LOG_TARGET, "an edit was refused: {}", text);
    show_toast(*editor.services.toasts, std::string(text));
    editor.refresh_after_edit(cx);
}

Edited edit_active_file(Editor& editor, EditorContext& cx, std::string_view label, FileEdit edit,
                        SideEffects after) {
    return edit_active<session::document::File>(
        editor, cx, label, edit, after,
        [](Selection selection, const session::document::File& file) {
            return held_within(std::move(selection), audio_edits::File::frames(file));
        });
}

// The selection is taken as the edit returns it, with no limit applied, so a session edit must
// return one that fits.
Edited edit_active_session(Editor& editor, EditorContext& cx, std::string_view label,
                           SessionEdit edit, SideEffects after) {
    return edit_active<session::Session>(
        editor, cx, label, edit, after,
        [](Selection selection, const session::Session&) { return selection; });
}

Edited edit_active_session_live(Editor& editor, EditorContext& cx, std::string_view label,
                                SessionEdit edit, LiveUpdate live) {
    // A named empty value is needed because edit_active takes the side effects by reference.
    SideEffects none = nullptr;
    return edit_active<session::Session>(
        editor, cx, label, edit, none,
        [](Selection selection, const session::Session&) { return selection; }, std::move(live));
}

// The edit receives no selection and returns none; only the session's content is changed.
Edited edit_active_session_coalescing(Editor& editor, EditorContext& cx, CoalesceKey key,
                                      std::string_view label, ContinuousEdit edit,
                                      LiveUpdate live) {
    OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return Edited::NoDocument;
    }
    session::document::Document state = document->history.current_state();
    auto* session = std::get_if<session::Session>(&state.content);
    std::expected<void, std::string> edited =
        session == nullptr
            ? std::unexpected(std::string(app_texts::AppTexts::current().did_not_work))
            : edit(*session);
    // A failed edit is turned into a failed commit, so both kinds of refusal share the handling
    // below. The state is moved only when the edit succeeded.
    CommitResult committed = edited ? document->commit_coalescing(key, label, std::move(state),
                                                                  editor.services.clock->now())
                                    : CommitResult(std::unexpected(std::move(edited.error())));
    if (!committed) {
        // The error text is moved out here; the later check asks only whether there was an error,
        // not what it said.
        show_toast(*editor.services.toasts, std::move(committed.error()));
    } else if (*committed && live) {
        live(editor);
    }
    // Reached on success, no change and refusal alike, so the editor is refreshed exactly once
    // here for each call with an open document.
    editor.refresh_after_edit(cx);
    if (!committed) {
        return Edited::Refused;
    }
    return *committed ? Edited::Added : Edited::Unchanged;
}

}  // namespace sound_app::editor::commands
