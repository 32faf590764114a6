#pragma once
// Saving a package as a project file, whole or not at all: the archive is
// written into a temporary file beside the target, flushed, and only then
// put in place of the target (after an optional backup copy of it).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/files.hpp"
#include "sound/document/package.hpp"
#include "sound/project/project_error.hpp"
#include "sound/project/zip/writer.hpp"

namespace project {

// How `write_entry` packs an entry: stored, deflate at level 6 or Zstandard
// at level 3.
enum class EntryMethod : std::uint8_t { Stored = 0, Deflate = 1, Zstd = 2 };

enum class Backup : std::uint8_t { No, Yes };

// The manifest of a save at `save_time` (Unix seconds). What the package does
// not hold itself (the created time, extra keys, version facts, extra keys of
// parts and chunks) is taken from the manifest it carries, the one of the
// file it was read from, so a re-save keeps it. Refuses a bad part name.
std::expected<session::package::Manifest, ProjectError> build_manifest(
    const session::package::Package& package, std::int64_t save_time);

// Packs and adds one entry. A packing that the readers' ratio rule would
// refuse (long runs of silence do that) is stored instead.
std::expected<void, ProjectError> write_entry(zip::Writer& archive, std::string_view name,
                                              EntryMethod method, std::span<const std::byte> bytes);

// Copies the file at `target` to `backup` through a temporary sibling of the
// backup, replacing an earlier backup in one step.
std::expected<void, ProjectError> copy_backup(const std::filesystem::path& target,
                                              const std::filesystem::path& backup);

// Where a file written in place of `given` goes (a link's file in place of
// the link) and what is there now: only a regular file that someone may
// write is replaced.
std::expected<base::fs_util::SaveTarget, ProjectError> look_at_target(
    const std::filesystem::path& given);

// Writes the package at `target`. A symbolic link is followed to the file it
// names, which is replaced while the link stays. Folders, devices, FIFOs and
// read-only files are refused before anything is created; the size limits of
// the readers before any byte is written.
std::expected<void, ProjectError> write_package(const std::filesystem::path& target,
                                                session::package::Package package, Backup backup);

}  // namespace project
