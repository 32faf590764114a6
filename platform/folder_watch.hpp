#pragma once
// Waiting for entries to arrive in a folder or to leave it (inotify), so that
// a folder used as a mailbox is looked into when something happens there
// rather than only on a timer.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/files.hpp"

namespace platform {

class FolderWatch {
public:
    enum class Change : std::uint8_t {
        Arrivals,    // created, written or moved in
        Departures,  // deleted or moved out
    };

    // None when the system cannot watch the folder; callers then poll.
    static std::optional<FolderWatch> open(const std::filesystem::path& folder, Change change);

    // Until such a change happened since the last wait, or `limit` passed;
    // true when one did. Changes are counted from `open` on, so none that
    // comes between two waits is missed.
    bool wait(std::chrono::milliseconds limit);

private:
    explicit FolderWatch(base::fs_util::UniqueFd fd) : fd_(std::move(fd)) {}
    base::fs_util::UniqueFd fd_;
};

}  // namespace platform
