// The title bar drawn by the Qt back end, offscreen, light and dark at
// scale 1 and 2: the main window's bar (compact menu, a long document name
// cut with "…", trailing buttons), the settings window's (a centred title),
// the full menu strip, and a maximised inactive window's caption buttons.
// Kept under build/.../renders/ui_chrome/; a few pixels of each are checked.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/ui/chrome/logo/brand_logo.hpp"
#include "app/ui/chrome/title_bar/doc_title.hpp"
#include "app/ui/chrome/title_bar/menu_strip.hpp"
#include "app/ui/chrome/title_bar/title_bar.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "framework/pack/theme.hpp"
#include "framework/qt/qt_svg_renderer.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::chrome {
namespace {

using ui::testing::ViewHarness;
using ui::testing::ViewWindow;
using ui::testing::renders::Renders;
using ui::testing::renders::Shot;

// Renders title bars built afresh by a factory on each draw and checks both their layout and their
// pixels against theme colours looked up by key. The fixture installs the Qt services, the menus
// and the logo on the app before a test opens its window, and the bars pick them up from there.
// Most tests pass a check to a shared loop over the variants; the popup test has its own loop,
// because it must open and close menus around each shot. The maximise test also compares icon
// masks taken before, during and after the change.
FW_ACTION(test, Noop);

// Four menus, which the full strip's test counts on when it looks for buttons 0 to 3. Their
// entries share an action that does nothing, as none is chosen here.
std::vector<fw::Menu> sample_menus() {
    auto item = [](const char* label) { return fw::MenuItem::action(label, test::Noop{}); };
    return {fw::Menu{"File", {item("Open…"), item("Save")}},
            fw::Menu{"Edit", {item("Undo"), item("Redo")}}, fw::Menu{"View", {item("Zoom in")}},
            fw::Menu{"Help", {item("About")}}};
}

class TitleBarRenders : public ::testing::Test {
protected:
    // All of this is set on the app before any window exists, so the first render already has
    // menus and a logo.
    void SetUp() override {
        Renders::use_qt_services(harness);
        harness.app().set_menus(sample_menus());
        logo::install_source(harness.app(), std::string(LOGO));
    }
    // Resolves the key at the moment of the call, so a check running inside the variant loop gets
    // the colour of the theme it was shot in.
    fw::Hsla theme(const char* key) { return fw::pack::theme_color(harness.app(), key); }

    // The window keeps the last variant's theme and scale afterwards; a caller that goes on to
    // compare pixels has to set the scale itself.
    void shoot_all(ViewWindow& window, std::string_view state,
                   const std::function<void(const Shot&, ViewWindow&)>& check) {
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(state) + "-" + variant.name());
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.draw();
            check(renders.shoot(harness, window, "title-bar", state, variant), window);
        }
    }
    // The logo painted: ink in its square.
    void expect_logo(const Shot& shot, ViewWindow& window) {
        // Exactly one image may stand in the leading part. The assertion guards the front() below
        // it, and on failure it leaves only this helper, not the calling test.
        auto images = window.scene().images_in({"title-bar-leading"});
        ASSERT_EQ(images.size(), 1u);
        EXPECT_GT(shot.ink(images.front().bounds, theme("title_bar.background")), 40);
    }

    static constexpr std::string_view LOGO =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024">)"
        R"(<rect width="1024" height="1024" rx="230" fill="#23ac5c"/>)"
        R"(<rect x="470" y="192" width="84" height="640" rx="42" fill="#ffffff"/></svg>)";

    ViewHarness harness;
    Renders renders{"ui_chrome"};
};

// Takes a factory and not a finished bar, because a bar owns its elements and gives them away when
// it is rendered, while the builder runs for every render. The factory is captured by value, so it
// lives on after this call.
ViewWindow open_bar(ViewHarness& harness, fw::Size size, std::function<TitleBar()> make) {
    return harness.open(size, [make](fw::Window&, fw::App& a) {
        return fw::div()
            .id("page")
            .size_full()
            .flex_col()
            .bg(ui::palette::current(a).background)
            .child(make());
    });
}

TEST_F(TitleBarRenders, TheMainWindowsBarWithALongDocumentName) {
    ViewWindow window = open_bar(harness, {900, 64}, [] {
        TitleBar bar{.menu = MenuMode::Compact, .center_fixed = true};
        bar.leading.push_back(
            fw::into_any_element(ui::components::button::icon_button("home", "icons/house.svg")));
        // The name is far too long for the 260 px it may take, which forces the cut that the check
        // looks for.
        bar.leading.push_back(fw::into_any_element(
            DocTitle{.name = "Interview with the harbour master, second session, full length.wav",
                     .state = "Edited",
                     .state_id = "save-state",
                     .badge = fw::hex("#2f7bf6"),
                     .icon = "icons/audio-lines.svg"}));
        bar.leading.push_back(
            fw::into_any_element(ui::components::button::icon_button("undo", "icons/undo-2.svg")));
        bar.center = fw::into_any_element(
            fw::div().id("switch").w(120).h(24).rounded(6).bg(fw::hex("#8e8e9640")));
        // The id is compared as a std::string, since comparing two char pointers would compare
        // addresses and not text.
        for (const char* id : {"record", "export"}) {
            bar.trailing.push_back(
                {fw::into_any_element(ui::components::button::icon_button(
                     id, std::string("icons/") +
                             (id == std::string("record") ? "mic.svg" : "download.svg"))),
                 std::nullopt});
        }
        return bar;
    });
    shoot_all(window, "main-long-name", [&](const Shot& shot, ViewWindow& win) {
        const auto name = win.find("doc-title");
        // Guards the front() on the next line.
        ASSERT_FALSE(name.lines().empty());
        EXPECT_TRUE(name.lines().front().ends_with("…"));
        EXPECT_LE(name.bounds().width(), 260);
        EXPECT_GT(shot.ink(name.bounds(), theme("title_bar.background")), 30);
        // The save state must begin where the cut name ends or further right, so the two never
        // overlap.
        EXPECT_GE(win.find("save-state").bounds().left(), name.bounds().right());
        // In a bar that fills the 900 px window this point is 558 px from the left. It must show
        // the bare bar, so neither the long name nor the trailing buttons may spread that far.
        EXPECT_TRUE(
            shot.shows(win.find("title-bar").point(0.62f, 0.5f), theme("title_bar.background")));
        EXPECT_GT(shot.ink(win.find("app-menu").bounds(), theme("title_bar.background")), 10);
        expect_logo(shot, win);
        // Caption glyphs are thin, so a few pixels of ink are enough to show that each was
        // painted.
        for (const char* id : {"minimize", "maximize", "close"}) {
            EXPECT_GT(shot.ink(win.find(id).bounds(), theme("title_bar.background")), 4) << id;
        }
    });
}

TEST_F(TitleBarRenders, TheFullMenuStripAndACentredTitle) {
    ViewWindow window = open_bar(harness, {720, 64}, [] {
        TitleBar bar{.menu = MenuMode::Full};
        bar.center = fw::into_any_element(
            fw::div().id("window-title").text_size(13).child(fw::text("Settings")));
        return bar;
    });
    shoot_all(window, "full-menu", [&](const Shot& shot, ViewWindow& win) {
        // Holds the right edge of the button before. If one ends at 80, the next must start at 80
        // or later, which proves both order and no overlap.
        float right = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto button = win.find(fw::ElementId("app-menu", i));
            EXPECT_EQ(button.bounds().height(), 28);
            EXPECT_GE(button.bounds().left(), right);
            right = button.bounds().right();
            EXPECT_GT(shot.ink(button.bounds(), theme("title_bar.background")), 10);
        }
        EXPECT_GT(shot.ink(win.find("window-title").bounds(), theme("title_bar.background")), 10);
        expect_logo(shot, win);
    });
}

TEST_F(TitleBarRenders, TheMenuStripsPopupsOpen) {
    auto item = [](const char* label, bool checked = false) {
        return fw::MenuItem::action(label, test::Noop{}, checked);
    };
    // Replaces the fixture's menus with a list that has separators, a checked entry and a submenu,
    // so one shot shows each kind.
    harness.app().set_menus(
        {fw::Menu{"File",
                  {item("New audio file…"), item("Open…"), fw::MenuItem::separator(), item("Save"),
                   item("Save as…"), fw::MenuItem::separator(), item("Quit Vantro")}},
         fw::Menu{"View",
                  {item("Zoom in"), item("Spectrum", true), fw::MenuItem::separator(),
                   fw::MenuItem::submenu(
                       {"Appearance", {item("System", true), item("Light"), item("Dark")}})}}});
    for (MenuMode mode : {MenuMode::Compact, MenuMode::Full}) {
        ViewWindow window =
            open_bar(harness, {720, 360}, [mode] { return TitleBar{.menu = mode}; });
        const bool compact = mode == MenuMode::Compact;
        // The compact strip has a single button; in full mode index 1 is View, the menu with the
        // submenu.
        const fw::ElementId button =
            compact ? fw::ElementId("app-menu") : fw::ElementId("app-menu", 1);
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(variant.name());
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.click(window.find(button).point(0.5, 0.5));
            // Compact: the View submenu; full: View's Appearance submenu.
            window.hover(
                window.find({"menu", fw::ElementId("menu-item", compact ? 1 : 3)}).point(0.5, 0.5));
            const Shot shot = renders.shoot(harness, window, "menu-strip",
                                            compact ? "compact-open" : "full-open", variant);
            const auto cards = window.find_all({"popup"});
            // One card for the menu and one for its open submenu, in either mode.
            ASSERT_EQ(cards.size(), 2u);
            for (const auto& card : cards) {
                EXPECT_GT(shot.ink(card.bounds(), theme("popover.background")), 40);
            }
            if (!compact) {
                // The minimum width holds for the popup under a full-mode button, which is the
                // first card.
                EXPECT_GE(cards.front().bounds().width(), FULL_MENU_MIN_WIDTH);
            }
            // Two levels are open, so escape is pressed twice. The next variant starts by clicking
            // the button and needs everything closed.
            window.key("escape");
            window.key("escape");
            ASSERT_TRUE(window.find_all({"popup"}).empty());
        }
    }
}

TEST_F(TitleBarRenders, AMaximisedWindowShowsTheRestoreGlyph) {
    ViewWindow window = open_bar(harness, {480, 64}, [] { return TitleBar{}; });
    // Gives the pixels of the button's one icon, or an empty list if there is none, so a failed
    // count is reported without calling front() on an empty list.
    const auto glyph = [&] {
        auto icons = window.scene().icons_in({"maximize"});
        EXPECT_EQ(icons.size(), 1u);
        return icons.empty() ? std::vector<std::uint8_t>{} : icons.front().mask.pixels();
    };
    // Taken before the click, to be compared with the glyph of the maximised window and again
    // after restoring.
    const std::vector<std::uint8_t> maximize = glyph();
    window.click(window.find("maximize").point(0.5, 0.5));
    ASSERT_TRUE(window.surface().maximized);
    const std::vector<std::uint8_t> restore = glyph();
    EXPECT_NE(restore, maximize);
    // Another window is active: the glyphs dim.
    auto other = open_bar(harness, {200, 64}, [] { return TitleBar{}; });
    harness.app().window_changed(window.id());
    // The pointer is placed once and stays there for every variant.
    window.hover(window.find("close").point(0.5, 0.5));
    shoot_all(window, "maximized-inactive-close-hover", [&](const Shot& shot, ViewWindow& win) {
        // A point 10 % in from the left edge is beside the glyph, so it shows the hover fill. The
        // colour is a literal because it is the same in light and dark.
        EXPECT_TRUE(shot.shows(win.find("close").point(0.1f, 0.5f), fw::hex("#C42B1C")));
        EXPECT_GT(shot.ink(win.find("maximize").bounds(), theme("title_bar.background")), 4);
    });
    // The loop left the window at its last variant's scale. Masks can be compared byte for byte
    // only at the same scale, so it is set before the last glyph is read.
    window.set_scale_factor(1);
    window.click(window.find("maximize").point(0.5, 0.5));
    EXPECT_FALSE(window.surface().maximized);
    EXPECT_EQ(glyph(), maximize);
}

}  // namespace
}  // namespace ui::chrome
