// The guide's checklist card: the current step, its marker and hint, and
// the close and Done buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/components/checklist/checklist.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace ui::components::checklist {
namespace {

// done() hands back the item itself, so the assignment moves the item onto itself. A plain
// std::string is left with an unspecified value by that, which is why the text is checked as well
// as the flag.
TEST(ChecklistItem, MovedOntoItselfItStaysWhole) {
    ChecklistItem item("Open a file");
    item = std::move(item).done();
    EXPECT_EQ(item.text(), "Open a file");
    EXPECT_TRUE(item.is_done());
}

// The result is an index from zero: {true, false, true} gives 1. An empty list and a finished one
// both give nullopt, so the result alone does not tell them apart.
TEST(CurrentStep, TheFirstStepNotDone) {
    const auto items = [](std::vector<bool> done) {
        std::vector<ChecklistItem> out;
        for (bool d : done) {
            out.push_back(ChecklistItem("step").done(d));
        }
        return out;
    };
    EXPECT_EQ(current_step(items({})), std::nullopt);
    EXPECT_EQ(current_step(items({true, true})), std::nullopt);
    EXPECT_EQ(current_step(items({false, true})), 0U);
    EXPECT_EQ(current_step(items({true, false, true})), 1U);
}

class ChecklistTest : public ::testing::Test {
protected:
    // Marks the first `done` of `steps` items as done, which makes index `done` the current step
    // as long as it is below `steps`. The arguments are captured by value because the closure runs
    // again on later draws.
    ui::testing::ViewWindow open(std::size_t steps, std::size_t done, bool closable) {
        return harness.open({400, 600}, [=, this](fw::Window&, fw::App&) {
            Checklist list = checklist("guide", "Record your first take").hint("Press R to record");
            for (std::size_t i = 0; i < steps; ++i) {
                list = std::move(list).item(
                    ChecklistItem("Step " + std::to_string(i + 1)).done(i < done));
            }
            if (closable) {
                list = std::move(list).on_close([this](fw::Window&, fw::App&) { ++closes; });
            }
            return fw::div().p(10).child(std::move(list));
        });
    }
    ui::testing::ViewHarness harness;
    // Both the close button and Done end up in this one counter.
    int closes = 0;
};

TEST_F(ChecklistTest, TheCurrentStepHasTheRingItsNumberAndTheHint) {
    // Of three steps one is done, so index 1 is current and its marker reads "2".
    auto window = open(3, 1, true);
    const ui::palette::Palette& palette = ui::palette::current(harness.app());
    // The marker is the first child of a step's row.
    const auto marker = [&](std::size_t i) {
        return window.find(fw::ElementId("step", i)).children().at(0);
    };
    EXPECT_EQ(marker(1).style().border_widths.top, 2);
    EXPECT_EQ(marker(1).style().border_color, palette.text);
    EXPECT_EQ(marker(1).text(), "2");
    EXPECT_EQ(marker(0).style().background, palette.fill);
    EXPECT_TRUE(marker(0).text().empty());  // a tick
    EXPECT_NE(window.find(fw::ElementId("step", 1)).text().find("Press R to record"),
              std::string::npos);
    // The exact text shows that a step still to come carries its number and label but no hint.
    EXPECT_EQ(window.find(fw::ElementId("step", 2)).text(), "3 Step 3");
    EXPECT_FALSE(window.try_find({"guide-done"}).has_value());
}

TEST_F(ChecklistTest, AllDoneShowsTheFooterAndBothButtonsClose) {
    auto window = open(10, 10, true);
    window.click(window.find("guide-done").point(0.5f, 0.5f));
    window.key("tab");  // the close button
    EXPECT_EQ(ui::testing::access_node(window, {"guide", "close"}).a11y.name, "Close the guide");
    window.key("enter");
    window.key("space");
    window.click(window.find({"guide", "close"}).point(0.5f, 0.5f));
    // Four closes: the click on Done, Enter and Space on the focused close button, and the click
    // on it.
    EXPECT_EQ(closes, 4);
    EXPECT_FLOAT_EQ(window.find("guide").bounds().size.width, 288);
}

TEST_F(ChecklistTest, WithoutOnCloseNeitherButtonExists) {
    auto window = open(2, 2, false);
    EXPECT_FALSE(window.try_find({"guide", "close"}).has_value());
    EXPECT_FALSE(window.try_find({"guide-done"}).has_value());
    // A list without steps has none left to do, so it counts as finished and shows Done.
    auto empty = open(0, 0, true);
    EXPECT_TRUE(empty.try_find({"guide-done"}).has_value());
}

// Nine of twelve are done, so index 9 is the current step and shows a number instead of a tick.
TEST_F(ChecklistTest, TheTenthStepReadsTen) {
    auto window = open(12, 9, true);
    EXPECT_EQ(window.find(fw::ElementId("step", 9)).children().at(0).text(), "10");
}

}  // namespace
}  // namespace ui::components::checklist
