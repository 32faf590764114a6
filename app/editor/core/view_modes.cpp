// The wave view (one file) and the mix view (a session): finding or making
// the document each shows, and adding files to a session as clips.

#include <utility>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/jobs.hpp"
#include "app/editor/core/texts.hpp"

namespace sound_app::editor {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> folder_of(const OpenDocument& document) {
    if (!document.path) {
        return std::nullopt;
    }
    return document.path->parent_path();
}

}  // namespace

namespace jobs {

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
    media->sample_rate = opened->audio.sample_rate();
    media->channels = opened->audio.channel_count();
    media->frames = opened->audio.frames();
    return SessionFile{std::move(*opened), std::move(*media), path.filename().stem()};
}

}  // namespace jobs

void Editor::open_as_session(EditorContext& cx) {
    const OpenDocument* current = active_document();
    if (current != nullptr && current->history.is_session()) {
        return;
    }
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
    if (current != nullptr && current->path && current->history.is_at_saved_step()) {
        added_file = current->path;
    }
    OpenDocument made(document::Document(session::Session::with_track_count(
                          rate, 2, texts::default_track_names())),
                      std::nullopt, std::string(texts::UNTITLED_SESSION) + ".zsound",
                      OpenDocument::standard_size_of());
    push_document(cx, std::move(made), OpenDocument::NO_TASK);
    if (added_file) {
        add_files_to_session(cx, *added_file, 0, AtStart::Yes);
    }
}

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
    // The selected track when the selection names one of this session (by
    // its position).
    std::optional<std::size_t> track;
    if (const auto& selected = current->selection.track;
        selected && *selected < current->history.session()->tracks->size()) {
        track = static_cast<std::size_t>(*selected);
    }
    auto chosen =
        cx.app().prompt_for_paths({.files = true, .directories = false, .multiple = true});
    cx.app()
        .spawn([weak = cx.weak_self(), track,
                chosen = std::move(chosen)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto answer = co_await std::move(chosen);
            if (!answer || !*answer) {
                co_return;
            }
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                for (const auto& path : **answer) {
                    editor.add_files_to_session(inner, path, track, AtStart::No);
                }
            });
        })
        .detach();
}

void Editor::add_files_to_session(EditorContext& cx, const fs::path& path,
                                  std::optional<std::size_t> track, AtStart at_start) {
    const OpenDocument* current = active_document();
    if (current == nullptr) {
        return;
    }
    const std::uint32_t id = current->id;
    const std::uint64_t position = at_start == AtStart::Yes ? 0 : player.playhead;
    auto decoded = cx.app().background().spawn(
        [path, base = folder_of(*current)] { return jobs::decode_for_session(path, base); });
    cx.app()
        .spawn([weak = cx.weak_self(), id, track, position,
                decoded = std::move(decoded)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto loaded = co_await std::move(decoded);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                OpenDocument* document = editor.find_document(id);
                if (document == nullptr || !document->history.is_session()) {
                    return;
                }
                if (!loaded) {
                    show_sticky_toast(*editor.services.toasts, loaded.error());
                    return;
                }
                session::Session session = *document->history.session();
                loaded->media.id = session.draw_id();
                const std::uint64_t media = session.intern_media(std::move(loaded->media));
                std::size_t index = track.value_or(session.tracks->size());
                if (index >= session.tracks->size()) {
                    session.add_track(file_name_or_untitled(loaded->file_name),
                                      session::TrackKind::Other);
                    index = session.tracks->size() - 1;
                }
                session.add_clip(index, media, file_name_or_untitled(loaded->file_name), position,
                                 loaded->file.audio.frames());
                document::Document state = document->history.current_state();
                state.content = std::move(session);
                const auto committed =
                    document->commit(texts::INSERT_AUDIO, std::move(state), document->selection,
                                     editor.services.clock->now());
                if (!committed) {
                    show_toast(*editor.services.toasts, committed.error());
                    return;
                }
                if (editor.active_document() == document) {
                    editor.refresh_after_edit(inner);
                }
            });
        })
        .detach();
}

}  // namespace sound_app::editor
