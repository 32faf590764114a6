#pragma once
// The picture of a project file for the start screen: only the directory,
// "mimetype" and "thumbnail.png" are opened, and the thumbnail's size and
// packing ratio are tested before anything is allocated or unpacked.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "sound/project/container_format.hpp"
#include "sound/project/project_error.hpp"
#include "sound/project/zip/source.hpp"

namespace project {

// The PNG bytes (not decoded), none when the container holds no thumbnail,
// or NotAContainer, Limit or Damaged. Uses the entry, thumbnail and ratio
// limits.
std::expected<std::optional<std::vector<std::byte>>, ProjectError> read_thumbnail(
    const zip::Source& source, const ReadLimits& limits);

// The same over the bytes of a whole project file.
std::expected<std::optional<std::vector<std::byte>>, ProjectError> read_thumbnail(
    std::span<const std::byte> file, const ReadLimits& limits);

}  // namespace project
