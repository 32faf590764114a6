/*
 * Opens a built-in sample as an unsaved document. Making and reading the sample runs on the
 * background executor, and the result comes back to the editor in a task that pushes the document
 * or shows the error. Errors travel as ready text from the reading up to the toast.
 */
#include "app/editor/commands/sample_documents.hpp"

#include <system_error>
#include <utility>
#include <variant>

#include "app/editor/commands/texts.hpp"
#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/jobs.hpp"
#include "app/editor/core/texts.hpp"
#include "sound/demo/samples.hpp"
#include "sound/project/reader.hpp"

namespace sound_app::editor::commands {
namespace {

namespace fs = std::filesystem;

using Loaded = std::variant<codec::OpenedFile, project::OpenedProject>;

struct ReadSample {
    fs::path path;
    Loaded loaded;
};

// The extension decides the reader: ".zsound" is read as a project package, anything else is
// decoded as audio. Both errors become text here, so the caller need not know which reader failed.
std::expected<Loaded, std::string> read_sample(const fs::path& path) {
    if (path.extension() == ".zsound") {
        auto opened = project::read_package(path);
        if (!opened) {
            return std::unexpected(load_error_text(opened.error()));
        }
        return Loaded(std::move(*opened));
    }
    auto decoded = jobs::decode_for_open(path);
    if (!decoded) {
        return std::unexpected(load_error_text(decoded.error()));
    }
    return Loaded(std::move(*decoded));
}

// Files an earlier run made are read as they are; when they no longer read
// (damaged, cut short), they are made again once.
std::expected<ReadSample, std::string> make_and_read(const std::string& id,
                                                     const fs::path& folder) {
    // The first pass accepts files that are already there, the second has them written afresh. A
    // failure to write ends at once, with no second try; a failure to read is returned only from
    // the second pass.
    for (const demo::Reuse reuse : {demo::Reuse::Yes, demo::Reuse::No}) {
        auto path = demo::write_sample(id, folder, reuse);
        if (!path) {
            return std::unexpected(path.error());
        }
        auto loaded = read_sample(*path);
        if (loaded) {
            return ReadSample{std::move(*path), std::move(*loaded)};
        }
        if (reuse == demo::Reuse::No) {
            return std::unexpected(loaded.error());
        }
    }
    // Not reached with the two passes above, since the second returns either way; the function
    // still needs a result here.
    return std::unexpected(std::string("no such sample"));
}

OpenDocument unsaved(ReadSample read) {
    const std::string name = read.path.filename().string();
    if (auto* file = std::get_if<codec::OpenedFile>(&read.loaded)) {
        // The document is built with its path and then loses it, so it counts as unsaved and a
        // save does not go straight to the sample's own file. The file name stays as the display
        // name.
        OpenDocument document = OpenDocument::from_parts(std::move(*file), read.path);
        document.path.reset();
        document.display_name = name;
        return document;
    }
    auto& project = std::get<project::OpenedProject>(read.loaded);
    OpenDocument document(std::move(project.document), std::nullopt, name,
                          OpenDocument::standard_size_of());
    document.source_format = SourceFormat::project();
    return document;
}

}  // namespace

fs::path samples_folder(const Editor& editor) {
    std::error_code error;
    // value_or evaluates its argument even when a data folder is set, so the overload with an
    // error code is used; a missing temporary folder then does not throw.
    const fs::path root = editor.services.data_folder.value_or(fs::temp_directory_path(error));
    return root / "Samples";
}

void open_sample(Editor& editor, EditorContext& cx, std::string id) {
    // The folder is worked out here, before the work is handed over, so the background function
    // holds only its own id and path and does not touch the editor.
    auto made = cx.app().background().spawn([id = std::move(id), folder = samples_folder(editor)] {
        return make_and_read(id, folder);
    });
    cx.app()
        .spawn([weak = cx.weak_self(),
                made = std::move(made)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto read = co_await std::move(made);
            (void)weak.update(app, [&](Editor& later, EditorContext& inner) {
                // On failure only the toast appears: no document is pushed and the guide is not
                // told.
                if (!read) {
                    show_toast(*later.services.toasts,
                               texts::fill(CommandTexts::current().sample_failed, "{error}",
                                           read.error()));
                    return;
                }
                later.push_document(inner, unsaved(std::move(*read)), OpenDocument::NO_TASK);
                Editor::notify_guide(inner.app(), "open");
            });
        })
        .detach();
}

}  // namespace sound_app::editor::commands
