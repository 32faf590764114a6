// Opening documents: projects read at once, audio files decoded in the
// background; the recent list and the desktop's recent documents.

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/jobs.hpp"
#include "app/editor/core/path_prompt.hpp"
#include "app/editor/core/texts.hpp"
#include "app/preferences/persisted.hpp"
#include "app/services/app_info.hpp"
#include "base/log.hpp"
#include "platform/recent_documents.hpp"
#include "sound/project/reader.hpp"

namespace sound_app::editor {

namespace {

// Paths written with other separators or "." components name the same file.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    // The comparison works on the text of the paths and does not touch the disk: "a/./b.wav" and
    // "a/x/../b.wav" both equal "a/b.wav", while a relative and an absolute spelling, or a link
    // and its target, stay two different paths.
    return a.lexically_normal() == b.lexically_normal();
}

// The desktop's list is a courtesy to other programs: a failure to update it
// changes nothing for the user.
void add_to_desktop_recent_documents(const std::filesystem::path& path) {
    // Without a known place for the list there is nothing to update, and the rest is skipped
    // silently.
    const auto list = platform::recent_documents_file();
    if (!list) {
        return;
    }
    std::error_code error;
    // This overload reports failure through the error code instead of throwing; the entry then
    // carries the path as it was given.
    const auto absolute = std::filesystem::absolute(path, error);
    const platform::RecentDocument entry{
        .path = error ? path : absolute,
        .mime_type = std::string(mime_type(path)),
        .app_name = std::string(services::APP_INFO.name),
        .app_exec = "vantro %u",
    };
    if (auto added = platform::add_recent_document(*list, entry, std::chrono::system_clock::now());
        !added) {
        base::log::info("sound_app::editor", "the recent documents list was not updated: {}",
                        added.error().message());
    }
}

// How long a project read goes before the window says it is opening it.
constexpr fw::Duration SLOW_READ = std::chrono::milliseconds(500);

// Runs inside an editor update once the background read has ended. A failed read ends in a sticky
// toast and leaves both the documents and the recent list as they were.
void add_read_project(Editor& editor, EditorContext& cx, const std::filesystem::path& path,
                      std::uint8_t task,
                      std::expected<project::OpenedProject, project::OpenError> opened) {
    if (!opened) {
        show_sticky_toast(*editor.services.toasts, load_error_text(opened.error()));
        return;
    }
    // Noted after the error check, so that a file that could not be read does not enter the recent
    // list.
    editor.note_recent_path(cx, path);
    // Asked before the next statement moves the document's content away.
    const bool session = std::holds_alternative<session::Session>(opened->document.content);
    OpenDocument document(std::move(opened->document), path,
                          file_name_or_untitled(path.filename().stem()),
                          OpenDocument::standard_size_of());
    // Content that is not a session keeps the source format the constructor gave it.
    if (session) {
        document.source_format = SourceFormat::project();
    }
    // The package is a separate member of the read result, so it is still whole after the document
    // was moved out above. It has to be attached before the document itself is moved into the
    // editor.
    document.kept_package = std::move(opened->package);
    editor.push_document(cx, std::move(document), task);
    Editor::notify_guide(cx.app(), "open");
}

}  // namespace

namespace jobs {

// Runs on a background thread and so works from the path alone, without the editor. Decoder errors
// are turned into the error type of project reads, which lets finish_open word both through
// load_error_text.
std::expected<codec::OpenedFile, project::OpenError> decode_for_open(
    const std::filesystem::path& path) {
    auto opened = codec::open_audio_file(path, texts::CHAPTER);
    if (!opened) {
        return std::unexpected(project::OpenError::from_audio_error(opened.error()));
    }
    return std::move(*opened);
}

}  // namespace jobs

// Brings a document that is already open to the front, else starts a read and returns before it is
// done. The result arrives in a later update through a weak handle, so an editor closed meanwhile
// drops it. The path and task are copied into the coroutines because the references do not outlive
// this call.
void Editor::open_path(EditorContext& cx, const std::filesystem::path& path, std::uint8_t task) {
    for (std::size_t i = 0; i < documents.size(); ++i) {
        // A document that has no path yet matches nothing here.
        if (documents[i].path && same_path(*documents[i].path, path)) {
            activate_document(cx, i);
            // NO_TASK leaves the task the open document already has.
            if (task != OpenDocument::NO_TASK) {
                documents[i].task = task;
            }
            notify_guide(cx.app(), "open");
            return;
        }
    }
    switch (file_kind(path)) {
        case FileKind::Project: {
            // A large project takes a while to read: the window goes on, and
            // says what it is doing when the read is not over soon.
            auto read = cx.app().background().spawn([path] { return project::read_package(path); });
            // Shared by the two coroutines below: the first clears it when the read ends, the
            // second looks at it after SLOW_READ. A read of 300 ms has cleared it by the 500 ms
            // mark and no toast appears; a read of 2 s is still going then and is announced.
            auto reading = std::make_shared<bool>(true);
            cx.app()
                .spawn([weak = cx.weak_self(), path, task, reading,
                        read = std::move(read)](fw::AsyncApp app) mutable -> fw::Task<> {
                    // The flag is cleared before the update, whatever the read gave, so a failed
                    // read is not announced as still opening either.
                    auto opened = co_await std::move(read);
                    *reading = false;
                    (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                        add_read_project(editor, inner, path, task, std::move(opened));
                    });
                })
                .detach();
            cx.app()
                .spawn([weak = cx.weak_self(), path, reading](fw::AsyncApp app) -> fw::Task<> {
                    co_await app.timer(SLOW_READ);
                    // The read is over, and its result or error has its own way to the user.
                    if (!*reading) {
                        co_return;
                    }
                    (void)weak.update(app, [&](Editor& editor, EditorContext&) {
                        show_toast(
                            *editor.services.toasts,
                            texts::fill(texts::OPENING, "{name}", file_name_or_untitled(path)));
                    });
                })
                .detach();
            return;
        }
        case FileKind::Audio: {
            auto decoded =
                cx.app().background().spawn([path] { return jobs::decode_for_open(path); });
            // Unlike the project case there is no notice here for a slow decode; the document or
            // the error is the first thing shown.
            cx.app()
                .spawn([weak = cx.weak_self(), path, task,
                        decoded = std::move(decoded)](fw::AsyncApp app) mutable -> fw::Task<> {
                    auto loaded = co_await std::move(decoded);
                    (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                        editor.finish_open(inner, path, task, std::move(loaded));
                    });
                })
                .detach();
            return;
        }
        case FileKind::Unknown:
            show_sticky_toast(*services.toasts, std::string(texts::NOT_SUPPORTED));
            return;
    }
}

// The audio counterpart of add_read_project, called once decoding is over. Notices about what was
// changed on the way in come after the document is added.
void Editor::finish_open(EditorContext& cx, const std::filesystem::path& path, std::uint8_t task,
                         std::expected<codec::OpenedFile, project::OpenError> loaded) {
    if (!loaded) {
        show_sticky_toast(*services.toasts, load_error_text(loaded.error()));
        return;
    }
    note_recent_path(cx, path);
    // Both values are copied out first, because the next statement but one moves the loaded file
    // into the document.
    const bool reduced = loaded->reduced;
    const std::uint64_t markers_left_out = loaded->markers_left_out;
    push_document(cx, OpenDocument::from_parts(std::move(*loaded), path), task);
    notify_guide(cx.app(), "open");
    if (reduced) {
        show_toast(*services.toasts, std::string(texts::MORE_THAN_TWO_CHANNELS));
    }
    if (markers_left_out > 0) {
        show_toast(*services.toasts, texts::fill(texts::MARKERS_LEFT_OUT, "{count}",
                                                 std::to_string(markers_left_out)));
    }
}

void Editor::prompt_open(EditorContext& cx) {
    prompt_then(
        cx, {.files = true, .directories = false, .multiple = true},
        [](Editor& editor, EditorContext& inner, const std::vector<std::filesystem::path>& chosen) {
            // Every path starts its own read, so with several files the documents can appear in
            // another order than they were chosen.
            for (const auto& path : chosen) {
                editor.open_path(inner, path, OpenDocument::NO_TASK);
            }
        });
}

void Editor::note_recent_path(EditorContext& cx, const std::filesystem::path& path) {
    const std::uint64_t limit = settings::app_part(cx.app()).shell.recent_limit;
    // A limit of 0 also keeps the path out of the desktop's list; the editor's own list is handed
    // the limit and applies it itself.
    if (limit > 0) {
        add_to_desktop_recent_documents(path);
    }
    recent_files.add(path, limit);
    // With no data folder the list lives in memory for this run.
    if (services.data_folder) {
        // A list that could not be written is only missed at the next start.
        (void)recent_files.save(*services.data_folder);
    }
}

void Editor::keep_recent_within(std::uint64_t limit) {
    // The file is written just when keep_at_most gives true, so a limit that calls for no change
    // costs no write.
    if (recent_files.keep_at_most(limit) && services.data_folder) {
        (void)recent_files.save(*services.data_folder);
    }
}

}  // namespace sound_app::editor
