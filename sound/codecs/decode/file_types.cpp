/*
 * Derives a lowercase extension from a path and matches extensions exactly against fixed lists, so
 * the lookup relies on the lowering done in file_extension.
 */
#include "sound/codecs/decode/file_types.hpp"

#include <algorithm>
#include <array>

#include "base/utf8.hpp"

namespace codec {
namespace {

constexpr std::array<std::string_view, 8> SYSTEM_DECODER_EXTENSIONS = {"m4a", "m4b", "aac", "mp4",
                                                                       "m4v", "mov", "3gp", "caf"};

}  // namespace

std::optional<std::string> file_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    // For ".." the last dot is at 1, which would pass the check below and give an empty extension.
    if (name.empty() || name == "..") {
        return std::nullopt;
    }
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return std::nullopt;
    }
    // "a.tar.GZ" gives "GZ"; "track." gives an empty string, not none.
    std::string extension = name.substr(dot + 1);
    if (!base::utf8::is_valid(extension)) {
        return std::nullopt;
    }
    // Bytes of multibyte characters fall outside A to Z, so they stay intact.
    std::ranges::transform(extension, extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return extension;
}

bool prefers_system_decoder(std::string_view extension) {
    return std::ranges::find(SYSTEM_DECODER_EXTENSIONS, extension) !=
           SYSTEM_DECODER_EXTENSIONS.end();
}

std::span<const std::string_view> open_extensions() {
    return OPEN_EXTENSIONS;
}

}  // namespace codec
