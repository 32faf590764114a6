#pragma once
// What the start screen asks of the main window: the sound editor's
// content over the editor the window registered, the settings window and
// the learn panel for the screen's Learn tab.

#include "app/editor/core/editor.hpp"
#include "app/shell/learn/panel.hpp"
#include "app/shell/start/sound_content.hpp"
#include "app/shell/start/start_screen.hpp"
#include "app/ui/chrome/tour/tour.hpp"

namespace shell::window {

// The start screen the root view shows while no document is active, over
// the editor the window registered.
fw::Entity<home::view::StartScreen> make_start_screen(fw::App& app);

// Starts task 0 to 8 of the start screen: its document, sheet or file
// prompt, and its guide while the preferences show guides.
void start_task(sound_app::editor::Editor& editor, sound_app::editor::EditorContext& cx,
                std::uint8_t task);

// The hooks a guide's "Show me" runs: a built-in sample opened as a new
// document, a new voice recording, and the coach mark in the window's
// `tour`.
void install_practice(fw::App& app, fw::WeakEntity<ui::chrome::tour::Tour> tour);

}  // namespace shell::window
