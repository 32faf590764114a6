#pragma once
// The Ogg page checksum, shared by the page walk of the decoder and the page
// writer of the encoders.

#include <array>
#include <cstdint>
#include <span>

namespace codec::ogg {

namespace detail {

inline constexpr std::array<std::uint32_t, 256> CRC_TABLE = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x80000000u) != 0 ? (value << 1) ^ 0x04C11DB7u : value << 1;
        }
        table[i] = value;
    }
    return table;
}();

}  // namespace detail

// Polynomial 0x04C11DB7, no reflection and no final XOR; `crc` continues a
// checksum over earlier bytes (0 to start).
inline std::uint32_t page_crc(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0) {
    for (const std::uint8_t byte : bytes) {
        crc = (crc << 8) ^ detail::CRC_TABLE[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

}  // namespace codec::ogg
