#pragma once
// The AI Connect session of an editor over a two-track session "episode",
// its main window a harness window, with homes and a runtime folder of its
// own; switched off at the end.

#include <chrono>
#include <optional>

#include "app/services/app_info.hpp"
#include "app/shell/ai/session.hpp"
#include "app/shell/ai/tests/fixture.hpp"
#include "app/ui/testing/data_home.hpp"
#include "app/ui/testing/view_harness.hpp"
#include "base/testing/environment/environment.hpp"
#include "base/tests/scratch_folder.hpp"

namespace shell::ai::testing {

struct SessionWindow {
    // `patience`: how long `run_until` waits.
    explicit SessionWindow(std::chrono::seconds patience) : patience_(patience) {
        environment.set("XDG_RUNTIME_DIR", scratch.path());
        services::set_app(services::APP_INFO);
        fx.open(two_track_session(), "episode");
        const fw::WindowId id = window.id();
        session = install_session(fx.app, SessionHost{.main_window = [id](fw::App&) {
                                      return std::optional(fw::AnyWindowHandle(id));
                                  }});
    }
    ~SessionWindow() { Session::set_on(false, fx.app); }
    SessionWindow(const SessionWindow&) = delete;
    SessionWindow& operator=(const SessionWindow&) = delete;

    // Runs the app until `done` holds, waiting for the socket's threads;
    // false when the patience ran out first.
    template <class F>
    bool run_until(F done) {
        const auto deadline = std::chrono::steady_clock::now() + patience_;
        while (std::chrono::steady_clock::now() < deadline) {
            fx.app.run_until_parked();
            window.draw();
            if (done()) {
                return true;
            }
            (void)fx.app.test_platform().wait_for_wake(
                fx.app, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
        }
        return false;
    }

    bool dialog_open() { return shows_open_dialog(fx.app, window.id()); }

    ui::testing::DataHome home;  // first: the editor reads its preferences there
    base::testing_support::EnvironmentChanges environment;
    base::testing_support::ScratchFolder scratch;
    EditorWithDocuments fx;
    ui::testing::ViewHarness harness{fx.app};
    ui::testing::ViewWindow window =
        harness.open({900, 700}, [](fw::Window&, fw::App&) { return fw::div().size_full(); });
    std::optional<fw::Entity<Session>> session;

private:
    std::chrono::seconds patience_;
};

}  // namespace shell::ai::testing
