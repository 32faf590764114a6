// The editor's start: the files it was given, the demo, and the work an
// earlier run kept in the autosave journal.

#include <string>
#include <utility>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/texts.hpp"
#include "app/services/app_info.hpp"
#include "base/log.hpp"
#include "sound/demo/demo.hpp"
#include "sound/project/reader.hpp"

namespace sound_app::editor {

namespace {

namespace fs = std::filesystem;

// The recovery question's answers, in the order asked.
enum RecoveryAnswer : std::size_t { OPEN_KEPT = 0, THROW_AWAY = 1, DECIDE_LATER = 2 };

// Converts the journal's form of the carried chunks into the codec's, which restore_from_journal
// stores in `document.carried`; start_save later hands those chunks to the audio writer.
std::vector<codec::CarriedChunk> carried_chunks(
    const std::vector<project::journal::CarriedChunk>& kept) {
    std::vector<codec::CarriedChunk> chunks;
    for (const auto& chunk : kept) {
        codec::CarriedChunk back;
        // The smaller of the two sizes bounds the copy on both sides: a shorter id fills only the
        // front of `back.id`, and a longer one loses its tail.
        std::copy_n(chunk.id.begin(), std::min<std::size_t>(chunk.id.size(), back.id.size()),
                    back.id.begin());
        // The bytes are reached through a pointer that is followed unchecked, so a chunk must come
        // with its bytes, even if there are none in them.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.bytes->data());
        back.bytes.assign(bytes, bytes + chunk.bytes->size());
        chunks.push_back(std::move(back));
    }
    return chunks;
}

// The demo's folder and project file, both named by its title in the
// user's language: a demo made in another language stays where it is.
struct DemoPlace {
    std::string title;
    fs::path folder;
    fs::path path;
};

// A title "Song" gives root/Demo/Song/Song.zsound. value_or evaluates its argument even when there
// is a data folder, so the temporary folder is asked for with an error code, which keeps a failed
// lookup from throwing.
DemoPlace demo_place() {
    std::error_code error;
    const fs::path root = services::data_dir().value_or(fs::temp_directory_path(error));
    std::string title(texts::tr(texts::DEMO_TITLE));
    fs::path folder = root / "Demo" / title;
    fs::path path = folder / (title + ".zsound");
    return {.title = std::move(title), .folder = std::move(folder), .path = std::move(path)};
}

// Gives the path of the demo project to open. It reads and writes files but touches no editor
// state, so open_demo can run it in the background.
std::expected<fs::path, std::string> write_demo_session(const DemoPlace& place) {
    std::error_code error;
    const auto status = fs::symlink_status(place.path, error);
    // A demo that can be read is used as it stands, so the user's changes to it survive.
    // symlink_status doesn't follow links, so a link at this path is not a regular file and the
    // demo is made anew, as it is for an unreadable package.
    if (!error && fs::is_regular_file(status) && project::read_package(place.path)) {
        return place.path;
    }
    return demo::make_demo_document(place.folder, place.title);
}

}  // namespace

// Opens the given files first, then the demo, and asks about kept work last. The question doesn't
// block: the answer reaches restore_from_journal later, through the spawned task.
void Editor::open_startup_files(EditorContext& cx, const std::vector<fs::path>& files, Demo demo,
                                std::vector<services::journal::Entry> kept) {
    for (const auto& path : files) {
        open_path(cx, path, OpenDocument::NO_TASK);
    }
    if (demo == Demo::Yes) {
        open_demo(cx);
    }
    // Entries with another extension only drop out of this list: they are neither offered nor
    // discarded here.
    std::erase_if(kept, [](const services::journal::Entry& entry) {
        return entry.state.extension() != ".journal";
    });
    if (kept.empty()) {
        return;
    }
    std::string names;
    for (const auto& entry : kept) {
        names += (names.empty() ? "" : ", ") + entry.record.name;
    }
    // The order of the answers must match RecoveryAnswer, because the answer comes back as an
    // index. Cancelling counts as deciding later, so closing the question loses no work.
    fw::Question question{
        .level = fw::PromptLevel::Warning,
        .message = std::string(texts::UNSAVED_WORK_FOUND),
        .detail =
            texts::fill(texts::fill(texts::UNSAVED_WORK_DETAIL, "{app}", services::APP_INFO.name),
                        "{name}", names),
        .answers = {std::string(texts::OPEN), std::string(texts::THROW_AWAY),
                    std::string(texts::DECIDE_LATER)},
        .keys = {.default_answer = OPEN_KEPT, .cancel_answer = DECIDE_LATER},
    };
    auto answer = services.prompter->ask(std::move(question));
    // The task holds the editor weakly and owns the entries, so a waiting question doesn't keep
    // the editor alive.
    cx.app()
        .spawn([weak = cx.weak_self(), answer = std::move(answer),
                kept = std::move(kept)](fw::AsyncApp app) mutable -> fw::Task<> {
            const auto chosen = co_await std::move(answer);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                editor.restore_from_journal(inner, chosen, std::move(kept));
            });
        })
        .detach();
}

// An empty `answer` equals neither constant, so it fails the first test, passes the second and
// leaves the entries as they are, just like DECIDE_LATER.
void Editor::restore_from_journal(EditorContext& cx, std::optional<std::size_t> answer,
                                  std::vector<services::journal::Entry> kept) {
    if (answer == THROW_AWAY) {
        for (const auto& entry : kept) {
            entry.discard();
        }
        return;
    }
    if (answer != OPEN_KEPT) {
        return;
    }
    for (const auto& entry : kept) {
        // An unreadable journal costs only its own entry: it is reported, not discarded, and the
        // loop goes on with the next one.
        auto recovered = project::journal::read_state(entry.state);
        if (!recovered) {
            base::log::warn(project::journal::EDITOR_LOG_TARGET,
                            "an autosave journal could not be read: {}",
                            recovered.error().debug_text());
            show_sticky_toast(*services.toasts, load_error_text(recovered.error()));
            continue;
        }
        OpenDocument document(std::move(recovered->document), entry.record.original,
                              texts::fill(texts::RECOVERED, "{name}", entry.record.name),
                              OpenDocument::standard_size_of());
        // The state comes from the journal and not from a save, so no step of its history may pass
        // for the saved one.
        document.history.forget_saved();
        const auto& tags = recovered->tags;
        document.carried = {{tags.title, tags.artist, tags.album, tags.comment, std::nullopt},
                            carried_chunks(recovered->carried)};
        const Instant now = services.clock->now();
        // Both times are set before push_document takes the document over, so it arrives as one
        // with work that is not yet journaled.
        document.journal.unjournaled_since = now;
        document.last_edit = now;
        push_document(cx, std::move(document), OpenDocument::NO_TASK);
        // Kept again under this run's id: only then may the old copy go.
        if (documents.back().journal.kept_safe) {
            entry.discard();
        }
    }
}

// If the demo is already open, its path goes straight to open_path. Otherwise the package is
// checked or made in the background first, and opened when that is done.
void Editor::open_demo(EditorContext& cx) {
    DemoPlace place = demo_place();
    for (const auto& document : documents) {
        if (document.path == place.path) {
            open_path(cx, place.path, OpenDocument::NO_TASK);
            return;
        }
    }
    auto written = cx.app().background().spawn(
        [place = std::move(place)] { return write_demo_session(place); });
    cx.app()
        .spawn([weak = cx.weak_self(),
                written = std::move(written)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto result = co_await std::move(written);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                if (!result) {
                    show_sticky_toast(*editor.services.toasts,
                                      texts::fill(texts::DEMO_FAILED, "{error}", result.error()));
                    return;
                }
                // The path comes from the result and not from demo_place, since make_demo_document
                // gives its own.
                editor.open_path(inner, *result, OpenDocument::NO_TASK);
            });
        })
        .detach();
}

}  // namespace sound_app::editor
