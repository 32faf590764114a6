#include "base/hash.hpp"
#include "base/files.hpp"
#include "base/hex.hpp"

#include <unistd.h>

#include <vector>

namespace base::hash {

namespace {

constexpr std::string_view HEX_DIGITS = "0123456789abcdef";

std::optional<std::uint8_t> nibble(char digit, bool any_case) {
    if (!any_case && digit >= 'A' && digit <= 'F') {
        return std::nullopt;
    }
    return hex_digit(digit);
}

std::optional<Hash> parse_hex(std::string_view text, bool any_case) {
    Hash hash;
    if (text.size() != hash.size() * 2) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < hash.size(); ++i) {
        auto high = nibble(text[2 * i], any_case);
        auto low = nibble(text[2 * i + 1], any_case);
        if (!high || !low) {
            return std::nullopt;
        }
        hash[i] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    return hash;
}

}  // namespace

Hasher::Hasher() {
    blake3_hasher_init(&state_);
}

void Hasher::update(std::span<const std::byte> bytes) {
    blake3_hasher_update(&state_, bytes.data(), bytes.size());
}

Hash Hasher::finalize() const {
    Hash hash;
    blake3_hasher_finalize(&state_, hash.data(), hash.size());
    return hash;
}

Hash blake3_bytes(std::span<const std::byte> bytes) {
    Hasher hasher;
    hasher.update(bytes);
    return hasher.finalize();
}

Hash blake3_bytes(std::string_view text) {
    return blake3_bytes(std::as_bytes(std::span(text)));
}

std::expected<Hash, IoError> blake3_file(const std::filesystem::path& path) {
    // 256 KiB: smaller pieces cost more calls, larger ones leave the cache
    // before they are hashed (bench/blake3 measures it).
    constexpr std::size_t piece_bytes = 1 << 18;
    auto file = fs_util::open_regular_file(path);
    if (!file) {
        return std::unexpected(file.error());
    }
    std::vector<std::byte> piece(piece_bytes);
    Hasher hasher;
    while (true) {
        const ssize_t got = ::read(file->get(), piece.data(), piece.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::unexpected(IoError::last());
        }
        if (got == 0) {
            return hasher.finalize();
        }
        hasher.update(std::span(piece).first(static_cast<std::size_t>(got)));
    }
}

std::string hash_to_hex(const Hash& hash) {
    std::string text(hash.size() * 2, '0');
    for (std::size_t i = 0; i < hash.size(); ++i) {
        text[2 * i] = HEX_DIGITS[hash[i] >> 4];
        text[2 * i + 1] = HEX_DIGITS[hash[i] & 0x0f];
    }
    return text;
}

std::optional<Hash> hex_to_hash(std::string_view text) {
    return parse_hex(text, false);
}

std::optional<Hash> hex_to_hash_any_case(std::string_view text) {
    return parse_hex(text, true);
}

}  // namespace base::hash

auto fmt::formatter<base::hash::HexHash>::format(const base::hash::HexHash& value,
                                                 fmt::format_context& context) const
    -> decltype(context.out()) {
    const std::string text = base::hash::hash_to_hex(value.hash);
    return std::copy(text.begin(), text.end(), context.out());
}
