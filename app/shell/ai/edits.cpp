/*
 * Builds the actions that carry out an approved change. A builder only packs its arguments into a
 * closure; nothing touches the editor until that closure is called with the pending call, when
 * on_document rechecks the target and hands the live document to the edit's body. Bodies that
 * change the document's state work on a local copy of it and pass that to commit_and_answer, which
 * makes the undo step and replies. Effects on a file set the document's selection first and start
 * a job, whose end callback replies. Selecting a range acts on the editor directly and commits
 * nothing.
 */
#include "app/shell/ai/edits.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "app/editor/core/edit_jobs.hpp"
#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/effect_chain.hpp"
#include "app/editor/core/file_edits.hpp"
#include "app/i18n/text.hpp"
#include "app/shell/ai/texts.hpp"
#include "base/log.hpp"

#include <fmt/format.h>

namespace shell::ai {

namespace {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
using sound_app::editor::OpenDocument;
using sound_app::editor::Selection;

// Both refusal paths, in commit_and_answer and refuse, log under this name.
constexpr std::string_view EDITOR_LOG = "sound_app::editor";

// Copies the text, so callers may pass a view of a string that is about to go, such as a job's
// error.
assistant::ToolError failed(std::string_view message) {
    return assistant::ToolError{assistant::ToolErrorCode::Failed, std::string(message)};
}

// Copies as well; master_loudness_edit relies on that, since its success text is a temporary made
// by fmt::format.
assistant::ToolOutput said(std::string_view text) {
    return assistant::ToolOutput{.text = std::string(text)};
}

// The wording comes from the current language's texts, with the step put in for {step}: "Trim"
// gives "Trim (AI)" where the template is "{step} (AI)". Apply it once per label; start_effect_job
// does it itself, so its callers pass the plain label.
std::string by_ai(std::string_view step) {
    return i18n::text::fill(ai::AiTexts::current().step_by_ai, {{"step", std::string(step)}});
}

// The edit's body, run inside an update of the editor on the document in
// view once it is the one of the question.
using EditBody = fw::Fn<void(Editor&, EditorContext&, OpenDocument&, const PendingCall&)>;

// The check runs when the action is applied, not when the change is proposed, because the user may
// have switched or closed documents while the question was open. The body gets `pending` by const
// reference, so one that replies after returning must keep its own copy, as start_effect_job does.
ApplyAction on_document(EditTarget target, EditBody body) {
    return [target = std::move(target), body = std::move(body)](PendingCall pending,
                                                                fw::App& app) mutable {
        // A gone editor releases `pending`, which answers `cancelled`.
        (void)target.editor.update(app, [&](Editor& editor, EditorContext& cx) {
            OpenDocument* document = editor.active_document();
            // document_present is tested first because a target without a document still carries
            // the default id 0, which must not be compared with a real document's id.
            if (!target.document_present || document == nullptr ||
                document->id != target.document_id) {
                pending.reply(std::unexpected(failed(answer::NOT_IN_VIEW)));
                return;
            }
            body(editor, cx, *document, pending);
        });
    };
}

// In frames: the audio's length for a file, the end frame of the tracks for a session.
std::uint64_t length_of(const session::document::Document& state) {
    if (const auto* file = std::get_if<session::document::File>(&state.content)) {
        return sound_app::editor::audio_edits::File::frames(*file);
    }
    return session::Session::end_frame(std::get<session::Session>(state.content).tracks);
}

// An edit may leave a file shorter than the selection it is committed with. With 1000 frames left,
// 800 to 1200 becomes 800 to 1000, and 1100 to 1200 becomes the empty 1000 to 1000. A session's
// selection passes through untouched, so it may lie beyond the last clip.
Selection limited(Selection selection, const session::document::Document& state) {
    if (std::holds_alternative<session::document::File>(state.content)) {
        const std::uint64_t length = length_of(state);
        selection.start = std::min(selection.start, length);
        selection.end = std::min(selection.end, length);
    }
    return selection;
}

// Commits `state` as one step "{step} (AI)" and answers `success`, or the
// edit's nothing-changed text when it is refused or changes nothing.
void commit_and_answer(Editor& editor, EditorContext& cx, OpenDocument& document,
                       const PendingCall& pending, std::string label,
                       session::document::Document state, Selection selection,
                       std::string_view success, std::string_view nothing_changed) {
    // Must come before the commit, which moves `state` away.
    selection = limited(std::move(selection), state);
    const auto committed = document.commit_owned_label(
        std::move(label), std::move(state), std::move(selection), editor.services.clock->now());
    // The reason for a refusal goes to the log and to the user as a toast; the assistant gets only
    // the caller's nothing-changed text below.
    if (!committed) {
        base::log::info(EDITOR_LOG, "an edit was refused: {}", committed.error());
        sound_app::editor::show_toast(*editor.services.toasts, committed.error());
    }
    editor.refresh_after_edit(cx);
    // Three outcomes meet here: an error is a refusal, false is a commit that changed nothing, and
    // true is a new step. Only the last one answers success.
    if (committed && *committed) {
        pending.reply(said(success));
    } else {
        pending.reply(std::unexpected(failed(nothing_changed)));
    }
}

// For an edit that fails before there is a state to commit. `text` is shown to the user and
// logged, while `answer` is what the assistant reads; the two usually differ.
void refuse(Editor& editor, EditorContext& cx, const PendingCall& pending, std::string_view text,
            std::string_view answer) {
    base::log::info(EDITOR_LOG, "an edit was refused: {}", text);
    sound_app::editor::show_toast(*editor.services.toasts, std::string(text));
    editor.refresh_after_edit(cx);
    pending.reply(std::unexpected(failed(answer)));
}

// Needs `markers` already sorted by start and keeps them so. With starts 100, 200, 200, 300, a new
// marker at 200 goes in at index 3, before 300.
void insert_sorted(std::vector<session::Shared<session::Marker>>& markers, session::Marker added) {
    // After the markers already at its position.
    const auto at = std::ranges::upper_bound(markers, added.start, {},
                                             [](const auto& marker) { return marker->start; });
    // The position is found before this line because `added` is moved from here.
    markers.insert(at, session::Shared<session::Marker>(std::move(added)));
}

// Starts the effect as an edit job on the document's selection; the job's
// end answers `success`, a failure its text.
void start_effect_job(Editor& editor, EditorContext& cx, OpenDocument& document,
                      const PendingCall& pending, const EffectRequest& effect, std::string label,
                      std::string_view success) {
    // The job needs a file's audio; without it the call is answered at once and no job starts.
    if (document.history.audio_file() == nullptr) {
        pending.reply(std::unexpected(failed(sound_app::editor::texts::DID_NOT_WORK)));
        return;
    }
    // A chain of one effect, built before the job starts, so the job's closure owns it and does
    // not refer back to `effect`.
    const std::vector<sound_app::editor::RackItem> items{{effect.kind, effect.values, true}};
    auto chain = sound_app::editor::effects::chain_from_params(items);
    (void)editor.start_edit_job(
        cx, by_ai(label),
        [chain = std::move(chain)](sound_app::editor::EditJob job) {
            return sound_app::editor::jobs::apply_steps(std::move(job), chain);
        },
        [pending, success](Editor&, EditorContext&, const std::expected<void, std::string>& done) {
            // Runs when the job ends, long after the body has returned, hence the copy of
            // `pending`. `success` is captured as a view and must outlive the job; the callers
            // pass string literals.
            if (done) {
                pending.reply(said(success));
            } else {
                pending.reply(std::unexpected(failed(done.error())));
            }
        });
}

}  // namespace

// The range reaches the job through the document's selection, which therefore stays on the range
// afterwards, whether or not the effect succeeds.
ApplyAction effect_on_range_edit(EditTarget target, EffectRequest effect, FrameRange range,
                                 std::string label) {
    return on_document(
        std::move(target),
        [effect = std::move(effect), range, label = std::move(label)](
            Editor& editor, EditorContext& cx, OpenDocument& document, const PendingCall& pending) {
            // Starts from the present selection so that only its two ends change.
            Selection selection = document.selection;
            selection.start = range.start;
            selection.end = range.end;
            document.set_selection(std::move(selection));
            start_effect_job(editor, cx, document, pending, effect, label, "Applied.");
        });
}

ApplyAction match_loudness_edit(EditTarget target, EffectRequest effect) {
    return on_document(std::move(target), [effect = std::move(effect)](
                                              Editor& editor, EditorContext& cx,
                                              OpenDocument& document, const PendingCall& pending) {
        // An empty selection makes the job take the whole file. Both ends are read from the old
        // selection before it is replaced, so the position stays where its start was.
        Selection empty;
        empty.start = document.selection.start;
        empty.end = document.selection.start;
        document.set_selection(std::move(empty));
        start_effect_job(editor, cx, document, pending, effect,
                         std::string(ai::AiTexts::current().match_step), "Matched.");
    });
}

ApplyAction master_loudness_edit(EditTarget target, LoudnessTarget loudness, float delta) {
    return on_document(
        std::move(target), [loudness, delta](Editor& editor, EditorContext& cx,
                                             OpenDocument& document, const PendingCall& pending) {
            session::document::Document state = document.history.current_state();
            float applied = 0.0f;
            if (auto* session = std::get_if<session::Session>(&state.content)) {
                const float before = session->master.volume_db;
                // Held to -40 to 24 dB. From 20 dB with a delta of 10 the master stops at 24, so
                // `applied` is 4 and the answer reports 4.0 dB, not 10.
                session->master.volume_db = std::min(24.0f, std::max(-40.0f, before + delta));
                applied = session->master.volume_db - before;
                // Takes out every limiter on the master, including ones the user added, so that
                // repeated matching does not stack them. Other inserts keep their order, and the
                // new limiter goes after them.
                std::erase_if(session->master_inserts, [](const session::Insert& insert) {
                    return std::holds_alternative<session::Limiter>(insert.effect.settings);
                });
                session::Limiter limiter;
                // A ceiling of -1 dB sets the limiter to -1.3 dB, while the session's target below
                // keeps the -1 as asked.
                limiter.ceiling_db = static_cast<float>(loudness.ceiling) - 0.3f;
                limiter.input_db = 0.0f;
                limiter.release_ms = 100.0f;
                session->master_inserts.push_back(session::Insert{
                    .effect = session::Effect{limiter}, .enabled = true, .automation = {}});
                session->loudness_target = session::LoudnessTarget{
                    .lufs = loudness.loudness, .true_peak_db = loudness.ceiling};
            }
            // What the master moved, which the range may hold short of the delta.
            commit_and_answer(
                editor, cx, document, pending, by_ai(ai::AiTexts::current().match_master_step),
                std::move(state), document.selection,
                fmt::format("The master moved by {:.1f} dB; exports match the target exactly.",
                            applied),
                answer::NOTHING_CHANGED);
        });
}

// Given 900 and 300, it selects 300 to 900 and puts the playhead at 300. The frames are not held
// to the document's length here.
ApplyAction select_range_edit(EditTarget target, std::uint64_t first, std::uint64_t second) {
    return on_document(std::move(target),
                       [first, second](Editor& editor, EditorContext& cx, OpenDocument&,
                                       const PendingCall& pending) {
                           const std::uint64_t start = std::min(first, second);
                           Selection selection;
                           selection.start = start;
                           selection.end = std::max(first, second);
                           editor.select(cx, std::move(selection));
                           editor.set_playhead(cx, start);
                           pending.reply(said("Selected."));
                       });
}

ApplyAction add_marker_edit(EditTarget target, std::string name, std::uint64_t at,
                            std::uint64_t length) {
    return on_document(std::move(target), [name = std::move(name), at, length](
                                              Editor& editor, EditorContext& cx,
                                              OpenDocument& document, const PendingCall& pending) {
        session::document::Document state = document.history.current_state();
        session::Marker marker{.name = name, .start = at, .length = length, .note = ""};
        if (auto* file = std::get_if<session::document::File>(&state.content)) {
            const std::uint64_t frames = sound_app::editor::audio_edits::File::frames(*file);
            // The start is limited first so that the subtraction below cannot wrap around. In a
            // file of 1000 frames, a marker at 950 with length 100 keeps 50, and one at 1200 lands
            // at 1000 with length 0.
            marker.start = std::min(at, frames);
            marker.length = std::min(length, frames - marker.start);
            insert_sorted(file->markers.make_mut(), std::move(marker));
        } else {
            // A session's marker keeps the position and length as given, even past the end of the
            // tracks.
            auto& session = std::get<session::Session>(state.content);
            insert_sorted(session.markers.make_mut(), std::move(marker));
        }
        commit_and_answer(editor, cx, document, pending, by_ai(ai::AiTexts::current().marker_label),
                          std::move(state), document.selection, "Marker added.",
                          answer::MARKERS_FULL);
    });
}

ApplyAction cut_range_edit(EditTarget target, CutMode mode, std::string label, FrameRange range) {
    return on_document(std::move(target), [mode, label = std::move(label), range](
                                              Editor& editor, EditorContext& cx,
                                              OpenDocument& document, const PendingCall& pending) {
        // The cut is made on this copy, so returning early below drops it and leaves the document
        // as it was.
        session::document::Document state = document.history.current_state();
        auto* file = std::get_if<session::document::File>(&state.content);
        if (file == nullptr) {
            refuse(editor, cx, pending, sound_app::editor::texts::DID_NOT_WORK,
                   answer::NOTHING_CHANGED);
            return;
        }
        Selection selection = document.selection;
        selection.start = range.start;
        selection.end = range.end;
        // Each cut returns the selection that fits its result, since trimming and deleting move
        // the frames the old one pointed at.
        Selection after;
        switch (mode) {
            case CutMode::Silence:
                after = sound_app::editor::audio_edits::File::silence_range(*file, selection);
                break;
            case CutMode::Trim:
                after = sound_app::editor::audio_edits::File::crop(*file, selection);
                break;
            case CutMode::Delete: {
                auto removed = sound_app::editor::audio_edits::File::remove_range(*file, selection);
                // Of the three modes only deleting can refuse; its reason goes to the user and the
                // log.
                if (!removed) {
                    refuse(editor, cx, pending, removed.error(), answer::NOTHING_CHANGED);
                    return;
                }
                after = std::move(*removed);
                break;
            }
        }
        commit_and_answer(editor, cx, document, pending, by_ai(label), std::move(state),
                          std::move(after), "Done.", answer::NOTHING_CHANGED);
    });
}

ApplyAction effect_on_track_edit(EditTarget target, std::uint64_t track, session::Effect effect,
                                 std::string label) {
    return on_document(
        std::move(target),
        [track, effect = std::move(effect), label = std::move(label)](
            Editor& editor, EditorContext& cx, OpenDocument& document, const PendingCall& pending) {
            session::document::Document state = document.history.current_state();
            if (auto* session = std::get_if<session::Session>(&state.content)) {
                for (auto& handle : session->tracks_mut()) {
                    // Only the matching track is opened for writing. An id that matches none, or a
                    // file in view, leaves the state unaltered, and the commit then answers that
                    // nothing changed.
                    if (handle->id == track) {
                        session::Track::make_mut(handle).inserts.push_back(
                            session::Insert{.effect = effect, .enabled = true, .automation = {}});
                    }
                }
            }
            commit_and_answer(editor, cx, document, pending, by_ai(label), std::move(state),
                              document.selection, "The effect is on the track.",
                              answer::NOTHING_CHANGED);
        });
}

}  // namespace shell::ai
