// The settings window's AI Connect page over the real session, drawn by the
// Qt back end offscreen, light and dark at scale 1 and 2, kept under
// build/.../renders/app_shell_ai/.
#include <gtest/gtest.h>

#include "app/assistant/bridge.hpp"
#include "app/assistant/link.hpp"
#include "app/shell/ai/session.hpp"
#include "app/shell/settings/tests/fixture.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"
#include "base/testing/environment/environment.hpp"
#include "base/tests/scratch_folder.hpp"
#include "framework/pack/theme.hpp"

namespace shell::ai {
namespace {

using ui::testing::ViewWindow;
using ui::testing::renders::Renders;

// Puts a real session behind the settings window, with a runtime folder of its own, so that the
// page shows the state of an actual endpoint and its clients.
class SetupPageRenders : public settings::testing::SettingsTest {
protected:
    void SetUp() override {
        Renders::use_qt_services(harness);
        SettingsTest::SetUp();
        // Set before the session is installed and turned on, so that the endpoint is made in the
        // scratch folder and not in the user's own runtime folder.
        environment.set("XDG_RUNTIME_DIR", runtime.path());
        // There is no main window to ask in; this test connects an assistant but sends no call, so
        // no question comes up.
        session = install_session(app(), SessionHost{.main_window = [](fw::App&) {
                                      return std::optional<fw::AnyWindowHandle>();
                                  }});
    }
    void TearDown() override {
        // The session goes off while the app still exists, before the base class takes its fixture
        // down.
        Session::set_on(false, app());
        SettingsTest::TearDown();
    }

    // Draws one state in each variant and then in every language. The ink check catches a page
    // that came out blank, and the text check catches words running past the page's right edge,
    // with half a unit allowed for rounding.
    void shoot(ViewWindow& window, std::string_view state) {
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(state) + "-" + variant.name());
            const auto shot = renders.shoot(harness, window, "setup-page", state, variant);
            const fw::Bounds page = window.find("settings-page").bounds();
            EXPECT_GT(shot.ink(page, fw::pack::theme_color(app(), "background")), 200);
            for (const fw::testing::ElementRef& text : window.find_all({"settings-page", "text"})) {
                EXPECT_LE(text.bounds().right(), page.right() + 0.5F) << text.text();
            }
        }
        ui::testing::renders::in_every_language(harness, window, renders, "setup-page", state);
    }

    base::testing_support::EnvironmentChanges environment;
    base::testing_support::ScratchFolder runtime;
    std::optional<fw::Entity<Session>> session;
    Renders renders{"app_shell_ai"};
};

TEST_F(SetupPageRenders, OffThenOnWithAnAssistant) {
    ViewWindow window = open_settings({760, 860});
    click(window, "settings-AiConnect");
    app().run_until_parked();
    shoot(window, "off");

    Session::set_on(true, app());
    auto location = assistant::endpoint_location(assistant::bridge_identity().identity);
    // Held until the end of the test: letting go of the connection would take the client off the
    // page before the shots.
    auto claude = assistant::connect_to_app(*location, "Claude", *assistant::own_image_path());
    ASSERT_TRUE(claude) << claude.error().message();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The connection is accepted off this thread, so the session lists the client after the app
    // has run. Waits are 20 ms at most, and the loop gives up after 10 s, leaving the failure to
    // the ASSERT below.
    while (session->read(app()).clients.empty() && std::chrono::steady_clock::now() < deadline) {
        app().run_until_parked();
        (void)app().test_platform().wait_for_wake(
            app(), std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    }
    ASSERT_EQ(session->read(app()).clients.size(), 1u);
    window.draw();
    EXPECT_EQ(settings::ai_connect(app())->state().clients, std::vector<std::string>{"Claude"});
    shoot(window, "connected");
}

}  // namespace
}  // namespace shell::ai
