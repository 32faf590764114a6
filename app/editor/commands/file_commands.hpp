#pragma once
// The roads by which paths reach the editor's opener: files dropped on the
// window, paths a later start or the start screen hands over, and file URLs
// (a desktop launcher passes "file://" addresses), decoded into paths.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/core/editor.hpp"

namespace sound_app::editor::commands {

// The path a "file://" address names: percent escapes of two hexadecimal
// digits decoded, any other "%" kept as it stands, ill-formed UTF-8 replaced
// by U+FFFD. Addresses of other schemes (compared exactly) give none.
std::optional<std::filesystem::path> path_from_file_url(std::string_view url);
// Every file address of `urls` as a path, in order; the others are skipped.
std::vector<std::filesystem::path> paths_from_file_urls(std::span<const std::string> urls);
// Start-up arguments as whole paths: a "file://" address is decoded, any
// other argument is the path it names, taken from the working folder when
// relative (the "already open" check and the journal then know it by the
// same path however it is named later).
std::vector<std::filesystem::path> argument_paths(std::span<const std::filesystem::path> arguments);

// Opens every path in order, for no start task (a later start's hand-over,
// the start screen's chosen files).
void open_paths(Editor& editor, EditorContext& cx, std::span<const std::filesystem::path> paths);

// Removes every recent entry equal to `path` (by component) and writes the
// list again; a list that cannot be written is only missed at the next start.
void forget_recent_path(Editor& editor, EditorContext& cx, const std::filesystem::path& path);

// Files dropped on the window, `lane` the session's lane under the pointer.
// On a session the audio files among them go onto that lane (a new track
// without one) and the rest are ignored;
// otherwise each openable path opens and each other one is refused with a
// sticky toast.
void open_dropped_files(Editor& editor, EditorContext& cx,
                        std::span<const std::filesystem::path> paths,
                        std::optional<std::size_t> lane);

}  // namespace sound_app::editor::commands
