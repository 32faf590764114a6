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

// Leaves the lock open in the program this process executes next (an exec
// keeps the process, and with it the lock, when the descriptor stays open).
bool keep_across_exec(const base::fs_util::UniqueFd& lock);

// The lock on `path` that this process was left by the program it replaced:
// `fd` must be open on that very file and hold its lock. It is again not
// inherited by programs this process starts. Unavailable when `fd` is
// anything else, which is left alone.
std::expected<base::fs_util::UniqueFd, LockFailure> adopt_lock(int fd,
                                                               const std::filesystem::path& path);

}  // namespace platform
