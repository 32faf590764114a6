// Export: the active document, a session mixed down, written in a chosen
// format, with a loudness target, a marker list, chapters and stems.

#include <algorithm>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/jobs.hpp"
#include "app/editor/core/texts.hpp"
#include "base/utf8.hpp"
#include "sound/dsp/loudness/normalize.hpp"
#include "sound/engine/mixdown.hpp"

namespace sound_app::editor {

namespace {

namespace fs = std::filesystem;

// Exports are not cancelled and show no progress of their own yet.
bool keep_going(float) {
    return true;
}

// Letters and digits of any script, "-" and blanks stay; every other
// character becomes "_", so that a track name is safe inside a file name.
std::string cleaned_track_name(std::string_view name) {
    // Invalid bytes are replaced before the loop, so that U8_NEXT meets only whole code points.
    const std::string valid = base::utf8::replace_invalid(name);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(valid.data());
    const auto length = static_cast<std::int32_t>(valid.size());
    std::string cleaned;
    for (std::int32_t at = 0; at < length;) {
        const std::int32_t start = at;
        UChar32 c = 0;
        // U8_NEXT moves `at` past one code point, so the bytes from `start` to `at` are that
        // character and are copied together. A refused character gives one "_" however many bytes
        // it has: "A/B" becomes "A_B".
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

std::uint64_t saturating_end(const session::Clip& clip) {
    // Unsigned addition wraps round, and a wrapped sum is smaller than the start. A clip starting
    // 10 below UINT64_MAX with length 20 sums to 9, so its end is held at UINT64_MAX.
    const std::uint64_t end = clip.start + clip.length;
    return end < clip.start ? UINT64_MAX : end;
}

std::expected<audio::AudioBuffer, std::string> matched(audio::AudioBuffer audio,
                                                       const session::LoudnessTarget& target) {
    // Works in place on the buffer this function took by value, with three outcomes: an error,
    // false when nothing was matched, and true when the samples now meet the target.
    auto reached = dsp::match_loudness(audio, target.lufs, target.true_peak_db);
    if (!reached) {
        return std::unexpected(reached.error().fmt());
    }
    if (!*reached) {
        // Nothing was matched: never report it as done.
        return std::unexpected(audio::AudioError::invalid("too quiet to measure").fmt());
    }
    return audio;
}

// Works in two passes: every track is rendered into memory first, then the files are written. A
// failed render therefore leaves no stem on disk, while a failed write leaves the stems before it.
// Memory must hold all the rendered stems at once.
std::expected<std::vector<fs::path>, std::string> write_stems(const fs::path& path,
                                                              const jobs::ExportWork& work,
                                                              const session::Session& session) {
    // The end of the last clip on any track becomes the length of every stem, so that they line up
    // when loaded together. With clips ending at 48000 and 96000 on two tracks, both stems run to
    // 96000.
    std::uint64_t length = 0;
    for (const auto& track : *session.tracks) {
        for (const auto& clip : *track->clips) {
            length = std::max(length, saturating_end(*clip));
        }
    }
    std::vector<audio::AudioBuffer> rendered;
    const auto stems = work.render_state->with_copy(
        [&](session::MediaCache& cache) -> std::expected<void, std::string> {
            for (const auto& track : *session.tracks) {
                // The copy keeps the session's other settings and has its track list replaced by
                // this one track; the session passed in stays as it was.
                session::Session alone = session;
                auto kept = *track;
                // A muted track still gets a stem that can be heard, and solo on one track does
                // not affect the stems of the others.
                kept.strip.mute = false;
                kept.strip.solo = false;
                alone.tracks = session::into_shared(std::vector<session::Track>{std::move(kept)});
                auto mix = render::mixdown(
                    alone, cache,
                    {.range = session::Span{0, length}, .rate = std::nullopt, .tail_seconds = 0.0},
                    keep_going);
                if (!mix) {
                    return std::unexpected(mix.error().fmt());
                }
                // Each track adds exactly one buffer or ends the rendering, so index i below names
                // the same track in both lists.
                rendered.push_back(std::move(*mix));
            }
            return {};
        });
    if (!stems) {
        return std::unexpected(stems.error());
    }
    std::vector<fs::path> written;
    // A copy, so that the marker list is turned off for the stems alone; tags, format and the rest
    // carry over.
    codec::ExportRequest request = work.request;
    request.markers_file = false;
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        // The track's number keeps apart tracks with the same name: a second track "Vocals" gets
        // the suffix " 2 Vocals".
        const std::string suffix =
            " " + std::to_string(i + 1) + " " + cleaned_track_name((*session.tracks)[i]->name);
        const fs::path stem = codec::output_name(path, suffix, request.format.extension());
        auto files = codec::export_document(rendered[i], request, stem);
        if (!files) {
            return std::unexpected(files.error().fmt());
        }
        written.insert(written.end(), files->begin(), files->end());
    }
    return written;
}

}  // namespace

namespace jobs {

// Runs on a background thread and takes everything from `path` and `work`, not from the editor. A
// session gets its loudness during the mix, a single file by matching afterwards. The paths
// returned start with the main export, followed by the stems. When only the stems fail, the error
// is returned although the main file has been written.
std::expected<std::vector<fs::path>, std::string> export_audio(const fs::path& path,
                                                               const ExportWork& work) {
    audio::AudioBuffer audio;
    const auto* session = std::get_if<session::Session>(&work.source);
    if (session != nullptr) {
        auto mix =
            render::mix_with_loudness(*session, *work.render_state, work.loudness, keep_going);
        if (!mix) {
            return std::unexpected(mix.error().fmt());
        }
        audio = std::move(*mix);
    } else {
        // Matching changes samples in place, so it is given this local buffer and not the audio
        // that the open document shares.
        audio = std::get<document::SharedAudio>(work.source)->buffer();
        if (work.loudness) {
            auto loud = matched(std::move(audio), *work.loudness);
            if (!loud) {
                return std::unexpected(loud.error());
            }
            audio = std::move(*loud);
        }
    }
    auto written = codec::export_document(audio, work.request, path);
    if (!written) {
        return std::unexpected(written.error().fmt());
    }
    // Stems exist for sessions only; the choice has no effect on a single file. write_stems does
    // not read `work.loudness`, so the chosen target is not applied to them.
    if (session != nullptr && work.stems) {
        auto stems = write_stems(path, work, *session);
        if (!stems) {
            return std::unexpected(stems.error());
        }
        written->insert(written->end(), stems->begin(), stems->end());
    }
    return std::move(*written);
}

}  // namespace jobs

// Gathers all that the export needs into `work` before waiting for the dialog, so an edit made
// while the dialog is open does not reach the file. After the wait the document is looked up again
// by its id.
void Editor::export_document(EditorContext& cx, ExportChoice choice) {
    const OpenDocument* document = active_document();
    if (document == nullptr) {
        return;
    }
    // The extension comes without its dot: the stem "song" and "wav" give "song.wav".
    const std::string suggested = name_stem_or_untitled(document->display_name) + "." +
                                  std::string(choice.format.extension());
    fw::NewPathPrompt prompt{
        .folder = document->path ? document->path->parent_path() : fs::temp_directory_path(),
        .suggested_name = suggested,
    };
    const document::Document& state = document->history.current_state();
    jobs::ExportWork work;
    // Held together with the document, so the render state outlives a document closed during the
    // export.
    work.render_state = document->caches.render_state;
    work.loudness = choice.loudness;
    work.stems = choice.stems;
    codec::ExportRequest& request = work.request;
    request.title = choice.tags.title;
    request.artist = choice.tags.artist;
    request.album = choice.tags.album;
    request.comment = choice.tags.comment;
    if (state.picture) {
        request.picture = std::make_shared<const codec::Picture>(*state.picture);
    }
    request.format = choice.format;
    request.markers_file = choice.marker_list;
    request.chapters = choice.chapters;
    // is_session() has to agree with the alternative held in `content`, since std::get throws on
    // the wrong one.
    const auto& markers = document->history.is_session()
                              ? std::get<session::Session>(state.content).markers
                              : std::get<document::File>(state.content).markers;
    for (const auto& marker : *markers) {
        request.markers.push_back(*marker);
    }
    // Sorted by start, with markers at the same start left in their stored order: starts 500, 100,
    // 500 become 100, 500, 500.
    std::ranges::stable_sort(request.markers, {}, &session::Marker::start);
    if (const auto* session = std::get_if<session::Session>(&state.content)) {
        work.source = *session;
    } else {
        work.source = std::get<document::File>(state.content).audio;
    }
    auto chosen = cx.app().prompt_for_new_path(std::move(prompt));
    // The id is captured instead of the pointer, because the document may be closed or moved
    // within `documents` while the task waits.
    const std::uint32_t id = document->id;
    // The document's status line says "Exporting" while the file is written.
    const auto set_status = [id](Editor& editor, EditorContext& inner,
                                 std::optional<std::string> status) {
        if (OpenDocument* exported = editor.find_document(id)) {
            exported->jobs.busy_label = std::move(status);
        }
        inner.notify();
    };
    cx.app()
        .spawn([weak = cx.weak_self(), chosen = std::move(chosen), work = std::move(work),
                set_status](fw::AsyncApp app) mutable -> fw::Task<> {
            auto answer = co_await std::move(chosen);
            // Both a prompt without an answer and an answer without a path end here, before the
            // status line was touched.
            if (!answer || !*answer) {
                co_return;
            }
            const fs::path path = **answer;
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                set_status(editor, inner, std::string(texts::EXPORTING));
            });
            // The rendering and writing happen off the UI thread; the task resumes here with the
            // result and goes back to the editor through the weak handle.
            auto written = co_await app.background().spawn(
                [path, work = std::move(work)] { return jobs::export_audio(path, work); });
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                // Cleared before the result is examined, so that a failed export does not leave
                // the document marked busy.
                set_status(editor, inner, std::nullopt);
                if (written) {
                    show_toast(*editor.services.toasts,
                               texts::fill(texts::EXPORTED, "{name}", file_name_or_untitled(path)));
                } else {
                    show_sticky_toast(
                        *editor.services.toasts,
                        texts::fill(texts::EXPORT_FAILED, "{reason}", written.error()));
                }
                inner.notify();
            });
        })
        .detach();
}

namespace {

// The session's markers in time order, for a file made from it.
std::vector<session::Marker> markers_in_time_order(const session::Session& session) {
    std::vector<session::Marker> markers;
    for (const auto& marker : *session.markers) {
        markers.push_back(*marker);
    }
    std::ranges::stable_sort(markers, {}, &session::Marker::start);
    return markers;
}

}  // namespace

// The mix is rendered from a copy of the session taken now, together with its name and markers.
// Later edits change neither, and the three stay consistent with each other.
void Editor::mix_to_file(EditorContext& cx) {
    OpenDocument* document = active_document();
    if (document == nullptr || !document->history.is_session()) {
        return;
    }
    const auto& session = std::get<session::Session>(document->history.current_state().content);
    const std::uint32_t id = document->id;
    std::string name = name_stem_or_untitled(document->display_name);
    std::vector<session::Marker> markers = markers_in_time_order(session);
    document->jobs.busy_label = std::string(texts::MIX_TO_NEW_FILE);
    cx.notify();
    auto mixed = cx.app().background().spawn(
        [session = session, render_state = document->caches.render_state] {
            // Uses the loudness target stored in the session, where an export uses the one chosen
            // for it.
            return jobs::mixdown(session, *render_state, session.loudness_target);
        });
    cx.app()
        .spawn([weak = cx.weak_self(), id, mixed = std::move(mixed), name = std::move(name),
                markers = std::move(markers)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto buffer = co_await std::move(mixed);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                // The session may have been closed meanwhile; the mix is still opened, and only
                // the label has nothing left to clear.
                if (OpenDocument* source = editor.find_document(id)) {
                    source->jobs.busy_label.reset();
                }
                if (!buffer) {
                    show_sticky_toast(
                        *editor.services.toasts,
                        texts::fill(texts::EXPORT_FAILED, "{reason}", buffer.error()));
                    inner.notify();
                    return;
                }
                document::Document state(document::File{
                    document::AudioData::of(
                        std::make_shared<const audio::AudioBuffer>(std::move(*buffer))),
                    session::into_shared(std::move(markers))});
                // The new document has no path, since the mix exists only in memory until it is
                // saved.
                OpenDocument mix(std::move(state), std::nullopt, name,
                                 OpenDocument::standard_size_of());
                // Drops the saved mark a new history would carry, so the mix counts as unsaved.
                // This has to come before the document is moved into the editor.
                mix.history.forget_saved();
                editor.push_document(inner, std::move(mix), OpenDocument::NO_TASK);
            });
        })
        .detach();
}

}  // namespace sound_app::editor
