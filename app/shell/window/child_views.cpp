/*
 * Creates the main window's start screen, tour and learn panel together and hands them over by
 * value.
 */
#include "app/shell/window/child_views.hpp"

#include "app/shell/window/start_host.hpp"

namespace shell::window {

ChildViews main_window_child_views(fw::App& app) {
    return {
        .start_screen = make_start_screen(app),
        .tour = ui::chrome::tour::Tour::create(app),
        .learn_panel = learn::LearnPanel::create(app),
    };
}

}  // namespace shell::window
