#pragma once
// The sheets the side panels' controls open (`PanelSheets`), which lie in
// the layer above the views.

#include "framework/core/app.hpp"

namespace shell::window {

// Fills in the panels' sheet openers; once per app.
void install_panel_sheets(fw::App& app);

}  // namespace shell::window
