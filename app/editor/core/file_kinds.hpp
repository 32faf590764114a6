#pragma once
// What a path names for the editor: a project, an audio file of a kind the
// decoders read, or something it does not open; the names shown for paths;
// and the sentences of a file that did not open.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sound/project/open_error.hpp"

namespace sound_app::editor {

enum class FileKind : std::uint8_t { Project, Audio, Unknown };

// The text after the last "." of the file name, lower-cased; none for a
// name without one, ending in one or whose only "." is its first character.
std::optional<std::string> lower_extension(const std::filesystem::path& path);

FileKind file_kind(const std::filesystem::path& path);
// Whether the path's extension, lower-cased, is one of the audio kinds.
bool is_audio_path(const std::filesystem::path& path);
// What the program opens, without dots: the project extension first, then
// the audio extensions.
std::span<const std::string_view> open_extensions();
// The MIME type desktops file it under ("application/octet-stream" when
// the kind is unknown).
std::string_view mime_type(const std::filesystem::path& path);

// The file name, invalid UTF-8 replaced; "Untitled" without one.
std::string file_name_or_untitled(const std::filesystem::path& path);
// The text of a display name before its last "." (the name whole when it has
// none, or only a leading one); "Untitled" for an empty name.
std::string name_stem_or_untitled(std::string_view display_name);

std::string load_error_text(const project::OpenError& error);

}  // namespace sound_app::editor
