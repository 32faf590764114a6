// The wave view (one file) and the mix view (a session): finding or making
// the document each shows, and adding files to a session as clips.

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <mutex>
#include <utility>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/editor.hpp"
#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/jobs.hpp"
#include "app/editor/core/path_prompt.hpp"
#include "app/editor/core/texts.hpp"
#include "base/utf8.hpp"

namespace sound_app::editor {

namespace {

namespace fs = std::filesystem;

// The position of the selected track when the selection names a track of
// the session that still exists.
std::optional<std::size_t> selected_track(const OpenDocument& document) {
    const session::Session* session = document.history.session();
    const std::optional<std::uint64_t>& selected = document.selection.track;
    if (session == nullptr || !selected) {
        return std::nullopt;
    }
    const auto& tracks = *session->tracks;
    // The selection holds a track id, not a position, so the track is searched for. An id whose
    // track has been removed gives none, and insert_into_session then makes a new track.
    const auto found =
        std::ranges::find_if(tracks, [&](const auto& track) { return track->id == *selected; });
    if (found == tracks.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - tracks.begin());
}

// The folder that media paths are stored and looked up against; none while the document has no
// path of its own.
std::optional<fs::path> folder_of(const OpenDocument& document) {
    if (!document.path) {
        return std::nullopt;
    }
    return document.path->parent_path();
}

// Words in a file's name that make it music rather than speech.
constexpr std::array<std::string_view, 6> MUSIC_WORDS{"music", "song",  "theme",
                                                      "zene",  "musik", "musique"};
// Given to a music track when insert_into_session creates it; tracks that already exist keep their
// own ducking.
constexpr float MUSIC_DUCKING_DB = 10;

// Looks for the words anywhere in the lowercased name, not as whole words: "Theme_v2.wav" becomes
// "theme_v2.wav" and counts as music, and so does "songbird.wav".
bool sounds_like_music(const fs::path& name) {
    std::string lower = base::utf8::replace_invalid(name.string());
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // the bytes of non-ASCII letters can be where char is signed.
    std::ranges::transform(lower, lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::ranges::any_of(MUSIC_WORDS,
                               [&](std::string_view word) { return lower.contains(word); });
}

// The file's frames at the session's rate, rounded down, at least one.
std::uint64_t session_length(const audio::AudioBuffer& audio, std::uint32_t session_rate) {
    // A rate of 0 is raised to 1, so the division below can't divide by zero.
    const auto file_rate = static_cast<unsigned __int128>(std::max(audio.sample_rate(), 1U));
    // The product is taken in 128 bits because frames times rate can pass 64 bits. Multiplying
    // before dividing keeps the precision: 44101 frames at 44100 in a 48000 session give 48001.
    const auto frames = static_cast<unsigned __int128>(audio.frames()) * session_rate / file_rate;
    const auto most = static_cast<unsigned __int128>(std::numeric_limits<std::uint64_t>::max());
    // Clamped to the 64-bit maximum before the cast, which would otherwise cut off high bits. An
    // empty file gives 0 and is raised to 1, so its clip still has a length.
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(std::min(frames, most)), 1);
}

// The edited copy of the session with the ids the caller needs afterwards: media_id for the audio
// cache, track_id and clip_id for the new selection.
struct Inserted {
    session::Session session;
    std::uint64_t media_id = 0;
    std::uint64_t track_id = 0;
    std::uint64_t clip_id = 0;
    bool music = false;  // the target track's kind
};

// The file as a clip at `position` on the track at `track`, or on a new
// voice or music track named after the file.
Inserted insert_into_session(session::Session session, const jobs::SessionFile& loaded,
                             const fs::path& name, std::optional<std::size_t> track,
                             std::uint64_t position) {
    session::MediaRef media = loaded.media;
    // decode_for_session leaves the id at 0, since it knows nothing of the session; a real one is
    // drawn here, before the media goes in.
    media.id = session.draw_id();
    // The id that intern_media returns, not the one just drawn, is what the clip and the audio
    // cache use from here on.
    const std::uint64_t media_id = session.intern_media(std::move(media));
    // No track becomes the position one past the last, which the test below takes as "make a new
    // one". The same test catches a position that went out of range while the file was being
    // decoded. With two tracks and no choice, index is 2, and the added track then sits at 2.
    std::size_t index = track.value_or(session.tracks->size());
    if (index >= session.tracks->size()) {
        const bool music = sounds_like_music(name);
        const fs::path stem = name.stem();
        session.add_track(base::utf8::replace_invalid((stem.empty() ? name : stem).string()),
                          music ? session::TrackKind::Music : session::TrackKind::Dialogue);
        index = session.tracks->size() - 1;
        session::Track& added = session::Track::make_mut(session.tracks_mut()[index]);
        // Channels and ducking follow the kind guessed from the name, not the channel count of the
        // file.
        added.channels = music ? 2 : 1;
        added.ducking =
            music ? std::optional(session::Ducking{.amount_db = MUSIC_DUCKING_DB}) : std::nullopt;
    }
    const auto clip =
        session.add_clip(index, media_id, base::utf8::replace_invalid(name.string()), position,
                         session_length(loaded.file.audio, session.sample_rate));
    // The kind is read back from the track, because a clip put on an existing track takes that
    // track's kind whatever its name suggests.
    const session::Track& target = *(*session.tracks)[index];
    return Inserted{.session = std::move(session),
                    .media_id = media_id,
                    .track_id = target.id,
                    .clip_id = clip.id,
                    .music = target.kind == session::TrackKind::Music};
}

}  // namespace

namespace jobs {

// Runs on a background thread, so it works from its arguments alone and touches no editor state.
// Either failure, in decoding or in making the media reference, comes back as text ready for a
// toast.
std::expected<SessionFile, std::string> decode_for_session(
    const fs::path& path, const std::optional<fs::path>& base_folder) {
    auto opened = codec::open_audio_file(path, texts::CHAPTER);
    if (!opened) {
        return std::unexpected(
            load_error_text(project::OpenError::from_audio_error(opened.error())));
    }
    auto media = session::MediaRef::from_path(0, path, base_folder);
    if (!media) {
        return std::unexpected(media.error().fmt());
    }
    // Rate, channels and frames are taken from the decoded audio, and must be read before `opened`
    // is moved into the result.
    media->sample_rate = opened->audio.sample_rate();
    media->channels = opened->audio.channel_count();
    media->frames = opened->audio.frames();
    return SessionFile{std::move(*opened), std::move(*media), path.filename().stem()};
}

}  // namespace jobs

// Goes to the mix view: stays if a session is active, else switches to an open one, else makes a
// session with two tracks at the current document's rate.
void Editor::open_as_session(EditorContext& cx) {
    const OpenDocument* current = active_document();
    if (current != nullptr && current->history.is_session()) {
        return;
    }
    // Counts down with an unsigned index: the test comes before the decrement, so the body sees
    // size - 1 down to 0. The session nearest the end of the list wins.
    for (std::size_t i = documents.size(); i-- > 0;) {
        if (documents[i].history.is_session()) {
            activate_document(cx, i);
            return;
        }
    }
    const std::uint32_t rate =
        current != nullptr ? current->history.sample_rate() : default_sample_rate;
    // Only a file as it is on disk can stand in a session as media.
    std::optional<fs::path> added_file;
    // The path is copied here, before push_document changes the list of documents; `current` is
    // not read after that call.
    if (current != nullptr && current->path && current->history.is_at_saved_step()) {
        added_file = current->path;
    }
    OpenDocument made(session::document::Document(session::Session::with_track_count(
                          rate, 2, texts::default_track_names())),
                      std::nullopt, std::string(texts::tr(texts::UNTITLED_SESSION)) + ".zsound",
                      OpenDocument::standard_size_of());
    push_document(cx, std::move(made), OpenDocument::NO_TASK);
    // Must follow push_document, because add_files_to_session works on the active document. The
    // file goes on the first track at 0, wherever the playhead stands.
    if (added_file) {
        add_files_to_session(cx, *added_file, 0, AtStart::Yes);
    }
}

// The way back from a session: the source of the first selected clip, else the last open document
// that is not a session, else a toast.
void Editor::show_wave_view(EditorContext& cx) {
    const OpenDocument* current = active_document();
    if (current == nullptr || !current->history.is_session()) {
        return;
    }
    if (!current->selection.clips.empty()) {
        open_source_file(cx, current->selection.clips.front());
        return;
    }
    for (std::size_t i = documents.size(); i-- > 0;) {
        if (!documents[i].history.is_session()) {
            activate_document(cx, i);
            return;
        }
    }
    show_toast(*services.toasts, std::string(texts::NO_SINGLE_FILE));
}

// Follows clip to media id to media entry to a path on disk. A failure at any step falls through
// to the one toast at the end.
void Editor::open_source_file(EditorContext& cx, std::uint64_t clip_id) {
    const OpenDocument* current = active_document();
    const session::Session* session = current == nullptr ? nullptr : current->history.session();
    std::optional<std::uint64_t> media_id;
    if (session != nullptr) {
        for (const auto& track : *session->tracks) {
            for (const auto& clip : *track->clips) {
                if (clip->id == clip_id) {
                    media_id = clip->media;
                }
            }
        }
    }
    if (media_id) {
        const auto media = std::ranges::find_if(
            *session->media, [&](const auto& entry) { return entry->id == *media_id; });
        if (media != session->media->end()) {
            // `location` is a local value and `found` points into it, so the path stays valid
            // while open_path changes the open documents.
            const auto location = (*media)->locate(folder_of(*current));
            if (const auto* found = std::get_if<session::MediaFound>(&location)) {
                open_path(cx, found->path, OpenDocument::NO_TASK);
                return;
            }
        }
    }
    show_sticky_toast(*services.toasts, std::string(texts::FILE_MISSING));
}

void Editor::insert_audio(EditorContext& cx) {
    const OpenDocument* current = active_document();
    if (current == nullptr || !current->history.is_session()) {
        prompt_open(cx);
        return;
    }
    // Read before the prompt opens, so the files go to the track selected at the click, even if
    // the selection changes while the prompt is up.
    const std::optional<std::size_t> track = selected_track(*current);
    prompt_then(cx, {.files = true, .directories = false, .multiple = true},
                [track](Editor& editor, EditorContext& inner,
                        const std::vector<std::filesystem::path>& chosen) {
                    // Each file has its own decode and commit, so one that fails doesn't hold back
                    // the others. With a track selected they all aim at it; with none, each adds a
                    // track of its own.
                    for (const auto& path : chosen) {
                        editor.add_files_to_session(inner, path, track, AtStart::No);
                    }
                });
}

void Editor::on_file_row_click(EditorContext& cx, const fs::path& path, Missing missing) {
    // Handled before the session check, so a missing file can be located whichever document is
    // active.
    if (missing == Missing::Yes) {
        locate_missing_media(cx);
        return;
    }
    const OpenDocument* current = active_document();
    if (current == nullptr || !current->history.is_session()) {
        return;
    }
    add_files_to_session(cx, path, selected_track(*current), AtStart::No);
}

// Decodes in the background, then inserts and commits on the document it was called for. The id
// and position are taken now, so neither a change of document nor a moving playhead during the
// decode redirects the clip.
void Editor::add_files_to_session(EditorContext& cx, const fs::path& path,
                                  std::optional<std::size_t> track, AtStart at_start) {
    const OpenDocument* current = active_document();
    if (current == nullptr) {
        return;
    }
    const std::uint32_t id = current->id;
    const std::uint64_t position = at_start == AtStart::Yes ? 0 : player.playhead;
    // Path and base folder are captured by value, because the job outlives this call and its
    // references.
    auto decoded = cx.app().background().spawn(
        [path, base = folder_of(*current)] { return jobs::decode_for_session(path, base); });
    cx.app()
        .spawn([weak = cx.weak_self(), id, track, position, name = path.filename(),
                decoded = std::move(decoded)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto loaded = co_await std::move(decoded);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                if (!loaded) {
                    show_sticky_toast(*editor.services.toasts, loaded.error());
                    return;
                }
                // Looked up again rather than carried over the wait, since documents may have been
                // opened or closed during the decode.
                OpenDocument* document = editor.active_document();
                if (document == nullptr || document->id != id) {
                    return;  // switched or closed meanwhile: dropped without a word
                }
                if (!document->history.is_session()) {
                    editor.refuse_edit(inner, texts::tr(texts::DID_NOT_WORK));
                    return;
                }
                // The session is passed as a copy, so the document is unchanged until commit
                // succeeds.
                const auto added = insert_into_session(*document->history.session(), *loaded, name,
                                                       track, position);
                session::document::Document state = document->history.current_state();
                state.content = added.session;
                Selection selection = document->selection;
                selection.track = added.track_id;
                selection.clips = {added.clip_id};
                // Keeps the range ordered: a start of 500 with an end of 300 gives an end of 500.
                selection.end = std::max(selection.end, selection.start);
                const auto committed =
                    document->commit(texts::INSERT_AUDIO, std::move(state), std::move(selection),
                                     editor.services.clock->now());
                if (!committed) {
                    editor.refuse_edit(inner, committed.error());
                    return;
                }
                {
                    // The decoded audio is kept, so the media check that the
                    // refresh starts does not decode the file again.
                    const std::lock_guard lock(document->caches.render_state->lock);
                    // Reached after a successful commit, under the id the clip refers to. The
                    // audio is moved out of `loaded` here, so this must stay the last use of it;
                    // the clip's length was read from it earlier.
                    document->caches.render_state->cache.put(
                        added.media_id,
                        std::make_shared<const audio::AudioBuffer>(std::move(loaded->file.audio)));
                }
                // The audio is at hand now, so an earlier failure for this id is forgotten before
                // the refresh.
                std::erase(document->caches.failed_media, added.media_id);
                editor.refresh_after_edit(inner);
                Editor::notify_guide(inner.app(), added.music ? "music" : "voice");
            });
        })
        .detach();
}

}  // namespace sound_app::editor
