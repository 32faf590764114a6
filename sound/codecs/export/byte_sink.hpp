#pragma once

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
};

// A sink that collects the bytes in memory.
class MemorySink final : public ByteSink {
public:
    std::expected<void, std::error_code> write_all(std::span<const std::uint8_t> bytes) override {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return {};
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace codec
