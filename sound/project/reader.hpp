#pragma once
// Opening a project file. A file may come from anywhere, so every size is
// bounded before it is used: the number of entries, the unpacked size of
// each kind of entry, the packing ratio of large entries and the total. Only
// entry contents are held in memory; the archive is read from its source.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/hash.hpp"
#include "sound/document/document.hpp"
#include "sound/document/package.hpp"
#include "sound/project/container_format.hpp"
#include "sound/project/open_error.hpp"
#include "sound/project/project_error.hpp"
#include "sound/project/zip/reader.hpp"
#include "sound/project/zip/source.hpp"

namespace project {

// The entries of a container (or of a journal's state folder) by class.
struct CollectedEntries {
    struct Chunk {
        std::string kind;
        session::package::SharedBytes bytes;
    };

    std::optional<std::vector<std::byte>> mimetype;
    std::optional<std::vector<std::byte>> manifest;
    std::optional<std::vector<std::byte>> document;
    std::optional<std::vector<std::byte>> thumbnail;
    std::map<std::string, std::vector<std::byte>> parts;
    std::map<base::hash::Hash, Chunk> chunks;
    std::map<std::string, session::package::ForeignEntry> foreign;
};

// An entry's data, which must unpack to exactly `size` bytes. The buffer
// grows as the data arrives, up to that size and never past it; one byte
// more is asked for, so that data that goes on past its size is told
// without being kept.
std::expected<std::vector<std::byte>, ProjectError> read_entry_data(zip::EntryReader& reader,
                                                                    std::string_view name,
                                                                    std::uint64_t size);

enum class MimetypeRule : std::uint8_t { Required, NotRequired };

// Reads the entries of an archive within the limits: every directory record
// and local header is checked first (names, sizes, and that no two entries,
// nor an entry and the directory, share bytes), then the data of what the
// package keeps is read: the parts and chunks the manifest names, and the
// foreign entries as they are packed.
std::expected<CollectedEntries, ProjectError> collect_entries(const zip::Source& source,
                                                              const ReadLimits& limits);

// The manifest, document, part and chunk checks; the package they give.
std::expected<session::package::Package, ProjectError> check_package(CollectedEntries entries,
                                                                     MimetypeRule rule);

// Both, over an archive.
std::expected<session::package::Package, ProjectError> read_container(const zip::Source& source,
                                                                      const ReadLimits& limits);

// A project file opened as a document. The package keeps what a later save
// of the document writes back (the manifest as read, parts, thumbnail,
// foreign entries, version facts); its chunks and document value are
// released, since the document holds the audio in its own form.
struct OpenedProject {
    session::document::Document document;
    session::package::Package package;
};

// Reads the file at `path` and converts its package into the document. A
// document that does not hold together is logged at info under
// `sound_app::document` as "a session does not hold together: {}".
std::expected<OpenedProject, OpenError> read_package(const std::filesystem::path& path);

}  // namespace project
