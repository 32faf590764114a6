#pragma once
// The background bodies of opening, saving and the journal: each gets only
// values (shared audio, copies of sessions) and returns its result, never
// touching the editor.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/editor/core/open_document.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/project/open_error.hpp"
#include "sound/project/writer.hpp"

namespace sound_app::editor::jobs {

std::expected<codec::OpenedFile, project::OpenError> decode_for_open(
    const std::filesystem::path& path);

// The project container at `path`, through a temporary sibling.
std::expected<void, std::string> save_project(const std::filesystem::path& path,
                                              session::package::Package package,
                                              project::Backup backup);

struct AudioSave {
    session::document::SharedAudio audio;
    codec::ExportFormat format;
    codec::ExportMeta meta;
    std::vector<codec::CarriedChunk> carried;
};
// The audio file at `path`, through a temporary sibling.
std::expected<void, std::string> save_audio(const std::filesystem::path& path,
                                            const AudioSave& save);

// The state into the document's state folder.
std::expected<void, std::string> write_journal_state(project::journal::StateFolder& entry,
                                                     const session::package::Package& package);

struct SessionFile {
    codec::OpenedFile file;
    session::MediaRef media;
    std::filesystem::path file_name;  // without its extension: the clip's name
};
// A file to add to a session: decoded, with its media reference relative to
// `base_folder`.
std::expected<SessionFile, std::string> decode_for_session(
    const std::filesystem::path& path, const std::optional<std::filesystem::path>& base_folder);

}  // namespace sound_app::editor::jobs
