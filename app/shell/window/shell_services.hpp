#pragma once
// The editor core's services that belong to the main window: the window
// around the editor (`Shell`), the changes it follows (`ChangeFeeds`) and
// the questions it asks over the window (`Prompter`).

#include <memory>
#include <string_view>

#include "app/editor/core/services.hpp"
#include "framework/core/window.hpp"

namespace shell::window {

// The main window; set by the main window's build.
struct MainWindow {
    fw::AnyWindowHandle handle;
};

std::unique_ptr<sound_app::editor::Shell> window_shell(fw::App& app, fw::AnyWindowHandle window);
// For the window being built: the editor made inside it subscribes at once.
std::unique_ptr<sound_app::editor::ChangeFeeds> window_feeds(fw::Window& window);
std::unique_ptr<sound_app::editor::Prompter> window_prompter(fw::App& app,
                                                             fw::AnyWindowHandle window);

}  // namespace shell::window
