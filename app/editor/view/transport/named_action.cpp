/*
 * Builds an action from its registered name with a default JSON value and dispatches it in the
 * window.
 */
#include "app/editor/view/transport/named_action.hpp"

#include "base/json.hpp"
#include "base/log.hpp"
#include "framework/view/window_frame.hpp"

namespace sound_app::editor::view {

bool dispatch_named(std::string_view name, fw::Window& window, fw::App& app) {
    auto action = app.actions().build(name, base::json::Value());
    if (!action) {
        base::log::warn("sound_app::editor::view", "the action {} could not be run: {}", name,
                        action.error());
        return false;
    }
    fw::dispatch_action(window, **action);
    return true;
}

ui::widgets::ClickFn run_action(std::string name) {
    // The handler owns its name, as it outlives this call; the result can be dropped because a
    // failed build is already logged.
    return [name = std::move(name)](const fw::ClickEvent&, fw::Window& window, fw::App& app) {
        (void)dispatch_named(name, window, app);
    };
}

}  // namespace sound_app::editor::view
