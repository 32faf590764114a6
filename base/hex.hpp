#pragma once
// Hexadecimal digits, as every reader of hex text (hashes, colours, escapes
// in JSON and TOML) takes them.

#include <cstdint>
#include <optional>

namespace base {

// The value of a hexadecimal digit of either case; none for any other
// character.
constexpr std::optional<std::uint8_t> hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    return std::nullopt;
}

}  // namespace base
