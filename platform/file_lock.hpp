#pragma once
// Whole-file locks that the system drops when their holder ends, however it
// ends.

#include <cstdint>
#include <expected>
#include <filesystem>

#include "base/files.hpp"

namespace platform {

enum class LockFailure : std::uint8_t {
    Unavailable,    // the lock file cannot be opened or created, or is no regular file
    HeldElsewhere,  // another open file holds the lock
};

// Opens `path` for writing (creating it with mode 0600, never truncating or
// following a link) and takes an exclusive `flock` without waiting. The lock
// lasts as long as the returned descriptor is open; it is not inherited by
// programs this process starts.
std::expected<base::fs_util::UniqueFd, LockFailure> lock_exclusively(
    const std::filesystem::path& path);

}  // namespace platform
