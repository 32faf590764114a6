// The menu body: which row the keys move to, the rows it draws, and a menu
// in the pack's popover walked from the keyboard.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/menu/menu.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/view_harness.hpp"
#include "framework/pack/popover.hpp"

namespace ui::components::menu {
namespace {

using ui::testing::ElementRef;

// The id doubles as the label and the action does nothing, as the tests of next_enabled look at
// positions alone.
MenuItem entry(const char* id) {
    return MenuItem::entry(id, id, [](fw::Window&, fw::App&) {});
}

TEST(NextEnabled, PassesOverSeparatorsAndDisabledRowsAndWraps) {
    // Only indices 2 and 4 can be landed on: 0 and 3 are disabled and 1 is a separator.
    const std::vector<MenuItem> items = {entry("a").disabled(), MenuItem::separator(), entry("b"),
                                         entry("c").disabled(), entry("d")};
    struct Move {
        std::optional<std::size_t> from;
        int step;
        std::optional<std::size_t> to;
    };
    // With no starting row a step of 1 enters from the top and a step of -1 from the bottom. From
    // 4 a step of 1 wraps to 0, passes the disabled row and the separator, and stops at 2.
    const Move moves[] = {
        {std::nullopt, 1, 2}, {2, 1, 4}, {4, 1, 2}, {std::nullopt, -1, 4}, {4, -1, 2}, {2, -1, 4},
    };
    for (const Move& m : moves) {
        EXPECT_EQ(next_enabled(items, m.from, m.step), m.to);
    }
    // With no row to land on, the search has to end with nullopt instead of going round for ever.
    EXPECT_EQ(next_enabled({}, std::nullopt, 1), std::nullopt);
    EXPECT_EQ(next_enabled({entry("x").disabled(), MenuItem::separator()}, std::nullopt, 1),
              std::nullopt);
}

// Callers add to an item with item = std::move(item).x(). Where a builder hands back a reference
// to the item it was called on, that assignment moves the item onto itself, which can empty its
// strings and its action. So every part set earlier is read back at the end.
TEST(MenuItemBuilders, AnEntryMovedOntoItselfStaysWhole) {
    MenuItem item = MenuItem::entry("lane", "Volume", [](fw::Window&, fw::App&) {});
    item = std::move(item).shortcut("ctrl-l");
    item = std::move(item).icon("icons/check.svg");
    item = std::move(item).danger();
    EXPECT_EQ(item.id(), "lane");
    EXPECT_EQ(item.label(), "Volume");
    EXPECT_NE(item.action(), nullptr);
    EXPECT_EQ(item.shortcut_keys(), "ctrl-l");
    EXPECT_EQ(item.icon_path(), "icons/check.svg");
    EXPECT_TRUE(item.is_danger());
}

class MenuTest : public ::testing::Test {
protected:
    // The disabled row comes first and the separator sits between the two enabled rows, so that
    // walking down has to pass over both kinds. Each call builds fresh items whose actions write
    // to this fixture's chosen.
    std::vector<MenuItem> track_menu() {
        const auto note = [this](std::string what) {
            // The name is captured by copy because the action runs long after note has returned.
            return [this, what](fw::Window&, fw::App&) { chosen.push_back(what); };
        };
        return {MenuItem::entry("rename", "Rename", note("rename")).disabled(),
                MenuItem::entry("duplicate", "Duplicate", note("duplicate")).shortcut("ctrl-d"),
                MenuItem::separator(),
                MenuItem::entry("delete", "Delete", note("delete")).danger().icon("icons/x.svg")};
    }
    // A button opening the track menu in the pack's popover.
    ui::testing::ViewWindow open_in_popover() {
        // The menu is built from track_menu() whenever the popover asks for its content, so no
        // items are kept between openings.
        return harness.open({400, 300}, [this](fw::Window& w, fw::App&) {
            return fw::div().p(20).child(fw::pack::popover(
                "track-menu",
                [&w](bool, fw::Window&, fw::App&) {
                    // The focus handle makes the trigger reachable with Tab. It is looked up by
                    // the key "open", and the Escape test relies on getting the same handle before
                    // and after the popover was up.
                    return fw::div().id("open").size(28).track_focus(
                        elements::keyed_focus_handle("open", w));
                },
                [this](fw::pack::PopoverHandle, fw::Window&, fw::App&) {
                    return Menu(track_menu());
                }));
        });
    }

    ui::testing::ViewHarness harness;
    // Ids of the entries whose action ran, in the order they ran; empty at the start of each test,
    // as the fixture is built anew.
    std::vector<std::string> chosen;
};

TEST_F(MenuTest, OpenedFromTheKeyboardTheArrowsWalkPastDisabledRows) {
    auto window = open_in_popover();
    window.key("tab");
    window.key("enter");
    // Stops the test here if Enter did not open the menu, since the steps below look for its rows.
    ASSERT_TRUE(window.try_find({"duplicate"}).has_value());
    window.key("down");  // past the disabled "rename" to "duplicate"
    // This also shows that the menu opens with no row selected: had "duplicate" been selected
    // already, the first Down would have gone on to "delete".
    EXPECT_EQ(ui::testing::access_node(window, {"duplicate"}).a11y.selected, true);
    window.key("down");  // past the separator to "delete"
    EXPECT_EQ(ui::testing::access_node(window, {"delete"}).a11y.selected, true);
    window.key("down");  // round to "duplicate"
    window.key("enter");
    // Exactly one name: moving the selection over "delete" must not run its action.
    EXPECT_EQ(chosen, (std::vector<std::string>{"duplicate"}));
}

TEST_F(MenuTest, EscapeClosesThePopoverAndGivesTheFocusBack) {
    auto window = open_in_popover();
    window.key("tab");
    // Taken before the menu opens, because the focus moves away from the trigger while the menu is
    // up.
    const fw::FocusHandle trigger = *window.focused();
    // Space opens the popover just as Enter does in the test above.
    window.key("space");
    ASSERT_TRUE(window.try_find({"delete"}).has_value());
    window.key("escape");
    EXPECT_FALSE(window.try_find({"delete"}).has_value());
    EXPECT_EQ(window.focused(), trigger);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(MenuTest, ClicksRunEntriesAndDisabledRowsIgnoreThem) {
    auto window = open_in_popover();
    window.click(window.find("open").point(0.5f, 0.5f));
    // The click on the disabled row must leave the menu open as well, since the next click looks
    // for "delete" in it.
    window.click(window.find("rename").point(0.5f, 0.5f));
    EXPECT_TRUE(chosen.empty());
    window.click(window.find("delete").point(0.5f, 0.5f));
    EXPECT_EQ(chosen, (std::vector<std::string>{"delete"}));
}

TEST_F(MenuTest, RowsDrawTheirSlotsLabelsShortcutsAndColours) {
    // Drawn straight into a 300 px holder, without a popover, so that the rows are there from the
    // first draw.
    auto window = harness.open({400, 300}, [this](fw::Window&, fw::App&) {
        return fw::div().id("holder").w(300).child(Menu(track_menu()));
    });
    // Read from the running app, so the colour check holds in whichever mode the harness uses.
    const ui::palette::Palette& palette = ui::palette::current(harness.app());
    const ElementRef rename = window.find("rename");
    EXPECT_FLOAT_EQ(rename.bounds().size.height, 32);
    EXPECT_FLOAT_EQ(rename.style().opacity, 0.4f);
    EXPECT_EQ(ui::testing::access_node(window, {"rename"}).a11y.role, fw::Role::MenuItem);
    EXPECT_TRUE(ui::testing::access_node(window, {"rename"}).a11y.disabled);
    EXPECT_EQ(window.find({"duplicate", "label"}).text(), "Duplicate");
    // The row's text joins all its parts, so the shortcut is searched for within it. The binding
    // "ctrl-d" must appear as its label, "Ctrl+D".
    EXPECT_NE(window.find("duplicate").text().find("Ctrl+D"), std::string::npos);
    EXPECT_EQ(window.find("delete").text_style().color, palette.danger);
    // The icon slot lines labels up whether or not an entry has an icon.
    EXPECT_FLOAT_EQ(window.find({"duplicate", "label"}).bounds().left(),
                    window.find({"delete", "label"}).bounds().left());
    // The separator: 1 px with 4 px above and below.
    EXPECT_FLOAT_EQ(
        window.find("delete").bounds().top() - window.find("duplicate").bounds().bottom(), 9);
}

TEST_F(MenuTest, AnEmptyMenuIsStillTwoHundredPixelsWideAndALongLabelIsCut) {
    auto window = harness.open({600, 300}, [](fw::Window&, fw::App&) {
        // As items of a flex row the two holders take the width of their menus, so their bounds
        // show the menu's own limits: at least 200 px and at most 360 px.
        return fw::div()
            .flex()
            .items_start()
            .child(fw::div().id("empty").child(Menu({})))
            .child(fw::div().id("long").child(
                Menu({MenuItem::entry("a", std::string(100, 'w'), [](fw::Window&, fw::App&) {})})));
    });
    window.draw();
    EXPECT_FLOAT_EQ(window.find("empty").bounds().size.width, 200);
    EXPECT_FLOAT_EQ(window.find("long").bounds().size.width, 360);
    const std::vector<std::string> lines = window.find({"a", "label"}).lines();
    // A single line ending in an ellipsis: the label is cut, not wrapped. At the 6.5 px per letter
    // that the test below works with, 100 letters would need 650 px.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0].ends_with("…"));
}

// A popover's card is placed in the window, not in the trigger that opens
// it: a menu opened from a small button is as wide as its longest label.
TEST_F(MenuTest, InAPopoverFromASmallTriggerTheMenuGrowsToItsLongestLabel) {
    const std::string label(40, 'w');  // 260 px in the test font: more than 200, less than 360
    // Both lambdas refer to label, so it has to be declared before the window and outlive it.
    auto window = harness.open({600, 300}, [&label](fw::Window&, fw::App&) {
        // In a row the popover is as wide as its trigger.
        return fw::div().flex().p(20).child(fw::pack::popover(
            "menu", [](bool, fw::Window&, fw::App&) { return fw::div().id("open").size(28); },
            [&label](fw::pack::PopoverHandle, fw::Window&, fw::App&) {
                return Menu({MenuItem::entry("long", label, [](fw::Window&, fw::App&) {})});
            }));
    });
    window.click(window.find("open").point(0.5f, 0.5f));
    window.draw();
    // The whole label on one line shows that the 28 px trigger did not limit the card's width.
    const std::vector<std::string> lines = window.find({"long", "label"}).lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0], label);
    // Label, icon slot, gap and the row's and card's padding and border.
    EXPECT_FLOAT_EQ(window.find({"menu", "popup"}).bounds().size.width, 260 + 16 + 10 + 16 + 10);
}

}  // namespace
}  // namespace ui::components::menu
