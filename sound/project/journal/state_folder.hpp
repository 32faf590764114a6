#pragma once
// The recovery journal's state folder of one document: the same content as a
// project file, spread over plain files so that an autosave writes only the
// chunks that are new and one small "state.json".
//
//   N.journal/state.json    manifest, document and parts, compact JSON
//   N.journal/chunks/H.K    the bytes of one chunk (hash in hex, kind)
//   N.json                  the info record, beside the folder (the index's)
//
// At every moment the folder reads as one whole state: a chunk file is in
// place before a "state.json" names it, "state.json" is replaced in one
// step, and a chunk file goes only after the state that no longer names it
// is in place.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/hash.hpp"
#include "sound/document/document.hpp"
#include "sound/document/package.hpp"
#include "sound/project/open_error.hpp"
#include "sound/project/project_error.hpp"

namespace project::journal {

inline constexpr std::string_view STATE_FILE_NAME = "state.json";
inline constexpr std::string_view CHUNKS_FOLDER_NAME = "chunks";
inline constexpr std::string_view CARRIED_PART = "carried";
inline constexpr std::string_view CARRIED_KIND = "carried";
// The log target of the editor's journal messages.
inline constexpr std::string_view EDITOR_LOG_TARGET = "sound_app::editor";

// "N.journal" and "N.json": the two names of document N in a session folder.
std::string state_folder_name(std::uint32_t document_id);
std::string info_file_name(std::uint32_t document_id);

struct StateFolder {
    std::filesystem::path dir;
    // The chunk files known to exist; never checked against the disk again.
    std::set<std::pair<base::hash::Hash, std::string>> chunks;
};

// The state folder of a document in `root`, created with its "chunks"
// folder; the chunk files found there count as present. None, after a
// warning "no autosave journal: {}", when it cannot be made or listed.
std::optional<StateFolder> open_in(const std::filesystem::path& root, std::uint32_t document_id);
// The same in this process's session folder; none, silently, without one.
std::optional<StateFolder> open(std::uint32_t document_id);

struct WriteStats {
    std::uint64_t files = 0;  // chunk files written
    std::uint64_t bytes = 0;  // their bytes and those of "state.json"
};

// Writes the package's state: new chunk files, then "state.json", then the
// deletion of chunk files the state no longer uses. After a failure the
// previous state is still whole.
std::expected<WriteStats, project::ProjectError> write_state(
    StateFolder& folder, const session::package::Package& package);

// A chunk of a source file kept to be written back with it ("bext", "iXML").
struct CarriedChunk {
    std::string id;  // four bytes
    session::package::SharedBytes bytes;

    friend bool operator==(const CarriedChunk& a, const CarriedChunk& b) {
        return a.id == b.id && *a.bytes == *b.bytes;
    }
};

// Adds the "carried" part, and its chunks of kind "carried", to the package
// of a single file whose tags or carried chunks are not empty.
void add_carried_part(session::package::Package& package, const session::document::Tags& tags,
                      std::span<const CarriedChunk> chunks);

// What a state folder gives back.
struct RecoveredState {
    session::document::Document document;
    // From the "carried" part; empty for a session.
    session::document::Tags tags;
    std::vector<CarriedChunk> carried;
};

// Reads a state folder within the project file's limits.
std::expected<RecoveredState, project::OpenError> read_state(const std::filesystem::path& dir);

}  // namespace project::journal
