#pragma once
// AI Connect in the main window: the session installed for the window in
// the `MainWindow` global, and its state carried into the title bar's chip
// (`AiConnectStatus`), which the editor's menu bar follows; the menu's
// settings item opens the settings window on the AI Connect page.

#include "framework/core/app.hpp"

namespace shell::window {

// Once, after `MainWindow` is set; the app keeps the session.
void install_ai_connect(fw::App& app);

}  // namespace shell::window
