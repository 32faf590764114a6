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

}  // namespace platform
