// A session's media files found again after they moved: searched beside
// the project, or chosen by the user, and accepted only with their content.
// The folder search and the fingerprints read whole files, thousands of
// them in a large folder, so both run on the background executor and only
// their results come back to the UI thread.

#include <algorithm>
#include <utility>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/editor.hpp"
#include "app/editor/core/path_prompt.hpp"
#include "app/editor/core/texts.hpp"
#include "base/fingerprint.hpp"
#include "base/log.hpp"

namespace sound_app::editor {

namespace {

namespace fs = std::filesystem;

using Links = std::vector<std::pair<std::uint64_t, fs::path>>;
// Each link's file as a media record (path, path relative to the session's
// folder, fingerprint); none for a file that cannot be read.
using Renewed = std::vector<std::optional<session::MediaRef>>;

// Leaves both a log line and a passing toast, so a refusal can still be traced after the toast has
// gone.
void refuse(toasts::Toasts& toasts, std::string_view text) {
    base::log::info("sound_app::editor", "an edit was refused: {}", text);
    show_toast(toasts, std::string(text));
}

// Empty for a document that was never saved and for a bare file name: "/music/song" gives
// "/music", while "song" has no parent and gives nothing.
std::optional<fs::path> folder_of(const OpenDocument& document) {
    if (!document.path || !document.path->has_parent_path()) {
        return std::nullopt;
    }
    return document.path->parent_path();
}

Renewed renew_links(const Links& links, const std::optional<fs::path>& base) {
    Renewed renewed;
    renewed.reserve(links.size());
    for (const auto& [id, path] : links) {
        auto media = session::MediaRef::from_path(id, path, base);
        // An unreadable file still takes its place as an empty entry. finish_relink pairs links
        // and records by position, so skipping it would give each later link its neighbour's
        // record.
        renewed.push_back(media ? std::optional(std::move(*media)) : std::nullopt);
    }
    return renewed;
}

// The media found in the folders by content, in record order.
Links search_folders(const std::vector<session::MediaRef>& missing,
                     const std::vector<fs::path>& folders) {
    // Unlike renew_links, this leaves out what was not found. Each entry carries its media id, so
    // a short or empty result is still unambiguous.
    Links found;
    for (const auto& media : missing) {
        if (auto path = media.search_folder(folders)) {
            found.emplace_back(media.id, std::move(*path));
        }
    }
    return found;
}

void prompt_for_first(EditorContext& cx, std::uint64_t first) {
    // Asks for one existing file, which is paired with the id captured by value. The choice goes
    // through relink_media like a search result, so a file picked by hand must pass the same
    // content check.
    prompt_then(cx, {.files = true, .directories = false, .multiple = false},
                [first](Editor& editor, EditorContext& inner,
                        const std::vector<std::filesystem::path>& chosen) {
                    editor.relink_media(inner, {{first, chosen.front()}});
                });
}

// Path and name play no part: a renamed copy with equal size and hash is accepted. A file that
// could not be read counts as different.
bool same_content(const std::optional<session::MediaRef>& found, const session::MediaRef& want) {
    return found && found->fingerprint.size == want.fingerprint.size &&
           found->fingerprint.hash == want.fingerprint.hash;
}

// The relink's edit once the files are read: only the document that asked,
// still in front, takes it.
void finish_relink(Editor& editor, EditorContext& cx, std::uint32_t document_id, const Links& links,
                   const Renewed& renewed) {
    OpenDocument* document = editor.active_document();
    // The files were read while the user could go on working, so the document is looked up anew
    // and matched by id instead of keeping a pointer across the wait.
    if (document == nullptr || document->id != document_id || !document->history.is_session()) {
        return;
    }
    // Changes are made to a copy. The history's current step must stay as it is, because commit
    // compares the new state with it and keeps it for undo.
    session::Session session = *document->history.session();
    bool any_failed = false;
    for (auto& media : session.media_mut()) {
        const auto link = std::ranges::find(links, media->id, &Links::value_type::first);
        if (link == links.end()) {
            continue;
        }
        // The link's position is also the index of its record: the third link belongs to
        // renewed[2].
        const auto& found = renewed[static_cast<std::size_t>(link - links.begin())];
        if (!same_content(found, *media)) {
            // One mismatch does not stop the others. The matching files are still relinked in the
            // same step, and a single toast reports the rest.
            any_failed = true;
            continue;
        }
        auto& changed = media.make_mut();
        changed.path = found->path;
        changed.relative = found->relative;
        changed.fingerprint = found->fingerprint;
    }
    // Starting from the whole current state keeps whatever the document holds besides its content.
    session::document::Document state = document->history.current_state();
    state.content = std::move(session);
    const auto committed = document->commit(texts::FIND_FILES, std::move(state),
                                            document->selection, editor.services.clock->now());
    // This tests for an error, not for the bool inside. A commit that added no step, as when no
    // link was accepted, holds false and is not reported as a refusal.
    if (!committed) {
        refuse(*editor.services.toasts, committed.error());
    }
    editor.refresh_after_edit(cx);
    if (any_failed) {
        show_sticky_toast(*editor.services.toasts, std::string(texts::DIFFERENT_AUDIO));
    }
    // Ids listed here are not tried again, so they must go before the load below. Rejected links
    // are dropped from the list as well as accepted ones.
    std::erase_if(document->caches.failed_media, [&](std::uint64_t id) {
        return std::ranges::find(links, id, &Links::value_type::first) != links.end();
    });
    editor.load_session_media(cx);
}

}  // namespace

// Collects the session's media that failed to load, searches for them in the background, then
// either relinks what was found or asks the user for a file. Does nothing when no document is in
// front, when it is not a session, or when no media failed.
void Editor::locate_missing_media(EditorContext& cx) {
    const OpenDocument* document = active_document();
    if (document == nullptr || !document->history.is_session()) {
        return;
    }
    const auto& failed = document->caches.failed_media;
    std::vector<session::MediaRef> missing;
    for (const auto& media : *document->history.session()->media) {
        if (std::ranges::find(failed, media->id) != failed.end()) {
            // Copied by value, since the search runs on another thread while the document may
            // change or close.
            missing.push_back(*media);
        }
    }
    if (missing.empty()) {
        return;
    }
    // At most two folders, the project's own first: a project in /music whose first missing file
    // was /takes/a.wav gives /music, then /takes. A project without a folder and a media path
    // without a parent each add nothing.
    std::vector<fs::path> folders;
    if (auto folder = folder_of(*document)) {
        folders.push_back(*folder);
    }
    if (missing.front().path.has_parent_path()) {
        folders.push_back(missing.front().path.parent_path());
    }
    // Must be read before missing is moved into the search job below.
    const std::uint64_t first = missing.front().id;
    auto search =
        cx.app().background().spawn([missing = std::move(missing), folders = std::move(folders)] {
            return search_folders(missing, folders);
        });
    cx.app()
        .spawn([weak = cx.weak_self(), id = document->id, first,
                search = std::move(search)](fw::AsyncApp app) mutable -> fw::Task<> {
            const Links found = co_await std::move(search);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                const OpenDocument* now = editor.active_document();
                if (now == nullptr || now->id != id) {
                    return;  // another document came to the front meanwhile
                }
                if (found.empty()) {
                    // Only the first missing file is asked for. When the search finds some of the
                    // files, those are relinked without a prompt and the others stay in
                    // failed_media.
                    prompt_for_first(inner, first);
                } else {
                    editor.relink_media(inner, found);
                }
            });
        })
        .detach();
}

// Reads the linked files in the background and leaves the edit to finish_relink. The document is
// unchanged until then, and nothing is changed if another one has come to the front.
void Editor::relink_media(EditorContext& cx, const Links& links) {
    OpenDocument* document = active_document();
    if (document == nullptr) {
        return;
    }
    if (!document->history.is_session()) {
        refuse(*services.toasts, texts::tr(texts::DID_NOT_WORK));
        return;
    }
    // The job gets its own copies of the links and the folder, so it touches no document. The
    // links are copied again for the continuation, which needs them in the same order to match the
    // results.
    auto renewed = cx.app().background().spawn(
        [links, base = folder_of(*document)] { return renew_links(links, base); });
    cx.app()
        .spawn([weak = cx.weak_self(), id = document->id, links,
                renewed = std::move(renewed)](fw::AsyncApp app) mutable -> fw::Task<> {
            const Renewed files = co_await std::move(renewed);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                finish_relink(editor, inner, id, links, files);
            });
        })
        .detach();
}

}  // namespace sound_app::editor
