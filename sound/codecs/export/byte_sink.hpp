#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <system_error>
#include <vector>

namespace codec {

// Where writers put a file's bytes: one operation that writes all of a slice
// or fails with the I/O error.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual std::expected<void, std::error_code> write_all(std::span<const std::uint8_t> bytes) = 0;

    // Replaces bytes the sink already took, `offset` counting from the first
    // byte it received; nothing grows. Writers whose header holds facts known
    // only at the end (the FLAC stream's frame sizes) go back with it. A sink
    // that cannot go back refuses with `std::errc::operation_not_supported`.
    virtual std::expected<void, std::error_code> overwrite(std::uint64_t offset,
                                                           std::span<const std::uint8_t> bytes) {
        (void)offset;
        (void)bytes;
        return std::unexpected(std::make_error_code(std::errc::operation_not_supported));
    }
};

// A sink that collects the bytes in memory.
class MemorySink final : public ByteSink {
public:
    std::expected<void, std::error_code> write_all(std::span<const std::uint8_t> bytes) override {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return {};
    }
    std::expected<void, std::error_code> overwrite(std::uint64_t offset,
                                                   std::span<const std::uint8_t> bytes) override {
        if (offset > bytes_.size() || bytes.size() > bytes_.size() - offset) {
            return std::unexpected(std::make_error_code(std::errc::invalid_argument));
        }
        std::ranges::copy(bytes, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
        return {};
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace codec
