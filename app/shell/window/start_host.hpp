#pragma once
// What the start screen asks of the main window: the sound editor's
// content over the editor the window registered, the settings window and
// the learn panel for the screen's Learn tab.

#include <memory>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/services.hpp"
#include "app/shell/learn/panel.hpp"
#include "app/shell/start/sound_content.hpp"
#include "app/shell/start/start_screen.hpp"

namespace shell::window {

// The start screen entity the root view shows while no document is open.
class StartScreenView final : public sound_app::editor::ChildView {
public:
    StartScreenView(fw::App& app, fw::Entity<home::view::StartScreen> screen)
        : app_(&app), screen_(std::move(screen)) {}
    void take_focus() override;
    const fw::Entity<home::view::StartScreen>& entity() const { return screen_; }

private:
    fw::App* app_;
    fw::Entity<home::view::StartScreen> screen_;
};

std::unique_ptr<sound_app::editor::ChildView> make_start_screen(fw::App& app);

// Starts task 0 to 8 of the start screen: its document, sheet or file
// prompt, and its guide while the preferences show guides.
void start_task(sound_app::editor::Editor& editor, sound_app::editor::EditorContext& cx,
                std::uint8_t task);

// The hooks a guide's "Show me" runs: a built-in sample opened as a new
// document, a new voice recording, and the coach mark in the editor's tour.
void install_practice(fw::App& app);

}  // namespace shell::window
