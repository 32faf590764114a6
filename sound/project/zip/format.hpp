#pragma once
// The record layouts of the ZIP format (PKWARE's application note) that our
// reader and writer share: signatures, fixed sizes, the methods we know and
// the little-endian field helpers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/endian.hpp"

namespace project::zip {

enum class Method : std::uint16_t { Stored = 0, Deflate = 8, Zstd = 93 };

inline constexpr std::uint32_t LOCAL_SIGNATURE = 0x04034b50;
inline constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014b50;
inline constexpr std::uint32_t END_SIGNATURE = 0x06054b50;
inline constexpr std::uint32_t ZIP64_END_SIGNATURE = 0x06064b50;
inline constexpr std::uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;

inline constexpr std::size_t LOCAL_HEADER_SIZE = 30;
inline constexpr std::size_t CENTRAL_HEADER_SIZE = 46;
inline constexpr std::size_t END_SIZE = 22;
inline constexpr std::size_t ZIP64_END_SIZE = 56;
inline constexpr std::size_t ZIP64_LOCATOR_SIZE = 20;
inline constexpr std::size_t MAX_COMMENT = 65535;

inline constexpr std::uint16_t ZIP64_EXTRA_ID = 0x0001;
// A 32-bit field that says "the value is in the ZIP64 extra field".
inline constexpr std::uint32_t ZIP64_MARK_32 = 0xFFFFFFFF;
inline constexpr std::uint16_t ZIP64_MARK_16 = 0xFFFF;

inline constexpr std::uint16_t FLAG_ENCRYPTED = 1u << 0;
inline constexpr std::uint16_t FLAG_UTF8_NAME = 1u << 11;

// Little-endian fields at a position of a record.
using base::endian::le16;
using base::endian::le32;
using base::endian::le64;

inline void put_le(std::string& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

}  // namespace project::zip
