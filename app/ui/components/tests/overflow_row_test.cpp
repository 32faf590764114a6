// The overflow row's fit over its edge cases, and a row in a window: items
// taken out as the space shrinks, the More menu listing them, and a More
// entry that closes its popover before its action runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ui/components/overflow/overflow_row.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace ui::components::overflow {
namespace {

// A width of nullopt is an item that has not been measured yet; an available of nullopt is a row
// whose space has not been measured yet.
Measure measured(std::vector<std::optional<float>> widths, std::optional<float> available) {
    return {std::move(widths), available};
}

TEST(RequiredWidth, SumsShownItemsWithGapsAndTheMoreButton) {
    const Measure m = measured({50, 30, std::nullopt}, 200);
    // The unmeasured third item adds no width but still counts as shown, so it brings its gap: 80
    // px of items and two gaps of 10 make 100.
    EXPECT_FLOAT_EQ(required_width(m, {false, false, false}, 10), 50 + 30 + 0 + 20);
    // With something taken out, the More button stands in the row behind a gap of its own: 30 for
    // the item, 10 before the unmeasured one, 10 before the button, then the button.
    EXPECT_FLOAT_EQ(required_width(m, {true, false, false}, 10), 30 + 10 + 10 + MORE_WIDTH);
    // The gap before the More button is counted even when no item is left in front of it.
    EXPECT_FLOAT_EQ(required_width(m, {true, true, true}, 10), 10 + MORE_WIDTH);
    // No items means nothing was taken out, so there is no More button to make room for.
    EXPECT_FLOAT_EQ(required_width(measured({}, 0), {}, 10), 0);
    // Only indices below both lengths count.
    EXPECT_FLOAT_EQ(required_width(measured({50, 30}, 0), {false}, 10), 50);
}

// One call of fit_items and its expected result. The flags in eligible and hidden go by item
// index, and eligible marks the items that may be taken out.
struct FitCase {
    const char* what;
    Measure measure;
    std::vector<bool> eligible;
    TakeOutOrder order;
    std::vector<bool> hidden;
    // True when what is left is still too wide after every eligible item has been taken out.
    bool overflowing;
};

TEST(FitItems, EdgeCases) {
    using enum TakeOutOrder;
    // Two 40 px items and a gap need 90 px, and half a pixel too much is let through, so 89.5 fits
    // and 89.4 does not. The same margin decides after an item has gone: 78 px in 77.4 still fits,
    // so "gap + 28" takes the second item out only because the first is measured against 77.4 +
    // 0.5 = 77.9.
    const FitCase cases[] = {
        {"empty", measured({}, 100), {}, FirstFirst, {}, false},
        {"space not measured",
         measured({500, 500}, std::nullopt),
         {true, true},
         FirstFirst,
         {false, false},
         false},
        {"fits", measured({40, 40}, 100), {true, true}, FirstFirst, {false, false}, false},
        {"exact fit plus half a pixel",
         measured({40, 40}, 89.5f),
         {true, true},
         FirstFirst,
         {false, false},
         false},
        {"just over", measured({40, 40}, 89.4f), {true, true}, FirstFirst, {true, false}, false},
        {"none eligible",
         measured({80, 80}, 100),
         {false, false},
         FirstFirst,
         {false, false},
         true},
        // Taking out the first frees 40 + 10 but costs 10 + 28: 90 becomes 78.
        {"gap + 28", measured({40, 40}, 77.4f), {true, true}, FirstFirst, {true, true}, false},
        {"gap + 28, room for one",
         measured({40, 40}, 88),
         {true, true},
         FirstFirst,
         {true, false},
         false},
        {"last first", measured({40, 40}, 88), {true, true}, LastFirst, {false, true}, false},
        {"ineligible skipped",
         measured({40, 40, 40}, 130),
         {false, true, true},
         FirstFirst,
         {false, true, false},
         false},
        {"still too wide",
         measured({200, 40}, 100),
         {false, true},
         FirstFirst,
         {false, true},
         true},
        {"space below -0.5", measured({10, 10}, -1), {true, true}, FirstFirst, {true, true}, true},
        {"unmeasured widths count 0",
         measured({std::nullopt, 40}, 30),
         {true, true},
         FirstFirst,
         {true, true},
         true},
    };
    for (const FitCase& c : cases) {
        // A gap of 10 px is used for every case; the sums in the table depend on it.
        const Fit fit = fit_items(c.measure, c.eligible, 10, c.order);
        EXPECT_EQ(fit.hidden, c.hidden) << c.what;
        EXPECT_EQ(fit.overflowing, c.overflowing) << c.what;
    }
}

// Dividers (10 px) between tools (40 px), no gap: taking tools out from
// the first never leaves a divider at an end or two side by side.
TEST(FitItems, DividersOnlyBetweenShownItems) {
    // The flags in separators mark the dividers among the widths, index by index.
    struct Case {
        const char* what;
        std::vector<std::optional<float>> widths;
        std::vector<bool> separators;
        // Below zero stands for space that has not been measured; the loop turns it into nullopt.
        float available;
        std::vector<bool> hidden;
    };
    // Everything needs 180 px. At 179 the first tool goes with its divider, leaving 130 + 28 =
    // 158. At 100 the next tool leaves 90 + 28 = 118, still too much, so another goes with the
    // second divider: 40 + 28 = 68. Stray dividers are hidden even when there is room or the space
    // is unknown, and of two side by side the first stays.
    const Case cases[] = {
        {"all fit",
         {40, 10, 40, 40, 10, 40},
         {false, true, false, false, true, false},
         1000,
         {false, false, false, false, false, false}},
        {"the first tool out takes its divider",
         {40, 10, 40, 40, 10, 40},
         {false, true, false, false, true, false},
         179,
         {true, true, false, false, false, false}},
        {"one tool left: no divider",
         {40, 10, 40, 40, 10, 40},
         {false, true, false, false, true, false},
         100,
         {true, true, true, true, true, false}},
        {"dividers at the ends and side by side",
         {10, 40, 10, 10, 40, 10},
         {true, false, true, true, false, true},
         1000,
         {true, false, false, true, false, true}},
        {"unmeasured space",
         {10, 40, 10, 10, 40, 10},
         {true, false, true, true, false, true},
         -1,
         {true, false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        std::vector<bool> eligible;
        // Dividers are never eligible themselves; they go only because of what is shown around
        // them.
        for (bool separator : c.separators) {
            eligible.push_back(!separator);
        }
        const Measure measure =
            measured(c.widths, c.available < 0 ? std::nullopt : std::optional(c.available));
        // With a gap of 0 the sums are just the widths and the 28 px of the More button.
        EXPECT_EQ(fit_items(measure, eligible, 0, TakeOutOrder::FirstFirst, c.separators).hidden,
                  c.hidden)
            << c.what;
    }
}

class OverflowRowTest : public ::testing::Test {
protected:
    // Five tools of 60 px in a box of `width`; tool 0's entry is disabled.
    ui::testing::ViewWindow open(float width) {
        // The width is a value the test can change while the window is open. The build function
        // holds one copy of the handle and the fixture another, and both refer to the same value.
        auto box = harness.fake(width);
        width_ = box;
        return harness.open({700, 200}, [this, box](fw::Window& w, fw::App& a) {
            OverflowRow row = overflow_row("tools").gap(10);
            for (int i = 0; i < 5; ++i) {
                const std::string name = "tool-" + std::to_string(i);
                // The entry has the same id as its tool in the row, so while the menu is open a
                // search for that id finds two elements.
                menu::MenuItem entry = menu::MenuItem::entry(
                    name, "Tool " + std::to_string(i), [this, name](fw::Window& win, fw::App&) {
                        ran.push_back(name);
                        // Closed before the action runs: the focus is
                        // back where it was before opening.
                        focus_at_run = fw::focused(win);
                    });
                // Disabling the entry affects the menu alone; the tool itself is added to the row
                // like the others.
                if (i == 0) {
                    entry = std::move(entry).disabled();
                }
                row = std::move(row).item(fw::div().id(name).w(60).h(28), std::move(entry));
            }
            // Read inside the build function, so that a rebuild after width_->set() picks up the
            // new width.
            return fw::div().id("bar").w(box.read(w, a)).h(40).flex().child(std::move(row));
        });
    }
    std::vector<std::string> shown_tools(ui::testing::ViewWindow& window) {
        std::vector<std::string> shown;
        for (int i = 0; i < 5; ++i) {
            const std::string name = "tool-" + std::to_string(i);
            // A tool that was taken out can still be found in the window but is not visible, so
            // being found says nothing about being shown.
            if (window.find(name.c_str()).visible()) {
                shown.push_back(name);
            }
        }
        return shown;
    }

    ui::testing::ViewHarness harness;
    // Empty until open() has made the value, so a test must call open() before it changes the
    // width.
    std::optional<ui::testing::Fake<float>> width_;
    std::vector<std::string> ran;
    // Stays empty if no action ran, so comparing it with a real handle fails in that case too.
    std::optional<fw::FocusHandle> focus_at_run;
};

TEST_F(OverflowRowTest, ItemsGoFirstFirstAndComeBackWhenThereIsRoom) {
    auto window = open(340);  // 5 × 60 + 4 × 10 = 340: all fit
    window.draw();
    EXPECT_EQ(shown_tools(window).size(), 5U);
    EXPECT_FALSE(window.try_find({"tools-more-button"}).has_value());

    // A third tool would need 3 × 60 + 2 × 10 + 38 = 238 px, so 200 leaves room for two.
    width_->set(harness.app(), 200);
    window.draw();
    // 200 holds two tools (130) plus gap and More (38): three go, first first.
    EXPECT_EQ(shown_tools(window), (std::vector<std::string>{"tool-3", "tool-4"}));
    ASSERT_TRUE(window.try_find({"tools-more-button"}).has_value());

    // The three hidden tools' widths have to count in the fit here, or the row could not tell that
    // all five go in again.
    width_->set(harness.app(), 340);
    window.draw();
    EXPECT_EQ(shown_tools(window).size(), 5U);
}

TEST_F(OverflowRowTest, TheMoreMenuListsWhatWasTakenOutAndClosesBeforeTheActionRuns) {
    // At 200 px tools 0, 1 and 2 are out, so the menu starts with the disabled entry of tool 0.
    auto window = open(200);
    window.draw();
    // The tools are plain boxes that track no focus, so the first Tab lands on the More button.
    window.key("tab");
    const fw::FocusHandle more = *window.focused();
    EXPECT_EQ(ui::testing::access_node(window, {"tools-more-button"}).a11y.name, "More");
    window.key("enter");
    // The wrapper and the menu row, the disabled one's too.
    ASSERT_EQ(window.find_all({"tool-0"}).size(), 2U);
    EXPECT_EQ(window.find_all({"tool-1"}).size(), 2U);
    window.key("down");  // past the disabled tool 0
    window.key("enter");
    EXPECT_EQ(ran, (std::vector<std::string>{"tool-1"}));
    // This is the check on the order: an action run while the popover was still open would have
    // found the focus inside the menu, not on the More button.
    EXPECT_EQ(focus_at_run, more);
    EXPECT_EQ(window.find_all({"tool-1"}).size(), 1U);  // the menu has gone
}

// Here the hidden items appear in a panel of the caller's own making instead of a menu, so the
// items are added without menu entries.
TEST(OverflowRowPanel, ReserveAndEndXNarrowTheSpaceAndThePanelShowsOnlyHiddenItems) {
    ui::testing::ViewHarness harness;
    auto window = harness.open({700, 300}, [](fw::Window&, fw::App&) {
        OverflowRow row =
            overflow_row("tools").gap(10).reserve(150).overflow_content([](fw::Window&, fw::App&) {
                // One slot per item, matched by index; an empty slot means the item has nothing to
                // show in the panel.
                std::vector<std::optional<fw::AnyElement>> built;
                for (int i = 0; i < 4; ++i) {  // one more than there are items
                    built.emplace_back(
                        fw::into_any_element(fw::div().id("panel-" + std::to_string(i)).size(20)));
                }
                // Tool 1 will be among the hidden items, so its missing panel can come only from
                // this empty slot.
                built[1].reset();
                return built;
            });
        for (int i = 0; i < 3; ++i) {
            row = std::move(row).item(fw::div().id("tool-" + std::to_string(i)).w(60).h(28));
        }
        // This row is built with align_start and loses its items from the end, while the rows of
        // the fixture above lose theirs from the start.
        return fw::div().flex().child(fw::div().id("bar").w(300).h(40).flex().child(
            std::move(row).align_start().trailing(fw::div().id("after").h(10).w_full())));
    });
    window.draw();
    // 300 − 150 reserved: three tools need 200, two and the More button 168,
    // one and the button 98: two go, the last first.
    EXPECT_TRUE(window.find("tool-0").visible());
    EXPECT_FALSE(window.find("tool-1").visible());
    EXPECT_FALSE(window.find("tool-2").visible());
    EXPECT_TRUE(window.try_find({"after"}).has_value());
    window.click(window.find("tools-more-button").point(0.5f, 0.5f));
    EXPECT_FALSE(window.try_find({"panel-0"}).has_value());  // its item is in the row
    EXPECT_FALSE(window.try_find({"panel-1"}).has_value());  // the builder gave none
    EXPECT_TRUE(window.try_find({"panel-2"}).has_value());
    EXPECT_FALSE(window.try_find({"panel-3"}).has_value());  // no such item
}

// The box is 300 px wide and the two tools need 130, so by width alone nothing would have to go.
// The padding starts the row at x = 100, though, and the edge given with end_x is at 5, which
// leaves less than no space.
TEST(OverflowRowEndX, AWindowEdgeLeftOfTheRowTakesEverythingOut) {
    ui::testing::ViewHarness harness;
    auto window = harness.open({700, 300}, [](fw::Window&, fw::App&) {
        OverflowRow row = overflow_row("tools").end_x(5);
        for (int i = 0; i < 2; ++i) {
            row = std::move(row).item(fw::div().id("tool-" + std::to_string(i)).w(60).h(28),
                                      menu::MenuItem::entry("t" + std::to_string(i), "Tool",
                                                            [](fw::Window&, fw::App&) {}));
        }
        return fw::div().pl(100).flex().child(fw::div().w(300).h(40).flex().child(std::move(row)));
    });
    window.draw();
    EXPECT_FALSE(window.find("tool-0").visible());
    EXPECT_FALSE(window.find("tool-1").visible());
    // The More button stays even though it does not fit either, as it is the way left to reach the
    // hidden items.
    EXPECT_TRUE(window.find("tools-more-button").visible());
}

}  // namespace
}  // namespace ui::components::overflow
