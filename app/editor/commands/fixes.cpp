/*
 * Runs the repair tools on the active document: noise learning, spectral fixes, the search for
 * short noises and loudness matching. File tools read the document's audio and either work at once
 * or start a background job, while the session tool changes the master through the shared edit
 * frame. Results that outlive a call are kept on the document, and those that depend on its
 * content carry the generation they were computed for, so a later edit makes them stale.
 */
#include "app/editor/commands/fixes.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "app/editor/commands/frame.hpp"
#include "app/editor/commands/switches.hpp"
#include "app/editor/commands/texts.hpp"
#include "app/editor/core/analysis_jobs.hpp"
#include "app/editor/core/fix_recording.hpp"
#include "app/i18n/text.hpp"
#include "sound/dsp/repair/noise_reduction.hpp"

namespace sound_app::editor::commands {

namespace {

// The range the master volume is held in after a loudness change.
constexpr float MASTER_MIN_DB = -40.0f;
constexpr float MASTER_MAX_DB = 24.0f;
// The limiter sits a little under the ceiling, since true peaks between
// samples may pass a sample-peak limiter.
constexpr float LIMITER_MARGIN_DB = 0.3f;

// An index past the end gives the last row instead of reading outside the table: with five rows, 9
// becomes 4.
LoudnessTargetRow target_row(std::size_t loudness_target) {
    return LOUDNESS_TARGETS[std::min(loudness_target, LOUDNESS_TARGETS.size() - 1)];
}

// Recognises a limiter by the type of settings the effect holds, whatever its values or enabled
// state.
bool is_limiter(const session::Insert& insert) {
    return std::holds_alternative<session::Limiter>(insert.effect.settings);
}

}  // namespace

void learn_noise(Editor& editor, EditorContext& cx) {
    OpenDocument* document = editor.active_document();
    if (document == nullptr || document->history.is_session()) {
        return;
    }
    const session::document::File* file = document->history.audio_file();
    const Selection& selection = document->selection;
    const CommandTexts& texts = CommandTexts::current();
    // A bare cursor, where start equals end, counts as no selection here.
    if (file == nullptr || selection.start >= selection.end) {
        show_toast(*editor.services.toasts, std::string(texts.noise_needs_selection));
        return;
    }
    // Both ends are held to the file's length before slicing: with 48000 frames, a selection of
    // 40000 to 50000 reads 40000 to 48000.
    const std::uint64_t length = audio_edits::File::frames(*file);
    const audio::AudioBuffer noise = file->audio->buffer().slice(std::min(selection.start, length),
                                                                 std::min(selection.end, length));
    auto learned = dsp::learn_noise_profile(noise);
    if (!learned) {
        show_toast(*editor.services.toasts, std::string(texts.noise_too_short));
        return;
    }
    // Read before the profile is moved away, since the toast below still needs it.
    const float seconds = learned->seconds;
    document->jobs.noise_profile = std::make_shared<const dsp::NoiseProfile>(std::move(*learned));
    Editor::notify_guide(cx.app(), "learn");
    show_toast(
        *editor.services.toasts,
        i18n::text::fill(texts.noise_learned, {{"seconds", fmt::format("{:.1f}", seconds)}}));
}

// The operation is captured by value because the job body runs after this call may have returned.
void start_spectral_fix(Editor& editor, EditorContext& cx, jobs::SpectralOp op, std::string label) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr || document->history.is_session()) {
        return;
    }
    (void)editor.start_edit_job(cx, std::move(label), [op](EditJob job) {
        return jobs::spectral_fix(std::move(job), op, SPECTRAL_FIX_STRENGTH_DB);
    });
}

// One button, three cases: a list found for the current generation is walked, a running search
// swallows the click, and otherwise a new search starts and selects its first hit when it ends.
void find_next_noise(Editor& editor, EditorContext& cx) {
    OpenDocument* document = editor.active_document();
    const session::document::File* file =
        document == nullptr ? nullptr : document->history.audio_file();
    if (file == nullptr) {
        return;
    }
    DocumentCaches& caches = document->caches;
    if (caches.found_noises && caches.found_noises->generation == document->generation) {
        editor.select_next_span(cx, caches.found_noises->spans);
        return;
    }
    if (caches.noise_search_running) {
        return;
    }
    // The call flips the switch, so it is made only while the spectrum is off; otherwise it would
    // hide it.
    if (!editor.edit_preferences.spectrum) {
        editor.edit_preferences.spectrum = flip_stored_switch(editor, cx, &::Preferences::spectrum);
    }
    caches.noise_search_running = true;
    // The id and generation are copied because the document may be edited or closed while the
    // search runs, so no pointer to it is carried across the wait.
    const std::uint32_t id = document->id;
    const std::uint64_t generation = document->generation;
    // The task captures its own handle to the audio, not the file pointer, which belongs to the
    // document's history.
    auto found = cx.app().background().spawn(
        [audio = file->audio] { return jobs::find_noises(audio->buffer()); });
    cx.app()
        .spawn([weak = cx.weak_self(), id, generation,
                found = std::move(found)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto spans = co_await std::move(found);
            (void)weak.update(app, [&](Editor& target, EditorContext& inner) {
                // Looked up again by id; if the document was closed meanwhile, the result is
                // dropped.
                OpenDocument* searched = target.find_document(id);
                if (searched == nullptr) {
                    return;
                }
                searched->caches.noise_search_running = false;
                // Stored under the generation the search began with. If it began at 7 and an edit
                // moved the document to 8, the list does not match, and the next click searches
                // again.
                searched->caches.found_noises = DocumentCaches::FoundNoises{
                    .generation = generation, .spans = std::move(spans)};
                const OpenDocument* shown = target.active_document();
                // The selection moves only if the same document is still in front and unedited, so
                // a late result does not disturb other work.
                if (shown != nullptr && shown->id == id && shown->generation == generation) {
                    target.select_next_span(inner, searched->caches.found_noises->spans);
                }
                inner.notify();
            });
        })
        .detach();
}

void match_loudness_fix(Editor& editor, EditorContext& cx, std::size_t loudness_target) {
    const LoudnessTargetRow target = target_row(loudness_target);
    // The order of the values matters: loudness first, then the true-peak ceiling.
    dsp::EffectParams params{.kind = dsp::EffectKind::MatchLoudness,
                             .values = {target.lufs, target.ceiling_dbtp}};
    dsp::EffectKind::normalize_params(params);
    if (OpenDocument* document = editor.active_document()) {
        // A fresh selection takes over only the start position, so the old range and everything
        // else it held fall back to their defaults.
        Selection cursor;
        cursor.start = document->selection.start;
        cursor.end = document->selection.start;
        editor.select(cx, std::move(cursor));
    }
    editor.run_named_edit(
        cx, std::string(CommandTexts::current().match_loudness),
        {RackItem{.fx = params.kind, .values = std::move(params.values), .on = true}});
    Editor::notify_guide(cx.app(), "loudness");
}

void match_session_loudness(Editor& editor, EditorContext& cx, std::size_t loudness_target) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    // The change below is relative to the measured loudness, so a missing measurement, or one
    // taken before a later edit, would shift the master by the wrong amount.
    const auto& overview = document->jobs.overview;
    if (overview == nullptr || overview->generation != document->generation ||
        !overview->loudness.integrated_lufs) {
        return;
    }
    const LoudnessTargetRow target = target_row(loudness_target);
    // A difference in LUFS is applied directly as decibels of gain: a target of -14 with -20
    // measured gives +6 dB.
    const auto change = static_cast<float>(target.lufs - *overview->loudness.integrated_lufs);
    (void)edit_active_session(
        editor, cx, CommandTexts::current().match_session_loudness,
        [&](session::Session& session, const Selection& selection) -> EditOutcome {
            // The change adds to the present volume: -3 dB with +6 gives 3 dB, while 20 dB with +6
            // stops at 24.
            session.master.volume_db =
                std::clamp(session.master.volume_db + change, MASTER_MIN_DB, MASTER_MAX_DB);
            // Limiters already on the master are removed first, so repeated matching does not
            // stack them. The new one goes last, after the remaining inserts; for a ceiling of -1
            // dB it is set to -1.3 dB.
            std::erase_if(session.master_inserts, is_limiter);
            session.master_inserts.push_back(session::Insert{
                .effect = {session::Limiter{.ceiling_db = target.ceiling_dbtp - LIMITER_MARGIN_DB,
                                            .input_db = 0.0f,
                                            .release_ms = 100.0f}},
                .enabled = true,
                .automation = {}});
            // The session remembers the full ceiling, without the limiter's margin.
            session.loudness_target =
                session::LoudnessTarget{.lufs = target.lufs, .true_peak_db = target.ceiling_dbtp};
            return selection;
        });
    Editor::notify_guide(cx.app(), "loudness");
}

}  // namespace sound_app::editor::commands
