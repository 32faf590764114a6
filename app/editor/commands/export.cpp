/*
 * Exports the active document to audio files. export_active turns the document and the user's
 * choices into an ExportWork, asks for a path and runs run_export_job in the background, which
 * works from that snapshot and the render state. write_main makes the main file and write_stems
 * adds one file per track of a session. A loudness target is met by matching the audio before
 * encoding and, for lossy formats, by measuring the written file and correcting it once. The
 * outcome then returns to the editor as a toast and goes to the caller's callback.
 */
#include "app/editor/commands/export.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/fix_recording.hpp"
#include "app/editor/core/texts.hpp"
#include "base/expected.hpp"
#include "base/utf8.hpp"
#include "platform/folders.hpp"
#include "sound/codecs/decode/decode_file.hpp"
#include "sound/dsp/loudness/loudness.hpp"
#include "sound/dsp/loudness/normalize.hpp"
#include "sound/engine/mixdown.hpp"

namespace sound_app::editor::commands {

namespace {

namespace fs = std::filesystem;

using WrittenPaths = std::expected<std::vector<fs::path>, std::string>;

// Exports show no progress of their own and cannot be cancelled.
bool keep_going(float) {
    return true;
}

std::uint64_t saturating_end(const session::Clip& clip) {
    // Unsigned addition wraps, so a sum below the start means overflow. A start of UINT64_MAX - 10
    // with a length of 20 wraps to 9 and is reported as UINT64_MAX instead.
    const std::uint64_t end = clip.start + clip.length;
    return end < clip.start ? UINT64_MAX : end;
}

std::uint64_t session_end(const session::Session& session) {
    // Takes the greatest end over all tracks, since the last clip in a list need not end last.
    // Muted tracks count too, and a session without clips gives 0.
    std::uint64_t length = 0;
    for (const auto& track : *session.tracks) {
        for (const auto& clip : *track->clips) {
            length = std::max(length, saturating_end(*clip));
        }
    }
    return length;
}

// Matches the audio in place; gives what the matching reached.
std::expected<dsp::LoudnessMatch, std::string> match(audio::AudioBuffer& audio,
                                                     const session::LoudnessTarget& target) {
    // The result has two layers: an error when the matching failed, and an empty value when there
    // was no loudness to work from. Both leave this function as errors.
    auto reached = dsp::match_loudness_closely(audio, target.lufs, target.true_peak_db);
    if (!reached) {
        return std::unexpected(reached.error().fmt());
    }
    if (!*reached) {
        // Nothing was matched: never report it as done.
        return std::unexpected(audio::AudioError::invalid("too quiet to measure").fmt());
    }
    return **reached;
}

// A mix written as it is rendered, a window of frames at a time, so that
// neither the mix nor its file is held whole.
WrittenPaths write_mix(const session::Session& session, session::MediaCache& cache,
                       const engine::render::MixdownOptions& options,
                       const codec::ExportRequest& request, const fs::path& path) {
    auto stream = engine::render::MixStream::open(session, cache, options);
    if (!stream) {
        return std::unexpected(stream.error().fmt());
    }
    auto files = codec::export_document(**stream, request, path);
    if (!files) {
        return std::unexpected(files.error().fmt());
    }
    return std::move(*files);
}

// Each track alone, unmuted and unsoloed, from 0 to the session's end with
// no tail; each stem is written as it is rendered, one after the other, on
// a copy of the media cache's handles, so the lock is held only to copy
// them and to merge back what the renders added.
WrittenPaths write_stems(const fs::path& path, const ExportWork& work,
                         const session::Session& session) {
    // Measured once on the whole session, so each stem is rendered over the same range and the
    // files line up when placed side by side.
    const std::uint64_t length = session_end(session);
    codec::ExportRequest request = work.request;
    // Markers and chapters go with the main file alone; the stems keep the tags, picture and
    // format of the request.
    request.markers.clear();
    request.markers_file = false;
    request.chapters = false;
    return work.render_state->with_copy([&](session::MediaCache& cache) -> WrittenPaths {
        std::vector<fs::path> written;
        std::size_t number = 0;
        for (const auto& track : *session.tracks) {
            // Counts from 1 in track order and becomes part of the file name, so two tracks called
            // "Voice" give " 1 Voice" and " 2 Voice" and do not overwrite each other.
            ++number;
            session::Session alone = session;
            // The track is copied before its mute and solo are cleared, which leaves the session
            // in the work as it was. The other session settings stay in force for the stem.
            auto kept = *track;
            kept.strip.mute = false;
            kept.strip.solo = false;
            alone.tracks = session::into_shared(std::vector<session::Track>{std::move(kept)});
            const std::string suffix =
                " " + std::to_string(number) + " " + cleaned_track_name(track->name);
            // The first track that fails ends the loop with its error; stems written before it
            // stay on disk.
            const auto files = VANTRO_TRY(write_mix(
                alone, cache,
                {.range = session::Span{0, length}, .rate = std::nullopt, .tail_seconds = 0.0},
                request, codec::output_name(path, suffix, request.format.extension())));
            written.insert(written.end(), files.begin(), files.end());
        }
        return written;
    });
}

bool is_lossy(codec::ExportKind kind) {
    return kind == codec::ExportKind::Opus || kind == codec::ExportKind::Mp3 ||
           kind == codec::ExportKind::Aac;
}

// The integrated loudness of a written file, decoded; none when it cannot
// be measured.
std::expected<std::optional<double>, std::string> file_loudness(const fs::path& path) {
    auto decoded = codec::decode_file(path, session::DecodeLimits::STANDARD);
    if (!decoded) {
        return std::unexpected(decoded.error().fmt());
    }
    auto measured = dsp::integrated_loudness(decoded->buffer);
    // A failed measurement counts as "no loudness" and not as an error, unlike a failed decode, so
    // callers can go on with the file they have.
    if (!measured) {
        return std::nullopt;
    }
    return *measured;
}

// A lossy encoder moves the loudness by a few tenths of a LU (LAME lowers
// even a plain tone by 0.2). The written file is decoded and measured; when
// it misses the target by more than 0.05 LU, the audio is matched once more
// to a target moved by the miss and written again, so the file the user
// gets meets the target they chose.
std::expected<void, std::string> correct_coding_loss(const audio::AudioBuffer& matched_audio,
                                                     const ExportWork& work, const fs::path& path) {
    const std::optional<double> measured = VANTRO_TRY(file_loudness(path));
    if (!measured) {
        return {};
    }
    // Positive when the file came out too quiet. With a target of -14 and a measured -14.2 the
    // miss is 0.2, so the second match aims at -13.8 and the same coding loss lands it on -14.
    const double miss = work.loudness->lufs - *measured;
    if (std::abs(miss) <= 0.05) {
        return {};
    }
    // Works on a copy because matching changes the audio in place. The peak ceiling stays the one
    // chosen, and the result is not measured again: there is one correction, not a loop.
    audio::AudioBuffer again = matched_audio;
    auto reached =
        dsp::match_loudness(again, work.loudness->lufs + miss, work.loudness->true_peak_db);
    if (!reached) {
        return std::unexpected(reached.error().fmt());
    }
    codec::ExportRequest request = work.request;
    request.markers_file = false;  // written already
    // Replaces the file at the same path, so write_main can keep the list of paths it got from the
    // first write.
    auto rewritten = codec::export_document(again, request, path);
    if (!rewritten) {
        return std::unexpected(rewritten.error().fmt());
    }
    return {};
}

// What is told of a match the ceiling held short: the loudness the file
// has (a lossy file's as decoded, since its encoder moves it a little).
std::expected<std::string, std::string> short_of_target_notice(dsp::LoudnessMatch reached,
                                                               const ExportWork& work,
                                                               const fs::path& path) {
    if (is_lossy(work.request.format.kind)) {
        // When the file cannot be measured, the loudness from before encoding is kept.
        reached.lufs = VANTRO_TRY(file_loudness(path)).value_or(reached.lufs);
    }
    // Judged again with the updated loudness, so the notice can turn out empty; export_active then
    // shows the plain success message.
    const auto held = dsp::ceiling_hold(reached, work.loudness->true_peak_db);
    return held ? texts::ceiling_notice(*held) : std::string();
}

// The main file: a single file's audio (matched when asked) or the
// session's mix with one second of tail, written as it is rendered unless
// it is matched to a loudness, which needs all of it.
ExportOutcome write_main(const fs::path& path, const ExportWork& work) {
    audio::AudioBuffer audio;
    std::optional<dsp::LoudnessMatch> reached;
    const auto* session = std::get_if<session::Session>(&work.source);
    // The streamed case. It returns early because none of the loudness steps below apply to it.
    if (session != nullptr && !work.loudness) {
        auto paths = work.render_state->with_copy([&](session::MediaCache& cache) {
            return write_mix(*session, cache, engine::render::session_mix_options(), work.request,
                             path);
        });
        if (!paths) {
            return std::unexpected(paths.error());
        }
        return Exported{.paths = std::move(*paths)};
    }
    if (session != nullptr) {
        auto mix = engine::render::mix_with_loudness(*session, *work.render_state, work.loudness,
                                                     keep_going);
        if (!mix) {
            return std::unexpected(mix.error().fmt());
        }
        audio = std::move(mix->audio);
        reached = mix->reached;
    } else {
        // Copies the samples, since the match below changes them in place and the source is the
        // document's own audio.
        audio = std::get<session::document::SharedAudio>(work.source)->buffer();
        if (work.loudness) {
            reached = VANTRO_TRY(match(audio, *work.loudness));
        }
    }
    auto written = codec::export_document(audio, work.request, path);
    if (!written) {
        return std::unexpected(written.error().fmt());
    }
    Exported exported{.paths = std::move(*written)};
    // This test comes before the lossy one, so a lossy file held back by the ceiling gets a notice
    // and no second encoding. Reading the match below relies on ceiling_hold giving nothing when
    // there was no match.
    if (work.loudness && dsp::ceiling_hold(reached, work.loudness->true_peak_db)) {
        // The ceiling, not the encoder, keeps the file under the target:
        // matching again cannot bring it closer.
        exported.notice = VANTRO_TRY(short_of_target_notice(*reached, work, path));
    } else if (work.loudness && is_lossy(work.request.format.kind)) {
        VANTRO_TRY(correct_coding_loss(audio, work, path));
    }
    return exported;
}

// The extension of a file name: after its last ".", none for a name
// without one, for ".." and for a name whose only "." leads.
std::optional<std::string> extension_of(const std::string& name) {
    // "mix.final.wav" gives "wav" and ".wav" gives none. "take." gives an empty extension, which
    // is not the same as none: with_export_extension then drops the dot before adding its own.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name == "..") {
        return std::nullopt;
    }
    return name.substr(dot + 1);
}

ExportWork work_of(const OpenDocument& document, ExportChoice choice) {
    // Everything the background job needs is gathered here, so the job does not have to reach into
    // the open document. The choice is taken by value because its tags are moved out.
    const session::document::Document& state = document.history.current_state();
    ExportWork work;
    work.render_state = document.caches.render_state;
    work.loudness = choice.loudness;
    // A single file has no tracks, so the wish for stems is dropped for it.
    work.stems = choice.stems && document.history.is_session();
    codec::ExportRequest& request = work.request;
    request.title = std::move(choice.tags.title);
    request.artist = std::move(choice.tags.artist);
    request.album = std::move(choice.tags.album);
    request.comment = std::move(choice.tags.comment);
    if (state.picture) {
        request.picture = std::make_shared<const codec::Picture>(*state.picture);
    }
    request.format = choice.format;
    request.markers_file = choice.marker_list;
    request.chapters = choice.chapters;
    const auto& markers = document.history.is_session()
                              ? std::get<session::Session>(state.content).markers
                              : std::get<session::document::File>(state.content).markers;
    for (const auto& marker : *markers) {
        request.markers.push_back(*marker);
    }
    // Puts the markers in time order; being stable, it keeps markers with the same start in the
    // order they had in the document.
    std::ranges::stable_sort(request.markers, {}, &session::Marker::start);
    if (const auto* session = std::get_if<session::Session>(&state.content)) {
        work.source = *session;
    } else {
        work.source = std::get<session::document::File>(state.content).audio;
    }
    return work;
}

void set_busy_label(Editor& editor, std::uint32_t id, std::optional<std::string> label) {
    // Looked up by id each time, because the document may have been closed while the export ran;
    // then there is nothing to label. An empty label clears the busy state.
    if (OpenDocument* exported = editor.find_document(id)) {
        exported->jobs.busy_label = std::move(label);
    }
}

}  // namespace

std::optional<session::LoudnessTarget> loudness_of_code(std::uint8_t code) {
    // The code is a row number in LOUDNESS_TARGETS, so reordering the table changes what each code
    // means. Any code past the last row means no target.
    if (code >= LOUDNESS_TARGETS.size()) {
        return std::nullopt;
    }
    const LoudnessTargetRow& row = LOUDNESS_TARGETS[code];
    return session::LoudnessTarget{row.lufs, row.ceiling_dbtp};
}

std::uint8_t code_of_loudness(const std::optional<session::LoudnessTarget>& target) {
    if (!target) {
        return NO_LOUDNESS_TARGET;
    }
    for (std::uint8_t code = 0; code < LOUDNESS_TARGETS.size(); ++code) {
        const LoudnessTargetRow& row = LOUDNESS_TARGETS[code];
        // Exact comparison is enough for targets made by loudness_of_code, which copies the row's
        // values unchanged. A target that equals no row is reported as none.
        if (target->lufs == row.lufs && target->true_peak_db == row.ceiling_dbtp) {
            return code;
        }
    }
    return NO_LOUDNESS_TARGET;
}

std::string cleaned_track_name(std::string_view name) {
    // Invalid bytes are replaced first, so the loop below walks well-formed text and can copy
    // whole characters from it.
    const std::string valid = base::utf8::replace_invalid(name);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(valid.data());
    const auto length = static_cast<std::int32_t>(valid.size());
    std::string cleaned;
    for (std::int32_t at = 0; at < length;) {
        const std::int32_t start = at;
        UChar32 c = 0;
        // Moves the position past one whole character, so a letter of several bytes is kept intact
        // and a rejected character becomes a single underscore. "Bass/DI.2" becomes "Bass_DI_2",
        // so a track name cannot add a folder or an extension to the path.
        U8_NEXT(bytes, at, length, c);
        if (u_isalnum(c) || c == '-' || c == ' ') {
            cleaned.append(valid, static_cast<std::size_t>(start),
                           static_cast<std::size_t>(at - start));
        } else {
            cleaned += '_';
        }
    }
    return cleaned;
}

fs::path with_export_extension(const fs::path& chosen, std::string_view extension) {
    const std::string name = chosen.filename().string();
    const std::optional<std::string> own = extension_of(name);
    // Just the chosen name is lowered, so the extension passed in must already be lower case. For
    // "wav", "mix.WAV" is kept as typed and "mix" becomes "mix.wav"; for "mp3", "mix.wav" becomes
    // "mix.mp3".
    if (own && base::utf8::ascii_lowered(*own) == extension) {
        return chosen;
    }
    fs::path fixed = chosen;
    fixed.replace_filename(own ? name.substr(0, name.rfind('.')) : name);
    return fixed.concat(".").concat(extension);
}

fs::path export_folder(const std::optional<fs::path>& document_path) {
    // A bare file name has no parent and falls through to the user's documents folder, then to the
    // temporary folder.
    if (document_path && document_path->has_parent_path()) {
        return document_path->parent_path();
    }
    if (auto documents = platform::user_folder("XDG_DOCUMENTS_DIR", "Documents")) {
        return *documents;
    }
    return fs::temp_directory_path();
}

ExportOutcome run_export_job(const fs::path& path, const ExportWork& work) {
    auto written = write_main(path, work);
    const auto* session = std::get_if<session::Session>(&work.source);
    // Stems follow once the main file has succeeded. If they fail, the whole export reports the
    // error, although the main file is already on disk.
    if (!written || session == nullptr || !work.stems) {
        return written;
    }
    auto stems = write_stems(path, work, *session);
    if (!stems) {
        return std::unexpected(stems.error());
    }
    // Stem paths go after those of the main file, and the main file's loudness notice is kept.
    written->paths.insert(written->paths.end(), stems->begin(), stems->end());
    return written;
}

void export_active(Editor& editor, EditorContext& cx, ExportChoice choice, ExportDone done) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    // Copied into its own string because the choice is moved away below, while the coroutine still
    // needs the extension after the prompt.
    const std::string extension(choice.format.extension());
    fw::NewPathPrompt prompt{
        .folder = export_folder(document->path),
        .suggested_name = name_stem_or_untitled(document->display_name) + "." + extension,
    };
    // The snapshot is taken before the prompt opens, so edits made while the user picks a path or
    // while the job runs are not in the exported file.
    ExportWork work = work_of(*document, std::move(choice));
    auto chosen = cx.app().prompt_for_new_path(std::move(prompt));
    // The coroutine holds a weak handle and the document's id instead of pointers, since the
    // editor or the document may be gone whenever it resumes.
    cx.app()
        .spawn([weak = cx.weak_self(), id = document->id, chosen = std::move(chosen),
                work = std::move(work), extension,
                done = std::move(done)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto answer = co_await std::move(chosen);
            // A failed prompt and a cancelled one both end here quietly, without a toast and
            // without calling done.
            if (!answer || !*answer) {
                co_return;
            }
            const fs::path path = with_export_extension(**answer, extension);
            const bool started =
                weak.update(app,
                            [&](Editor& e, EditorContext& inner) {
                                if (e.find_document(id) == nullptr) {
                                    return false;
                                }
                                set_busy_label(e, id, std::string(texts::EXPORTING));
                                inner.notify();
                                // When the editor itself is gone the update gives no value, which
                                // counts as not started, the same as a closed document.
                                return true;
                            })
                    .value_or(false);
            if (!started) {
                co_return;
            }
            ExportOutcome outcome = co_await app.background().spawn(
                [path, work = std::move(work)] { return run_export_job(path, work); });
            (void)weak.update(app, [&](Editor& e, EditorContext& inner) {
                // The label is cleared before the outcome is looked at, so a failed export does
                // not leave the document marked busy.
                set_busy_label(e, id, std::nullopt);
                if (outcome) {
                    const std::string name = file_name_or_untitled(path);
                    show_toast(
                        *e.services.toasts,
                        outcome->notice.empty()
                            ? texts::fill(texts::tr(texts::EXPORTED), "{name}", name)
                            : texts::fill(texts::fill(texts::tr(texts::EXPORTED_SHORT_OF_TARGET),
                                                      "{notice}", outcome->notice),
                                          "{name}", name));
                    const OpenDocument* active = e.active_document();
                    // The guide step counts only while the exported document is still the active
                    // one; the toast appears either way.
                    if (active != nullptr && active->id == id) {
                        Editor::notify_guide(inner.app(), "export");
                    }
                } else {
                    show_sticky_toast(*e.services.toasts, texts::fill(texts::EXPORT_FAILED,
                                                                      "{reason}", outcome.error()));
                }
                inner.notify();
            });
            // Reached after success and failure alike, even if the editor closed during the job,
            // and after the busy label has been cleared.
            if (done) {
                done(outcome, app.app());
            }
        })
        .detach();
}

}  // namespace sound_app::editor::commands
