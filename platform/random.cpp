/*
 * Fills a buffer from the kernel's generator, asking again after a signal or a short read.
 */
#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>

namespace platform {

std::expected<void, base::IoError> random_bytes(std::span<std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t got = ::getrandom(bytes.data(), bytes.size(), 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(base::IoError::last());
        }
        // If 256 of 300 bytes came, the next round asks for the last 44.
        bytes = bytes.subspan(static_cast<std::size_t>(got));
    }
    return {};
}

}  // namespace platform
