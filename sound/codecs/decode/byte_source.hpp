#pragma once
// Readable, seekable bytes for the decoders: an open file or bytes in memory.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "base/files.hpp"
#include "sound/buffer/audio_error.hpp"

namespace codec {

using audio::AudioError;

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills the start of `into`; 0 at the end of the bytes.
    virtual std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> into) = 0;
    // Moves to an absolute offset, which may lie past the end.
    virtual std::expected<void, std::error_code> seek(std::uint64_t offset) = 0;
    // The total length, when it is known.
    virtual std::optional<std::uint64_t> size() const = 0;
};

class FileSource final : public ByteSource {
public:
    // Opens a regular file for reading; anything else is refused unopened.
    static std::expected<std::unique_ptr<FileSource>, AudioError> open(
        const std::filesystem::path& path);

    std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> into) override;
    std::expected<void, std::error_code> seek(std::uint64_t offset) override;
    std::optional<std::uint64_t> size() const override;

private:
    FileSource(base::fs_util::UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
    base::fs_util::UniqueFd fd_;
    std::uint64_t size_;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> into) override;
    std::expected<void, std::error_code> seek(std::uint64_t offset) override;
    std::optional<std::uint64_t> size() const override { return bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

// Reads until `into` is full or the bytes end; the count read.
std::expected<std::size_t, std::error_code> read_fully(ByteSource& source,
                                                       std::span<std::uint8_t> into);

}  // namespace codec
