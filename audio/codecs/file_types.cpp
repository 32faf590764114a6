/*
 * Derives a lowercase extension from a path and answers questions about it from two fixed lists.
 * file_extension does the normalizing: it checks the bytes after the last dot as UTF-8 and folds
 * ASCII capitals. The list lookup compares exactly, so it expects text in that form, without the
 * dot.
 */
#include "audio/codecs/file_types.hpp"

#include <algorithm>
#include <array>

namespace codec {
namespace {

constexpr std::array<std::string_view, 8> system_decoder_extensions = {
    "m4a", "m4b", "aac", "mp4", "m4v", "mov", "3gp", "caf"};

constexpr std::array<std::string_view, 18> accepted_extensions = {
    "zsound", "wav", "wave", "aif", "aiff", "aifc", "caf", "flac", "mp3",
    "ogg",    "opus", "m4a", "aac", "mp4", "mov",  "m4v", "webm", "mka"};

// Strict check: each sequence is decoded and its value tested, since correct bit patterns alone
// would let overlong forms and surrogates through.
bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            // C0 and C1 are left out because they could only start overlong forms of ASCII; leads
            // above F4 would pass U+10FFFF.
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // For example E0 80 AF has valid continuation bytes but decodes to 0x2F, which fits in one
        // byte.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

std::optional<std::string> file_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    // ".." needs its own test because its last dot is at index 1; "." is caught below by dot == 0.
    if (name.empty() || name == "..") {
        return std::nullopt;
    }
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden file, so ".flac" has no extension. "take." passes and yields an
    // empty string, not nullopt.
    if (dot == std::string::npos || dot == 0) {
        return std::nullopt;
    }
    std::string extension = name.substr(dot + 1);
    if (!is_valid_utf8(extension)) {
        return std::nullopt;
    }
    // Only A to Z change, which leaves the bytes of multi-byte characters intact.
    std::ranges::transform(extension, extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return extension;
}

bool prefers_system_decoder(std::string_view extension) {
    return std::ranges::find(system_decoder_extensions, extension) !=
           system_decoder_extensions.end();
}

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const std::string_view> open_extensions() { return accepted_extensions; }

}  // namespace codec
