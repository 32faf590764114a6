#pragma once
// The About page of the settings window (name and version, support, the
// update settings, the log files, the acknowledgements) and the About
// dialog over the main window.

#include <optional>
#include <string_view>

#include "framework/core/subscription.hpp"
#include "framework/view/elements.hpp"

namespace shell::settings {
class Settings;
}

namespace shell::settings {

// The address "Write to us" opens after "mailto:".
inline constexpr std::string_view SUPPORT_ADDRESS = "support@zelm.zz";

// Redraws the settings view on every event of the update checker, when
// there is one.
std::optional<fw::Subscription> watch_update_checker(fw::Context<shell::settings::Settings>& cx);

// The About page's column, below the page title.
fw::AnyElement about_page(fw::Window& window, fw::App& app);

}  // namespace shell::settings

namespace shell::settings {

// Adds the About dialog to the window's dialog layer; each call adds one.
void open_about_dialog(fw::Window& window, fw::App& app);
// The dialog's content: the logo, the name and "Version {version}".
fw::AnyElement about_dialog_content(fw::Window& window, fw::App& app);

}  // namespace shell::settings
