// AI Connect as the main window installs it: the session asks in the window
// of the `MainWindow` global, its state reaches the title bar's chip and
// the menus, and the menus' action turns it on and off.
#include "app/shell/window/ai_connect.hpp"

#include <gtest/gtest.h>

#include "app/actions/actions.hpp"
#include "app/shell/ai/session.hpp"
#include "app/shell/menus.hpp"
#include "app/shell/settings/window.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/shell/window/tests/window_fixture.hpp"
#include "base/testing/environment/environment.hpp"
#include "base/tests/scratch_folder.hpp"

namespace shell::window {
namespace {

// Member order matters: `window` is opened from `w`, so it comes after it, and `changes`, declared
// last, is released first, while the app it observes still exists.
struct AiConnectFixture {
    AiConnectFixture() {
        // Set before the install, so that whatever looks up the runtime folder from then on finds
        // the scratch folder and not the user's.
        environment.set("XDG_RUNTIME_DIR", scratch.path());
        w.fx.app.set_global(MainWindow{fw::AnyWindowHandle(window.id())});
        install_ai_connect(w.fx.app);
        // Subscribed after the install, so `changed` counts from the installed state. The callback
        // holds `this`, so the fixture must stay where it was built.
        changes = w.fx.app.observe_global<AiConnectStatus>([this](fw::App&) { ++changed; });
    }
    // Runs while the members still exist, so a test that ends early with the session on still
    // turns it off through a live app.
    ~AiConnectFixture() { ai::Session::set_on(false, w.fx.app); }

    auto& app() { return w.fx.app; }
    const AiConnectStatus& status() { return app().global<AiConnectStatus>(); }
    bool menu_says_on() {
        auto* hook = app().try_global<shell::menus::AiConnectHook>();
        // A missing hook reads as off, so only the check for true proves that the menus were given
        // one.
        return hook != nullptr && hook->is_on(app());
    }

    base::testing_support::EnvironmentChanges environment;
    base::testing_support::ScratchFolder scratch;
    testing::WindowFixture w;
    ui::testing::ViewWindow window = w.open();
    int changed = 0;
    fw::Subscription changes;
};

TEST(AiConnect, TheSessionsStateReachesTheChipAndTheMenus) {
    AiConnectFixture f;
    EXPECT_FALSE(f.status().on);
    EXPECT_EQ(ai_chip(&f.status()), std::nullopt);
    EXPECT_FALSE(f.menu_says_on());

    ai::Session::set_on(true, f.app());
    f.app().run_until_parked();
    EXPECT_TRUE(f.status().on);
    EXPECT_TRUE(f.status().clients.empty());
    EXPECT_FALSE(f.status().working);
    EXPECT_TRUE(ai_chip(&f.status()).has_value());
    EXPECT_TRUE(f.menu_says_on());
    // Turning on must arrive as a single update of the global; turning off then brings the total
    // to 2.
    EXPECT_EQ(f.changed, 1);

    ai::Session::set_on(false, f.app());
    f.app().run_until_parked();
    EXPECT_FALSE(f.status().on);
    EXPECT_FALSE(f.menu_says_on());
    EXPECT_EQ(f.changed, 2);
}

TEST(AiConnect, TheMenusActionTurnsItOnAndOff) {
    AiConnectFixture f;
    f.app().dispatch_action(shell::ToggleAiConnect{});
    f.app().run_until_parked();
    EXPECT_TRUE(f.status().on);
    f.app().dispatch_action(shell::ToggleAiConnect{});
    f.app().run_until_parked();
    EXPECT_FALSE(f.status().on);
}

TEST(AiConnect, TheMenusSettingsItemOpensTheSettingsWindowOnItsPage) {
    AiConnectFixture f;
    f.window.dispatch(shell::AiConnectSettings{});
    f.app().run_until_parked();
    const auto* settings = f.app().try_global<settings::SettingsWindow>();
    // Has to stop the test here, since the next line dereferences the pointer.
    ASSERT_NE(settings, nullptr) << "the settings window is open";
    const auto view = settings->view.upgrade(f.app());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->read(f.app()).page(), settings::Page::ai_connect());
}

}  // namespace
}  // namespace shell::window
