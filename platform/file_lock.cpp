#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace platform {

std::expected<base::fs_util::UniqueFd, LockFailure> lock_exclusively(
    const std::filesystem::path& path) {
    // O_NONBLOCK: a FIFO planted under the lock's name must not hang the start.
    base::fs_util::UniqueFd file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    struct stat status{};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::unexpected(LockFailure::Unavailable);
    }
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        return std::unexpected(LockFailure::HeldElsewhere);
    }
    return file;
}

bool keep_across_exec(const base::fs_util::UniqueFd& lock) {
    const int flags = ::fcntl(lock.get(), F_GETFD);
    return flags >= 0 && ::fcntl(lock.get(), F_SETFD, flags & ~FD_CLOEXEC) == 0;
}

std::expected<base::fs_util::UniqueFd, LockFailure> adopt_lock(int fd,
                                                               const std::filesystem::path& path) {
    struct stat held{};
    struct stat named{};
    const bool same_file = fd >= 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                           ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                           held.st_ino == named.st_ino;
    // Taking a lock this descriptor's open file already holds succeeds at
    // once; one held through another open file fails.
    if (!same_file || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return std::unexpected(LockFailure::Unavailable);
    }
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) {
        return std::unexpected(LockFailure::Unavailable);
    }
    return base::fs_util::UniqueFd(fd);
}

}  // namespace platform
