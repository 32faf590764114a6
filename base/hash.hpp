#pragma once
// Content hashes: BLAKE3 (unkeyed, 32 bytes) and their 64-digit hex text.

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/io_error.hpp"
#include "blake3.h"

namespace base::hash {

// Compared and ordered bytewise, first byte most significant, which is also
// the order of the hex texts.
using Hash = std::array<std::uint8_t, 32>;

Hash blake3_bytes(std::span<const std::byte> bytes);
Hash blake3_bytes(std::string_view text);

// Feeds content in pieces; the result equals hashing it whole.
class Hasher {
public:
    Hasher();
    void update(std::span<const std::byte> bytes);
    Hash finalize() const;

private:
    blake3_hasher state_;
};

// The hash of a regular file's whole content (anything else is refused). A
// file of more than 1 MiB is hashed from a mapping, with a thread of its own
// setting up the pages ahead; one that cannot be mapped, and a small one, is
// read in 1 MiB pieces (beyond four of them by a thread that reads ahead
// while this one hashes). A file that shrinks while it is hashed fails with
// "the file shrank while it was read", mapped or read.
std::expected<Hash, IoError> blake3_file(const std::filesystem::path& path);

// 64 lowercase hex digits, two per byte, high nibble first.
std::string hash_to_hex(const Hash& hash);

// The hash that exactly 64 lowercase hex digits spell, or none.
std::optional<Hash> hex_to_hash(std::string_view text);

// The same, also taking the uppercase digits "A"-"F".
std::optional<Hash> hex_to_hash_any_case(std::string_view text);

// Formats as the 64 hex digits: fmt::format("{}.{}", HexHash{hash}, kind).
// Width, fill and alignment are not applied: the digits are a name's part.
struct HexHash {
    Hash hash;
};

}  // namespace base::hash

template <>
struct fmt::formatter<base::hash::HexHash> {
    constexpr auto parse(fmt::format_parse_context& context) -> decltype(context.begin()) {
        auto end = context.begin();
        while (end != context.end() && *end != '}') {
            ++end;
        }
        return end;
    }
    auto format(const base::hash::HexHash& value, fmt::format_context& context) const
        -> decltype(context.out());
};
