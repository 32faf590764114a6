/*
 * Turns inotify events on one folder into a yes-or-no answer: open registers the watch on a
 * non-blocking descriptor, and wait polls that descriptor, then empties it.
 */
#include "platform/folder_watch.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {

std::optional<FolderWatch> FolderWatch::open(const std::filesystem::path& folder, Change change) {
    base::fs_util::UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd) {
        return std::nullopt;
    }
    const std::uint32_t mask = change == Change::Arrivals ? IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO
                                                          : IN_DELETE | IN_MOVED_FROM;
    // IN_ONLYDIR makes this fail when the path is not a folder, so open returns nullopt.
    if (::inotify_add_watch(fd.get(), folder.c_str(), mask | IN_ONLYDIR) < 0) {
        return std::nullopt;
    }
    return FolderWatch(std::move(fd));
}

bool FolderWatch::wait(std::chrono::milliseconds limit) {
    pollfd ready{.fd = fd_.get(), .events = POLLIN, .revents = 0};
    int polled = 0;
    do {
        polled = ::poll(&ready, 1, static_cast<int>(limit.count()));
    } while (polled < 0 && errno == EINTR);
    if (polled <= 0) {
        return false;
    }
    // Only that something happened matters: the events are read and dropped.
    alignas(inotify_event) std::array<char, 4096> events{};
    // Events left queued would make the next poll return at once. The loop ends because a
    // non-blocking read fails once the queue is empty.
    while (::read(fd_.get(), events.data(), events.size()) > 0) {
    }
    return true;
}

}  // namespace platform
