#pragma once
// The side panels' controls wired to the editor's commands, sheets and
// actions (`PanelCommands`), which the views cannot see from their layer.

#include "framework/core/app.hpp"

namespace shell::window {

// Fills in the panels' commands that exist; once per app.
void install_panel_commands(fw::App& app);

}  // namespace shell::window
