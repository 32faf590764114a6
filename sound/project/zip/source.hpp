#pragma once
// Where a ZIP reader takes its bytes from: any seekable source that reads at
// an offset, so that the reader never holds more of an archive than it asks
// for.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>

#include "base/files.hpp"
#include "base/io_error.hpp"

namespace project::zip {

class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `out` with the bytes from `offset`; fewer only at the end.
    virtual std::expected<std::size_t, base::IoError> read_at(std::uint64_t offset,
                                                              std::span<std::byte> out) const = 0;
};

// Bytes in memory, which must outlive the source.
class MemorySource final : public Source {
public:
    explicit MemorySource(std::span<const std::byte> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::expected<std::size_t, base::IoError> read_at(std::uint64_t offset,
                                                      std::span<std::byte> out) const override;

private:
    std::span<const std::byte> bytes_;
};

// A regular file, open for the life of the source; its size is taken once.
class FileSource final : public Source {
public:
    static std::expected<FileSource, base::IoError> open(const std::filesystem::path& path);
    std::uint64_t size() const override { return size_; }
    std::expected<std::size_t, base::IoError> read_at(std::uint64_t offset,
                                                      std::span<std::byte> out) const override;

private:
    FileSource(base::fs_util::UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}

    base::fs_util::UniqueFd fd_;
    std::uint64_t size_;
};

}  // namespace project::zip
