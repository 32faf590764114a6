#pragma once
// The built-in samples: small files to try things on, whose sound the
// program makes itself on first use (voices with hum and clicks, a reading
// over a fan, a piano phrase, birdsong) and writes as FLAC and MP3 files,
// and a podcast session saved as a project file beside its two media files.
// Every run makes the same sound.

#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sound/buffer/sample_buffer.hpp"

namespace demo {

// The samples in the order the start screen lists them.
inline constexpr std::array<std::string_view, 6> SAMPLE_IDS = {"two-voices", "podcast", "voiceover",
                                                               "lecture",    "piano",   "birds"};

// The name of the file a sample opens from ("Piano piece.mp3"); none for an
// id that is not a sample.
std::optional<std::string_view> sample_file_name(std::string_view id);

// The sound of a single-file sample; none for the session and unknown ids.
std::optional<audio::AudioBuffer> sample_audio(std::string_view id);

// Whether to keep the files an earlier run wrote.
enum class Reuse : std::uint8_t { Yes, No };

// Writes the sample into `folder` (made with its parents): a single file at
// its file name, the session in a folder "Podcast session" with
// "Dialogue.flac", "Piano.mp3" and the project file. With `Reuse::Yes`,
// regular files already there are kept as they are. Gives the path of the
// file to open, or the reason it could not be written.
std::expected<std::filesystem::path, std::string> write_sample(std::string_view id,
                                                               const std::filesystem::path& folder,
                                                               Reuse reuse);

}  // namespace demo
