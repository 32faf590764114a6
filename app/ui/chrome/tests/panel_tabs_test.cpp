// The panel tabs: the overflow rule as a table over rooms, the row and its
// "More" popover in panels of several widths (the popover holds exactly
// the hidden tabs), choosing from it, the keys, presses, and the half-pixel
// tolerance of the room.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/chrome/panel_tabs/panel_tabs.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace ui::chrome::panel_tabs {
namespace {

using fw::ElementId;

TEST(VisibleTabs, TheOverflowRuleOverRooms) {
    struct Case {
        const char* what;
        std::vector<float> widths;
        std::size_t selected;
        std::optional<float> room;  // none: not measured yet
        std::vector<bool> shown;
    };
    // The More allowance is its width (50 here) and 22 px.
    const Case cases[] = {
        {"not measured yet", {60, 80, 70}, 0, std::nullopt, {true, true, true}},
        {"exactly wide enough", {60, 80, 70}, 0, 218, {true, true, true}},
        {"within half a pixel", {60, 80, 70}, 0, 217.5f, {true, true, true}},
        {"a pixel short: two beside More", {60, 80, 70}, 0, 217, {true, true, false}},
        {"one beside More", {60, 80, 70}, 0, 215, {true, false, false}},
        {"a hidden selected tab comes back", {60, 80, 70}, 2, 217, {true, false, true}},
        {"others make way for the selected", {60, 80, 70}, 2, 190, {false, false, true}},
        {"the first that fails stops the rest", {150, 30, 30}, 0, 200, {true, false, false}},
        {"a selected tab wider than the room", {60, 300}, 1, 100, {false, true}},
        {"a selection past the end", {60, 80, 70}, 7, 215, {true, false, false}},
        {"no tabs", {}, 0, 10, {}},
    };
    for (const Case& c : cases) {
        const PanelTabsRoom room{c.room.has_value(), c.room.value_or(0)};
        EXPECT_EQ(visible_tabs(c.widths, 50, c.selected, room), c.shown) << c.what;
    }
}

class PanelTabsTest : public ::testing::Test {
protected:
    // A panel of `width` with the left panel's three tabs; the selection is
    // the fake's, which choosing changes.
    ui::testing::ViewWindow open(float width) {
        return harness.open({600, 200}, [this, width](fw::Window& w, fw::App& a) {
            const std::size_t now = selected.read(w, a);
            auto on_select = std::make_shared<fw::Fn<void(std::size_t, fw::Window&, fw::App&)>>(
                [this](std::size_t k, fw::Window&, fw::App& app) {
                    chosen.push_back(k);
                    selected.set(app, k);
                });
            return fw::div().id("panel").w(width).child(
                PanelTabs{.labels = {"Files", "Effects", "Favourites"},
                          .id = "left-tabs",
                          .selected = now,
                          .on_select = std::move(on_select)});
        });
    }
    // Which of the three tabs stand in the row.
    std::vector<bool> in_row(ui::testing::ViewWindow& window) {
        std::vector<bool> shown;
        for (std::uint64_t k = 0; k < 3; ++k) {
            shown.push_back(window.try_find({"left-tabs", ElementId(k)}).has_value());
        }
        return shown;
    }
    // The "More" popup's entries, opened and read.
    std::vector<std::string> more_entries(ui::testing::ViewWindow& window) {
        window.click(window.find({"left-tabs-more", "trigger", "more"}).point(0.5, 0.5));
        std::vector<std::string> entries;
        for (std::uint64_t k = 0; k < 3; ++k) {
            const std::string id = "left-tabs-more: " + std::to_string(k);
            if (auto row = window.try_find({ElementId(id.c_str())})) {
                entries.push_back(row->text());
            }
        }
        return entries;
    }

    ui::testing::ViewHarness harness;
    ui::testing::Fake<std::size_t> selected = harness.fake<std::size_t>(0);
    std::vector<std::size_t> chosen;
};

// Widths at 13 px of fixed-width text: Files 46, Effects 59, Favourites
// 78, More 39 (with 6 px either side); all three need 191 px of room, the
// bar takes 8 px of padding.
TEST_F(PanelTabsTest, TheRowAndTheMorePopoverOverPanelWidths) {
    struct Case {
        float width;
        std::vector<bool> shown;
        std::vector<std::string> more;
    };
    for (const Case& c : {Case{200, {true, true, true}, {}}, Case{198.5f, {true, true, true}, {}},
                          Case{198, {true, true, false}, {"Favourites"}},
                          Case{160, {true, false, false}, {"Effects", "Favourites"}}}) {
        SCOPED_TRACE(c.width);
        auto window = open(c.width);
        EXPECT_EQ(in_row(window), c.shown);
        EXPECT_EQ(window.try_find({"left-tabs-more", "trigger", "more"}).has_value(),
                  !c.more.empty());
        if (!c.more.empty()) {
            EXPECT_EQ(more_entries(window), c.more);
        }
    }
}

TEST_F(PanelTabsTest, AChoiceInMoreClosesItAndBringsTheTabIntoTheRow) {
    auto window = open(160);
    EXPECT_EQ(more_entries(window), (std::vector<std::string>{"Effects", "Favourites"}));
    window.click(window.find({ElementId("left-tabs-more: 2")}).point(0.5, 0.5));
    EXPECT_EQ(chosen, std::vector<std::size_t>{2});
    EXPECT_FALSE(window.try_find({ElementId("left-tabs-more: 1")}).has_value());
    // Files makes way for the selected Favourites.
    EXPECT_EQ(in_row(window), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(more_entries(window), (std::vector<std::string>{"Files", "Effects"}));
    const auto tab = ui::testing::access_node(window, {"left-tabs", ElementId(2)});
    EXPECT_EQ(tab.a11y.role, fw::Role::Tab);
    EXPECT_EQ(tab.a11y.name, "Favourites");
    EXPECT_EQ(tab.a11y.selected, true);
}

TEST_F(PanelTabsTest, KeysMoveTheSelectionAndLetOthersPass) {
    auto window = open(400);
    window.click(window.find({"left-tabs", ElementId(0)}).point(0.5, 0.5));
    EXPECT_EQ(chosen, std::vector<std::size_t>{0});
    // A press on a tab does not move the focus; Tab reaches the bar.
    EXPECT_FALSE(window.find("left-tabs").focused());
    window.key("tab");
    ASSERT_TRUE(window.find("left-tabs").focused());
    chosen.clear();
    window.key("left");  // at the first tab: nothing, the key passes on
    EXPECT_TRUE(chosen.empty());
    window.key("end");
    window.key("ctrl-left");  // modifiers are not looked at
    window.key("home");
    window.key("down");
    window.key("x");
    EXPECT_EQ(chosen, (std::vector<std::size_t>{2, 1, 0, 1}));
    EXPECT_EQ(selected.get(harness.app()), 1u);
}

TEST_F(PanelTabsTest, TheRoomChangesOnlyByMoreThanHalfAPixel) {
    float width = 198.4f;  // room 190.4: Favourites needs 191 less the half pixel
    auto window = harness.open({600, 200}, [&width](fw::Window&, fw::App&) {
        return fw::div().id("panel").w(width).child(
            PanelTabs{.labels = {"Files", "Effects", "Favourites"}, .id = "left-tabs"});
    });
    EXPECT_FALSE(window.try_find({"left-tabs", ElementId(2)}).has_value());
    width = 198.8f;  // room 190.8 would fit, but it moved only 0.4 px: kept at 190.4
    window.resize({601, 200});
    EXPECT_FALSE(window.try_find({"left-tabs", ElementId(2)}).has_value());
    width = 199;  // 0.6 px: stored, and it fits
    window.resize({600, 200});
    EXPECT_TRUE(window.try_find({"left-tabs", ElementId(2)}).has_value());
}

}  // namespace
}  // namespace ui::chrome::panel_tabs
