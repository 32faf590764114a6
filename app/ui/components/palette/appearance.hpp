#pragma once
// The appearance choice (system, light, dark) and the interface mode, both
// app globals, and how the appearance switches the component pack's theme.

#include <cstdint>

#include "app/preferences/choices.hpp"
#include "framework/core/app.hpp"
#include "framework/core/platform_window.hpp"

namespace ui::appearance {

// Whether the choice is dark, given what the system reports.
bool is_dark(settings::Appearance appearance, fw::Appearance system);

// Sets the global and switches the pack's theme to the chosen mode; called
// at start-up and when the preference changes.
void set_appearance(settings::Appearance appearance, fw::App& app);
// The windows' appearance observers call it with what the system reports
// now: follows it while the choice is System (or was never made).
void follow_system(fw::Appearance system, fw::App& app);
// Switches the pack's theme when its dark flag differs; every window draws
// again, and the own views take the other palette with it.
void switch_theme(bool dark, fw::App& app);

}  // namespace ui::appearance

namespace ui::appearance {

// Simple when it was never set.
settings::Mode current_mode(fw::App& app);
// Sets the global, notifies its observers and redraws every window; a mode
// equal to the current one changes nothing.
void set_mode(settings::Mode mode, fw::App& app);

}  // namespace ui::appearance
