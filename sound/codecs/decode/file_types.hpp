#pragma once
// Which files the program opens and which decoder is tried for them.

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace codec {

// The text after the last "." of the file name, ASCII letters lowered. None
// for a missing or ".." name, a name without ".", a name whose only "." is
// its first character, and a name that is not valid UTF-8.
std::optional<std::string> file_extension(const std::filesystem::path& path);

// True for the extensions whose files the system decoder may still read
// when the general decoder cannot (the extension is already lower case).
bool prefers_system_decoder(std::string_view extension);

// The extensions accepted for opening, in the order offered to the user:
// the project's, then the audio ones.
inline constexpr std::array<std::string_view, 18> OPEN_EXTENSIONS = {
    "zsound", "wav",  "wave", "aif", "aiff", "aifc", "caf", "flac", "mp3",
    "ogg",    "opus", "m4a",  "aac", "mp4",  "mov",  "m4v", "webm", "mka"};
std::span<const std::string_view> open_extensions();

}  // namespace codec
