#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/testing/element_window.hpp"
#include "framework/view/elements.hpp"

namespace fw_testing_tests {
namespace {

using fw::div;
using fw::testing::TestApp;

// The fixed-width text system: a character is half the size wide, 5 px
// here; a line reaches 8 px above its baseline and 2 below.
constexpr float SIZE = 10;

std::vector<std::string> unfit_lines(fw::testing::WindowQueries& window) {
    std::vector<std::string> lines;
    for (const fw::testing::UnfitText& unfit : window.texts_not_fitting()) {
        lines.push_back(unfit.line + " / " + unfit.where);
    }
    return lines;
}

// Boxes of 60 px (12 characters) in a column: a label that fits, one too
// long for its box, one cut by its box's clip, one cut with "…" on
// purpose, one that wraps into a box one line high.
TEST(TextsNotFitting, ListsTextsBeyondTheirBoxOrCutByAClip) {
    TestApp app;
    auto window = fw::testing::open_element_window(app, {400, 300}, [](fw::Window&, fw::App&) {
        auto box = [](const char* id) {
            return div().id(id).w(60).h(20).flex().whitespace_nowrap();
        };
        return div()
            .text_size(SIZE)
            .flex()
            .flex_col()
            .items_start()
            .child(box("fits").child("Fits"))
            .child(box("over").child("Far too long!"))
            .child(box("clipped").overflow_hidden().child("Cut by a clip"))
            .child(box("cut").truncate().child("Cut on purpose"))
            .child(div().id("wraps").w(60).h(13).child("Two short lines"));
    });
    EXPECT_EQ(unfit_lines(window), (std::vector<std::string>{
                                       "Far too long! / box over",
                                       "Cut by a clip / clip clipped",
                                       "lines / box wraps",
                                   }));
    const fw::testing::UnfitText over = window.texts_not_fitting().front();
    // Lines 12.5 px high, each 13 characters wide.
    EXPECT_EQ(over.drawn, (fw::Bounds{{0, 20 + 1.25f}, {65, 10}}));
    EXPECT_EQ(over.room, window.find("over").bounds());
    EXPECT_EQ(describe(over),
              "text over \"Far too long!\" (0 21.25 65x10) runs out of box over (0 20 60x20)");
}

// Rows scrolled past the edge of a list are cut along the way it scrolls,
// which is what scrolling is; a row too wide for the list is not.
TEST(TextsNotFitting, AScrollerCutsOnlyAlongItsScrollAxis) {
    TestApp app;
    auto window = fw::testing::open_element_window(app, {400, 300}, [](fw::Window&, fw::App&) {
        fw::Div list = div().id("list").w(100).h(35).overflow_y_scroll().text_size(SIZE);
        for (int i = 0; i < 5; ++i) {
            list = std::move(list).child(div().h(15).child("Row " + std::to_string(i)));
        }
        return div().child(std::move(list).child(
            div().id("wide").w(200).whitespace_nowrap().child("A row wider than the list")));
    });
    EXPECT_EQ(unfit_lines(window),
              (std::vector<std::string>{"A row wider than the list / clip list"}));
}

// A box placed out of the flow by the window's edge runs out of the
// window, though it holds its text.
TEST(TextsNotFitting, TheWindowsEdgeCutsToo) {
    TestApp app;
    auto window = fw::testing::open_element_window(app, {100, 100}, [](fw::Window&, fw::App&) {
        return div().text_size(SIZE).whitespace_nowrap().child(
            div().id("placed").absolute().left(60).top(10).child("Off the edge"));
    });
    EXPECT_EQ(unfit_lines(window), (std::vector<std::string>{"Off the edge / the window"}));
}

}  // namespace
}  // namespace fw_testing_tests
