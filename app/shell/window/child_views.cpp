#include "app/shell/window/child_views.hpp"

#include "app/shell/window/start_host.hpp"

#include <string>

namespace shell::window {

sound_app::editor::ChildViews main_window_child_views() {
    return {
        .start_screen = make_start_screen,
        .tour = [](fw::App& app) -> std::unique_ptr<sound_app::editor::ChildView> {
            return std::make_unique<TourView>(ui::components::tour::Tour::create(app));
        },
        .learn_panel = [](fw::App& app) -> std::unique_ptr<sound_app::editor::ChildView> {
            return std::make_unique<LearnPanelView>(shell::learn::LearnPanel::create(app));
        },
    };
}

}  // namespace shell::window
