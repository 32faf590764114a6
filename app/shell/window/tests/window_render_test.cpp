// The main window drawn by the Qt back end, offscreen: without a document,
// with one, and with the help column, light and dark at scale 1 and 2,
// kept under build/.../renders/shell_window/ for people to look at.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "app/i18n/language.hpp"
#include "app/shell/menus.hpp"
#include "app/shell/window/tests/window_fixture.hpp"
#include "app/ui/chrome/title_bar/menu_strip.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "framework/pack/menu.hpp"
#include "framework/pack/theme.hpp"

namespace shell::window {
namespace {

using ui::testing::ViewWindow;
using ui::testing::renders::Renders;
using ui::testing::renders::Shot;
using namespace std::chrono_literals;

class WindowRenders : public ::testing::Test {
protected:
    void SetUp() override { Renders::use_qt_services(w.harness); }

    void shoot_all(ViewWindow& window, std::string_view state,
                   const std::function<void(const Shot&, ViewWindow&)>& check) {
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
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

// The smallest window: the document's name stays whole in the title bar
// (the items at the right go into More first), and the tool strip shows
// no divider without a tool on each side.
TEST_F(WindowRenders, TheSmallestWindowKeepsTheTitleAndItsToolsInOrder) {
    w.open_document("/music/Interview take 3.wav");
    w.fx.update([](sound_app::editor::Editor& e, sound_app::editor::EditorContext&) {
        e.active_document()->display_name = "Interview take 3";
    });
    ViewWindow window = w.open({1000, 620});
    shoot_all(window, "smallest", [&](const Shot&, ViewWindow& win) {
        const std::vector<std::string> lines = win.find({"doc-title"}).lines();
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(lines[0], "Interview take 3");
        EXPECT_LE(win.find({"redo"}).bounds().right(), win.find({"workspace"}).bounds().left());
        std::vector<bool> dividers;
        for (const auto& wrapper : win.find({"context-items-group"}).children()) {
            const auto children = wrapper.children();
            dividers.push_back(!children.empty() && children[0].bounds().width() <= 1.5f);
        }
        ASSERT_FALSE(dividers.empty());
        EXPECT_FALSE(dividers.front());
        for (std::size_t i = 1; i < dividers.size(); ++i) {
            EXPECT_FALSE(dividers[i - 1] && dividers[i]) << i;
        }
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

// Every row of the application menus and of their submenus, down to the
// third level (the effect groups, Appearance, AI Connect), shows its whole
// label, and an action's key binding at its end, in English and in German
// (the longer labels).
TEST_F(WindowRenders, TheApplicationMenusShowEveryLabelWhole) {
    w.fx.app.set_global(shell::menus::AiConnectHook{.is_on = [](fw::App&) { return false; }});
    w.open_document();
    ViewWindow window = w.open({1200, 800});
    std::size_t checked = 0;
    const auto every_label_whole = [&](const std::string& name) {
        for (std::size_t row = 0; row < 40; ++row) {
            for (const auto& item : window.find_all({fw::ElementId("menu-item", row)})) {
                // The label as painted is the label as given, whole.
                const std::string given = item.text();
                const std::string painted = item.lines().empty() ? "" : item.lines().front();
                EXPECT_TRUE(given.starts_with(painted) &&
                            (given.size() == painted.size() || given[painted.size()] == ' '))
                    << name << ": " << painted << " of " << given;
                ++checked;
            }
        }
    };
    for (const i18n::Language language : {i18n::Language::English, i18n::Language::German}) {
        i18n::language::store(static_cast<std::uint8_t>(language));
        shell::menus::build_menu_bar(w.fx.app);
        window.window().refresh();
        window.draw();
        const std::string prefix = language == i18n::Language::English ? "en-" : "de-";
        window.click(window.find({"app-menu"}).point(0.5f, 0.5f));
        for (std::size_t menu = 0; menu < w.fx.app.menus().size(); ++menu) {
            window.hover(window.find({"menu", fw::ElementId("menu-item", menu)}).point(0.5f, 0.5f));
            const fw::Menu& shown = w.fx.app.menus()[menu];
            every_label_whole(shown.name);
            if (menu == 1) {
                EXPECT_NE(
                    window.find({"submenu", fw::ElementId("menu-item", 0)}).text().find("Ctrl+Z"),
                    std::string::npos)
                    << "Undo: " << window.find({"submenu", fw::ElementId("menu-item", 0)}).text();
            }
            shoot_all(window, prefix + shown.name, [](const Shot&, ViewWindow&) {});
            // The rows as shown: separators neither lead nor follow another.
            const std::vector<fw::pack::MenuItem> rows =
                fw::pack::collapse_separators(ui::chrome::popup_items(shown.items));
            for (std::size_t row = 0; row < rows.size(); ++row) {
                if (rows[row].kind != fw::pack::MenuItem::Kind::Submenu) {
                    continue;
                }
                // The second level's row, painted before the third level's.
                window.hover(window.find_all({"submenu", fw::ElementId("menu-item", row)})
                                 .front()
                                 .point(0.5f, 0.5f));
                every_label_whole(shown.name + " > " + rows[row].label);
                shoot_all(window, prefix + shown.name + "-" + rows[row].label,
                          [](const Shot&, ViewWindow&) {});
            }
        }
        window.click(window.find({"app-menu"}).point(0.5f, 0.5f));  // closes it
    }
    // Every level was open: the seven menus, their submenus and those of
    // Effects, View and AI Connect, in both languages.
    EXPECT_GT(checked, 400u);
    i18n::language::store(0);
    shell::menus::build_menu_bar(w.fx.app);
}

}  // namespace
}  // namespace shell::window
