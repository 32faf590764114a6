#pragma once
// The views sit below the program's action table, so they reach the
// commands by the actions' registered names ("sound::PlayPause"): a click
// then runs the same handler as the key binding and the menu.

#include <string>
#include <string_view>

#include "app/ui/components/icon_button/icon_button.hpp"
#include "framework/core/app.hpp"
#include "framework/core/window.hpp"

namespace sound_app::editor::view {

// Dispatches the action registered under `name` where the window's focus
// is; false, with a warning logged, when no action has that name.
bool dispatch_named(std::string_view name, fw::Window& window, fw::App& app);

// A click handler that dispatches the action named `name`.
ui::widgets::ClickFn run_action(std::string name);

}  // namespace sound_app::editor::view
