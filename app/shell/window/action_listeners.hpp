#pragma once
// The editor's action listeners on the root element: each runs one editor
// command inside an update of the editor, through a weak handle, in the
// bubble phase, so a listener nearer the focus has the action first. An
// action that arrives after the editor is gone does nothing.

#include <typeindex>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "framework/view/elements.hpp"

namespace shell::window {

// Attaches the listeners, in table order, and gives the element back.
fw::Div register_actions(fw::Div root, const fw::WeakEntity<sound_app::editor::Editor>& editor);

// The openers of the sheets that buttons below the window's layer open
// (the clip time button), as app globals.
void install_sheet_openers(fw::App& app);

// The action types the table answers, in its order.
std::vector<std::type_index> editor_action_types();

}  // namespace shell::window
