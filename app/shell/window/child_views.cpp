#include "app/shell/window/child_views.hpp"

#include <string>

namespace shell::window {

sound_app::editor::ChildViews main_window_child_views() {
    auto absent = [](fw::App&) -> std::unique_ptr<sound_app::editor::ChildView> {
        return std::make_unique<AbsentView>();
    };
    return {
        .start_screen = absent,
        .tour = [](fw::App& app) -> std::unique_ptr<sound_app::editor::ChildView> {
            return std::make_unique<TourView>(ui::components::tour::Tour::create(app));
        },
        .learn_panel = [](fw::App& app) -> std::unique_ptr<sound_app::editor::ChildView> {
            return std::make_unique<LearnPanelView>(shell::learn::LearnPanel::create(app));
        },
    };
}

}  // namespace shell::window
