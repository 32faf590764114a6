/*
 * Gives decoders one way to read and seek, over an open file descriptor or over bytes in memory.
 * Both sources keep a current position that each read moves on, and a read may return fewer bytes
 * than asked for. `read_fully` builds on that by reading until its span is full or a read returns
 * 0.
 */
#include "sound/codecs/decode/byte_source.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace codec {
namespace {

// Must be called straight after the failed system call, before another one can change errno.
std::error_code last_os_error() {
    return {errno, std::generic_category()};
}

}  // namespace

std::expected<std::unique_ptr<FileSource>, AudioError> FileSource::open(
    const std::filesystem::path& path) {
    auto fd = base::fs_util::open_regular_file(path);
    if (!fd) {
        return std::unexpected(AudioError::file(fd.error()));
    }
    struct stat facts{};
    if (::fstat(fd->get(), &facts) != 0) {
        return std::unexpected(AudioError::file(last_os_error()));
    }
    // The constructor is private, so make_unique can't reach it. The size is the one found at
    // opening and isn't updated later.
    return std::unique_ptr<FileSource>(
        new FileSource(std::move(*fd), static_cast<std::uint64_t>(facts.st_size)));
}

std::expected<std::size_t, std::error_code> FileSource::read(std::span<std::uint8_t> into) {
    while (true) {
        const ssize_t count = ::read(fd_.get(), into.data(), into.size());
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        // A signal that interrupts the read before any byte arrives is no failure, so the read is
        // tried again.
        if (errno != EINTR) {
            return std::unexpected(last_os_error());
        }
    }
}

std::expected<void, std::error_code> FileSource::seek(std::uint64_t offset) {
    if (::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
        return std::unexpected(last_os_error());
    }
    return {};
}

std::optional<std::uint64_t> FileSource::size() const {
    return size_;
}

std::expected<std::size_t, std::error_code> MemorySource::read(std::span<std::uint8_t> into) {
    // A seek may have gone past the end, and the subtraction below would then wrap round. With 10
    // bytes and position 8, a request for 5 gives 2.
    if (position_ >= bytes_.size()) {
        return 0;
    }
    const std::size_t count = std::min<std::uint64_t>(into.size(), bytes_.size() - position_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), count, into.begin());
    position_ += count;
    return count;
}

std::expected<void, std::error_code> MemorySource::seek(std::uint64_t offset) {
    position_ = offset;
    return {};
}

std::expected<std::size_t, std::error_code> read_fully(ByteSource& source,
                                                       std::span<std::uint8_t> into) {
    std::size_t filled = 0;
    while (filled < into.size()) {
        auto count = VANTRO_TRY(source.read(into.subspan(filled)));
        if (count == 0) {
            break;
        }
        filled += count;
    }
    return filled;
}

}  // namespace codec
