#include "app/shell/window/child_views.hpp"

#include <string>

#include "app/shell/window/window_texts.hpp"
#include "app/ui/components/empty/empty_state.hpp"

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
        .learn_panel = absent,
    };
}

fw::AnyElement learn_panel_placeholder(fw::Window& window, fw::App& app) {
    const auto& texts = WindowTexts::current();
    return fw::into_any_element(fw::div().flex().flex_col().items_center().pt(48).child(
        ui::components::empty::empty_state("help-panel", std::string(texts.help),
                                           std::string(texts.help_body),
                                           "icons/circle-question-mark.svg")
            .render(window, app)));
}

}  // namespace shell::window
