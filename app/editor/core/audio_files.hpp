#pragma once
// The audio files a batch takes from the paths the user chose: a chosen
// folder stands for the audio files beneath it, found by their names alone.

#include <cstddef>
#include <filesystem>
#include <vector>

namespace sound_app::editor {

// A walk collects no more, and goes no deeper below the folder it starts in.
inline constexpr std::size_t COLLECT_LIMIT = 5000;
inline constexpr unsigned COLLECT_DEPTH = 8;

// Appends the audio files beneath `folder`, depth first in name order
// (bytes compared, case counting), to `list`: names beginning with "." and
// links are passed over, folders below depth 8 not entered, and nothing is
// added once the list holds 5000 paths. Unreadable folders add nothing.
// No file is opened.
void collect_audio_files(const std::filesystem::path& folder, unsigned depth,
                         std::vector<std::filesystem::path>& list);

// The chosen paths in order, each folder (links followed) replaced by the
// audio files beneath it with a limit of its own, every other path as given.
// Reads folders: run it off the UI thread.
std::vector<std::filesystem::path> expand_chosen_paths(
    const std::vector<std::filesystem::path>& chosen);

}  // namespace sound_app::editor
