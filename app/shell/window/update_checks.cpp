/*
 * Connects the update checker to the main window through an adapter that looks up the window and
 * the preference at each call, so later changes to either are seen.
 */
#include "app/shell/window/update_checks.hpp"

#include <memory>

#include "app/preferences/persisted.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/updates/checker.hpp"

namespace shell::window {

namespace {

class MainWindowUpdates final : public update::UpdateShell {
public:
    std::optional<fw::AnyWindowHandle> main_window(fw::App& app) override {
        const auto* window = app.try_global<MainWindow>();
        // Without a recorded main window the checker gets nullopt.
        return window != nullptr ? std::optional(window->handle) : std::nullopt;
    }
    bool automatic_checks_on(fw::App& app) override {
        return ::settings::app_part(app).shell.check_updates;
    }
};

}  // namespace

void start_update_checks(fw::App& app) {
    (void)update::start_update_checks(
        app, update::CheckerServices{.shell = std::make_shared<MainWindowUpdates>()});
}

}  // namespace shell::window
