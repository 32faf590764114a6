// The fitted label's decision, and the label in a window whose text system
// gives every character half the font size.
#include <gtest/gtest.h>

#include <optional>

#include "app/ui/components/fit/fit_label.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace ui::fit {
namespace {

using ui::testing::ElementRef;

// One row of the table below: the text's width, the room it has, the optional threshold and the
// expected flags, cut first and hidden second.
struct Decision {
    float width;
    float available;
    std::optional<float> hide_below;
    FitFlags flags;
};

// In 100 px of room a width of 100.5 still fits and 100.6 is cut. With a threshold of 80, text of
// 300 is hidden in 79 px but only cut in 80. Text that fits is shown even below the threshold, as
// 60 in 79 is, and negative room counts as too little. A hidden label has its cut flag set too.
TEST(DecideFit, HalfAPixelOfToleranceAndHiddenOnlyStrictlyBelow) {
    const FitFlags fits{false, false};
    const FitFlags cut{true, false};
    const FitFlags hidden{true, true};
    const Decision cases[] = {
        {50, 100, {}, fits},    {100, 100, {}, fits},  {100.5f, 100, {}, fits},
        {100.6f, 100, {}, cut}, {300, 100, {}, cut},   {300, 79, 80.0f, hidden},
        {300, 80, 80.0f, cut},  {60, 79, 80.0f, fits}, {79.4f, 79, 80.0f, fits},
        {0, 0, 80.0f, fits},    {1, 0, 80.0f, hidden}, {10, -5, {}, cut},
    };
    for (const Decision& c : cases) {
        // In a failure message -1 stands for a row without a threshold.
        EXPECT_EQ(decide_fit(c.width, c.available, c.hide_below), c.flags)
            << c.width << " in " << c.available << " hide below " << c.hide_below.value_or(-1);
    }
}

class FitLabelTest : public ::testing::Test {
protected:
    // `box` is the width of the parent, which the label fills through flex_1(): the 132 px text
    // fits in 200 and is cut in 100.
    ui::testing::ViewWindow open(float box, std::optional<float> hide_below) {
        return harness.open({400, 100}, [box, hide_below](fw::Window&, fw::App&) {
            FitLabel label = fit_label("status-hint", "Drag to select a range").text_size(12);
            if (hide_below) {
                label = std::move(label).hide_below(*hide_below);
            }
            // 22 characters of 6 px: 132 px of text.
            return fw::div().id("box").w(box).flex().child(std::move(label).flex_1());
        });
    }
    ui::testing::ViewHarness harness;
};

TEST_F(FitLabelTest, ShownWholeWhenItFits) {
    auto window = open(200, {});
    window.draw();
    const ElementRef label = window.find("status-hint");
    EXPECT_EQ(label.lines(), (std::vector<std::string>{"Drag to select a range"}));
    EXPECT_TRUE(label.visible());
    window.hover(label.point(0.5f, 0.5f));
    harness.app().advance_clock(std::chrono::milliseconds(600));
    // A label shown whole has nothing to add, so no tooltip opens even after the wait.
    EXPECT_FALSE(window.try_find({"tip"}).has_value());
}

TEST_F(FitLabelTest, CutWithAnEllipsisAndTheWholeTextAsTooltip) {
    auto window = open(100, {});
    window.draw();
    const ElementRef label = window.find("status-hint");
    ASSERT_EQ(label.lines().size(), 1U);
    EXPECT_TRUE(label.lines()[0].ends_with("…")) << label.lines()[0];
    window.hover(label.point(0.5f, 0.5f));
    harness.app().advance_clock(std::chrono::milliseconds(600));
    EXPECT_EQ(window.find({"tip", "tip-label"}).text(), "Drag to select a range");
}

// At 79 px, one below the threshold, the text child is invisible while the label keeps its full 79
// px, so its neighbours would not shift. The hidden label opens no tooltip either.
TEST_F(FitLabelTest, HiddenBelowItsWidthButKeepingItsPlace) {
    auto hidden = open(79, 80.0f);
    hidden.draw();
    const ElementRef label = hidden.find("status-hint");
    EXPECT_FALSE(label.children().at(0).visible());
    EXPECT_FLOAT_EQ(label.bounds().size.width, 79);
    hidden.hover(label.point(0.5f, 0.5f));
    harness.app().advance_clock(std::chrono::milliseconds(600));
    EXPECT_FALSE(hidden.try_find({"tip"}).has_value());
}

// The label's minimum wins over its parent: in a 4 px box it is still 20 px wide and sticks out.
TEST_F(FitLabelTest, NeverNarrowerThanTwentyPixels) {
    auto window = open(4, {});
    window.draw();
    EXPECT_FLOAT_EQ(window.find("status-hint").bounds().size.width, 20);
}

}  // namespace
}  // namespace ui::fit
