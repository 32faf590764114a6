#pragma once
// The views the main window shows beside or instead of the editor's
// documents: the start screen, the tour's coach marks and the learn panel.
// The window's root view holds them; the editor core knows none of them.

#include <optional>

#include "app/shell/learn/panel.hpp"
#include "app/shell/start/start_screen.hpp"
#include "app/ui/chrome/tour/tour.hpp"
#include "framework/core/app.hpp"

namespace shell::window {

struct ChildViews {
    // Shown while no document is active; without it the window shows an
    // empty state with Open.
    std::optional<fw::Entity<home::view::StartScreen>> start_screen;
    // Drawn over everything while it runs.
    std::optional<fw::Entity<ui::chrome::tour::Tour>> tour;
    // The help column's; without it the column stays closed.
    std::optional<fw::Entity<learn::LearnPanel>> learn_panel;
};

// The three as the main window makes them.
ChildViews main_window_child_views(fw::App& app);

}  // namespace shell::window
