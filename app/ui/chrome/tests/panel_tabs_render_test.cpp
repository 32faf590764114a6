// The panel tabs drawn by the Qt back end, offscreen, light and dark at
// scale 1 and 2: a wide panel with every tab, a narrow one whose last tab
// went into "More", and that popover open. Kept under
// build/.../renders/ui_chrome/; a few pixels of each are checked.
#include <gtest/gtest.h>

#include <string>

#include "app/ui/chrome/panel_tabs/panel_tabs.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"

namespace ui::chrome::panel_tabs {
namespace {

using ui::testing::ViewHarness;
using ui::testing::ViewWindow;
using ui::testing::renders::Renders;
using ui::testing::renders::Shot;

TEST(PanelTabsRenders, AllTabsOverflowAndTheMorePopover) {
    ViewHarness harness;
    Renders::use_qt_services(harness);
    Renders renders{"ui_chrome"};
    float width = 360;
    ViewWindow window = harness.open({420, 200}, [&width](fw::Window&, fw::App& a) {
        return fw::div()
            .id("page")
            .size_full()
            .bg(ui::palette::current(a).background)
            .child(fw::div()
                       .id("panel")
                       .w(width)
                       .h_full()
                       .bg(ui::palette::current(a).surface)
                       .child(PanelTabs{.labels = {"Files", "Effects", "Favourites"},
                                        .id = "left-tabs",
                                        .selected = 1}));
    });
    const auto check = [&](const Shot& shot, ViewWindow& win, bool more) {
        const ui::palette::Palette& p = ui::palette::current(harness.app());
        const auto selected = win.find({"left-tabs", fw::ElementId(1)});
        // The selected tab's underline and its label's ink.
        EXPECT_TRUE(shot.shows(selected.point(0.5f, 0.97f), p.text));
        EXPECT_GT(shot.ink(selected.bounds(), p.surface), 20);
        const auto first = win.find({"left-tabs", fw::ElementId(0)});
        EXPECT_TRUE(shot.shows(first.point(0.5f, 0.97f), p.surface));
        EXPECT_EQ(win.try_find({"left-tabs-more", "trigger", "more"}).has_value(), more);
        if (more) {
            EXPECT_GT(shot.ink(win.find({"left-tabs-more", "trigger", "more"}).bounds(), p.surface),
                      20);
        }
    };
    for (const auto& variant : ui::testing::renders::RENDER_VARIANTS) {
        SCOPED_TRACE(variant.name());
        width = 360;
        check(renders.shoot(harness, window, "panel-tabs", "all", variant), window, false);
        width = 180;
        window.resize({421, 200});
        check(renders.shoot(harness, window, "panel-tabs", "overflow", variant), window, true);
        window.click(window.find({"left-tabs-more", "trigger", "more"}).point(0.5, 0.5));
        const Shot open = renders.shoot(harness, window, "panel-tabs", "more-open", variant);
        const auto entry = window.find({fw::ElementId("left-tabs-more: 2")});
        EXPECT_EQ(entry.text(), "Favourites");
        EXPECT_GT(open.ink(entry.bounds(), ui::palette::current(harness.app()).surface_raised), 10);
        window.key("escape");
        window.resize({420, 200});
    }
}

}  // namespace
}  // namespace ui::chrome::panel_tabs
