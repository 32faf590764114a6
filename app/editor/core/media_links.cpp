// A session's media files found again after they moved: searched beside
// the project, or chosen by the user, and accepted only with their content.

#include <algorithm>
#include <utility>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/editor.hpp"
#include "app/editor/core/texts.hpp"
#include "base/fingerprint.hpp"
#include "base/log.hpp"

namespace sound_app::editor {

namespace {

namespace fs = std::filesystem;

using Links = std::vector<std::pair<std::uint64_t, fs::path>>;

void refuse(Toasts& toasts, std::string_view text) {
    base::log::info("sound_app::editor", "an edit was refused: {}", text);
    show_toast(toasts, std::string(text));
}

std::optional<fs::path> folder_of(const OpenDocument& document) {
    if (!document.path || !document.path->has_parent_path()) {
        return std::nullopt;
    }
    return document.path->parent_path();
}

}  // namespace

void Editor::locate_missing_media(EditorContext& cx) {
    const OpenDocument* document = active_document();
    if (document == nullptr || !document->history.is_session()) {
        return;
    }
    const auto& failed = document->caches.failed_media;
    std::vector<const session::MediaRef*> missing;
    for (const auto& media : *document->history.session()->media) {
        if (std::ranges::find(failed, media->id) != failed.end()) {
            missing.push_back(&*media);
        }
    }
    if (missing.empty()) {
        return;
    }
    std::vector<fs::path> folders;
    if (auto folder = folder_of(*document)) {
        folders.push_back(*folder);
    }
    if (missing.front()->path.has_parent_path()) {
        folders.push_back(missing.front()->path.parent_path());
    }
    Links found;
    for (const auto* media : missing) {
        if (auto path = media->search_folder(folders)) {
            found.emplace_back(media->id, std::move(*path));
        }
    }
    if (!found.empty()) {
        relink_media(cx, found);
        return;
    }
    const std::uint64_t first = missing.front()->id;
    auto chosen =
        cx.app().prompt_for_paths({.files = true, .directories = false, .multiple = false});
    cx.app()
        .spawn([weak = cx.weak_self(), first,
                chosen = std::move(chosen)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto answer = co_await std::move(chosen);
            if (!answer || !*answer || (*answer)->empty()) {
                co_return;
            }
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                editor.relink_media(inner, {{first, (**answer).front()}});
            });
        })
        .detach();
}

void Editor::relink_media(EditorContext& cx, const Links& links) {
    OpenDocument* document = active_document();
    if (document == nullptr) {
        return;
    }
    if (!document->history.is_session()) {
        refuse(*services.toasts, texts::DID_NOT_WORK);
        return;
    }
    session::Session session = *document->history.session();
    const auto base = folder_of(*document);
    bool any_failed = false;
    for (auto& media : session.media_mut()) {
        const auto link = std::ranges::find(links, media->id, &Links::value_type::first);
        if (link == links.end()) {
            continue;
        }
        const auto fingerprint = base::fingerprint_file(link->second);
        const bool same = fingerprint && fingerprint->size == media->fingerprint.size &&
                          fingerprint->hash == media->fingerprint.hash;
        auto renewed = same ? session::MediaRef::from_path(media->id, link->second, base)
                            : std::expected<session::MediaRef, audio::AudioError>(
                                  std::unexpected(audio::AudioError::invalid("other audio")));
        if (!renewed) {
            any_failed = true;
            continue;
        }
        auto& changed = media.make_mut();
        changed.path = renewed->path;
        changed.relative = renewed->relative;
        changed.fingerprint = renewed->fingerprint;
    }
    document::Document state = document->history.current_state();
    state.content = std::move(session);
    const auto committed = document->commit(texts::FIND_FILES, std::move(state),
                                            document->selection, services.clock->now());
    if (!committed) {
        refuse(*services.toasts, committed.error());
    }
    refresh_after_edit(cx);
    if (any_failed) {
        show_sticky_toast(*services.toasts, std::string(texts::DIFFERENT_AUDIO));
    }
    std::erase_if(document->caches.failed_media, [&](std::uint64_t id) {
        return std::ranges::find(links, id, &Links::value_type::first) != links.end();
    });
    load_session_media(cx);
}

}  // namespace sound_app::editor
