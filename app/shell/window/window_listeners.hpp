#pragma once
// The root element's listeners that concern the window or the app rather
// than a document (the appearance, About, writing to support, minimising
// and zooming the window) and its handler of files dropped on the window.

#include "app/editor/core/editor.hpp"
#include "framework/view/elements.hpp"

namespace shell::window {

fw::Div attach_window_listeners(fw::Div root,
                                const fw::WeakEntity<sound_app::editor::Editor>& editor);

// The appearance choice of `shell::SetAppearance` (0 system, 1 light,
// 2 dark; anything else is refused) as the appearance preference, by the
// preferences' one road of change: an equal choice writes nothing.
void set_appearance_choice(std::uint8_t choice, fw::App& app);

// Hands the dropped files, and where the pointer let them go, to the
// editor's drop command; nothing once the editor is gone.
void open_dropped(const fw::WeakEntity<sound_app::editor::Editor>& editor,
                  const std::vector<std::filesystem::path>& paths, fw::Point pointer, fw::App& app);

}  // namespace shell::window
