// The main window drawn by the Qt back end, offscreen: without a document,
// with one, and with the help column, light and dark at scale 1 and 2,
// kept under build/.../renders/shell_window/ for people to look at.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "app/shell/window/tests/window_fixture.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders.hpp"
#include "framework/pack/theme.hpp"

namespace shell::window {
namespace {

using ui::testing::Renders;
using ui::testing::Shot;
using ui::testing::ViewWindow;
using namespace std::chrono_literals;

class WindowRenders : public ::testing::Test {
protected:
    void SetUp() override { Renders::use_qt_services(w.harness); }

    void shoot_all(ViewWindow& window, std::string_view state,
                   const std::function<void(const Shot&, ViewWindow&)>& check) {
        for (const ui::testing::RenderVariant& variant : ui::testing::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(state) + "-" + variant.name());
            w.harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.draw();
            check(renders.shoot(w.harness, window, "main-window", state, variant), window);
        }
    }

    fw::Hsla theme(std::string_view key) { return fw::pack::theme_color(w.fx.app, key); }

    testing::WindowFixture w;
    Renders renders{"shell_window"};
};

TEST_F(WindowRenders, WithoutADocument) {
    ViewWindow window = w.open({1200, 640});
    shoot_all(window, "empty", [&](const Shot& shot, ViewWindow& win) {
        const auto bar = win.find({"title-bar"});
        EXPECT_TRUE(shot.shows(bar.point(0.3f, 0.5f), theme("title_bar.background")));
        const auto start = win.find({"start"});
        EXPECT_GT(shot.ink(start.bounds(), theme("background")), 100);
        EXPECT_GT(shot.ink(win.find({"close"}).bounds(), theme("title_bar.background")), 4);
    });
}

TEST_F(WindowRenders, WithADocument) {
    w.open_document();
    w.edit("Cut");
    w.fx.update([](sound_app::editor::Editor& e, sound_app::editor::EditorContext&) {
        e.edit_preferences.spectrum = true;  // as the user turned it on
    });
    ViewWindow window = w.open({1200, 640});
    shoot_all(window, "document", [&](const Shot& shot, ViewWindow& win) {
        const fw::Hsla bar = theme("title_bar.background");
        for (const char* item : {"home", "undo", "redo", "save-state", "export", "workspace"}) {
            EXPECT_GT(shot.ink(win.find({item}).bounds(), bar), 4) << item;
        }
        // Nothing of the toolbar runs into its neighbour.
        EXPECT_LE(win.find({"doc-title"}).bounds().right(), win.find({"undo"}).bounds().left());
        EXPECT_LE(win.find({"workspace"}).bounds().right(),
                  win.find({"mode-switch"}).bounds().left());
        // The spectrum under the waves, its tiles not computed here: its
        // background fills the foot of the sound area.
        const auto area = win.find({"area"});
        EXPECT_TRUE(shot.shows(area.point(0.1f, 0.9f), fw::rgb(0x080a1c)));
    });
}

TEST_F(WindowRenders, WithTheHelpColumn) {
    w.open_document();
    ViewWindow window = w.open({1200, 640});
    window.draw();
    window.click(window.find({"help"}).point(0.5f, 0.5f));
    shoot_all(window, "help", [&](const Shot& shot, ViewWindow& win) {
        const auto column = win.find({"help-column"});
        EXPECT_GT(shot.ink(column.bounds(), ui::palette::current(w.fx.app).background), 50);
        EXPECT_LE(win.find({"area"}).bounds().right(), column.bounds().left());
    });
}

}  // namespace
}  // namespace shell::window
