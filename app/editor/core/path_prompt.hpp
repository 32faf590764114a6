#pragma once
// The system's file prompt answered on the editor: what the user chose is
// handed to `then` inside an update of the editor. A dismissed prompt or an
// empty choice runs nothing, and an editor gone meanwhile is left alone.

#include <filesystem>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "framework/core/fn.hpp"
#include "framework/core/prompts.hpp"

namespace sound_app::editor {

using ChosenPaths =
    fw::Fn<void(Editor&, EditorContext&, const std::vector<std::filesystem::path>& chosen)>;

void prompt_then(EditorContext& cx, fw::PathPrompt prompt, ChosenPaths then);

}  // namespace sound_app::editor
