#pragma once
// The built-in samples opened as new documents: their files are made on
// first use in a folder of the program's own and read from there, and the
// document is shown without a path, so the user's edits never reach the
// built-in file and Save asks where to keep them.

#include <filesystem>
#include <string>

#include "app/editor/core/editor.hpp"

namespace sound_app::editor::commands {

// Where the built-in samples are made: "Samples" in the data folder, in the
// temporary folder without one.
std::filesystem::path samples_folder(const Editor& editor);

// Makes the sample with this id in the samples folder unless an earlier
// run did (and
// again when what is there no longer reads), then shows it as a new,
// unsaved document under the sample's file name. A failure is told in a
// toast "The sample could not be opened: …".
void open_sample(Editor& editor, EditorContext& cx, std::string id);

}  // namespace sound_app::editor::commands
