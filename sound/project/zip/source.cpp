/*
 * Reads bytes at a caller's offset, from a memory span in one copy or from a file in as many calls
 * as it takes. Neither way keeps a read position, so reads may come in any order. Where the bytes
 * run out, the result is a short count and not an error.
 */
#include "sound/project/zip/source.hpp"

#include "base/expected.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace project::zip {

std::expected<std::size_t, base::IoError> MemorySource::read_at(std::uint64_t offset,
                                                                std::span<std::byte> out) const {
    // Must come before the subtraction below, which would wrap around for an offset past the end.
    if (offset >= bytes_.size()) {
        return 0;
    }
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), bytes_.size() - offset));
    std::memcpy(out.data(), bytes_.data() + offset, count);
    return count;
}

std::expected<FileSource, base::IoError> FileSource::open(const std::filesystem::path& path) {
    auto fd = VANTRO_TRY(base::fs_util::open_regular_file(path));
    struct stat facts{};
    if (::fstat(fd.get(), &facts) != 0) {
        return std::unexpected(base::IoError::last());
    }
    return FileSource(std::move(fd), static_cast<std::uint64_t>(facts.st_size));
}

std::expected<std::size_t, base::IoError> FileSource::read_at(std::uint64_t offset,
                                                              std::span<std::byte> out) const {
    std::size_t filled = 0;
    while (filled < out.size() && offset + filled < size_) {
        const ssize_t got = ::pread(fd_.get(), out.data() + filled, out.size() - filled,
                                    static_cast<off_t>(offset + filled));
        // A signal arrived before any byte was read; the same range is asked for again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::unexpected(base::IoError::last());
        }
        // The file ended before the size taken at opening, as when it was shortened since; without
        // the break the loop would never end.
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

}  // namespace project::zip
