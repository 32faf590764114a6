// Styled text runs as they are laid out and painted, with the harness's
// fixed-width text (5 px a character at 10 px).
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/element_window.hpp"
#include "framework/view/styled_text.hpp"

namespace fw {
namespace {

struct Shown {
    std::string text;
    float x, y;
    std::uint16_t weight;
    bool red;
    friend bool operator==(const Shown&, const Shown&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
        return out << "\"" << s.text << "\" at " << s.x << "," << s.y << " weight " << s.weight
                   << (s.red ? " red" : "");
    }
};

TEST(StyledText, RunsKeepTheirLooksAndWrapBetweenWords) {
    testing::TestApp app;
    const Hsla red = hex("#DC2626");
    const Hsla mark = hex("#FDE68A");
    // "Grüße " is 8 bytes: the colour run ending at byte 3 (inside "ü") ends
    // before it. The last run reaches past the text.
    const std::string text = "Grüße bold world\nend";
    auto win = testing::open_element_window(app, {300, 200}, [&](Window&, App&) {
        return div().id("box").w(60).text_size(10).line_height(10).child(
            styled_text(text, {{0, 3, std::nullopt, red, std::nullopt},
                               {8, 13, 700, std::nullopt, mark},
                               {13, 99, std::nullopt, red, std::nullopt}}));
    });
    std::vector<Shown> shown;
    for (const GlyphRun& run : win.scene().text_in({"box"})) {
        shown.push_back({run.text, run.origin.x, run.origin.y, run.font.weight, run.color == red});
    }
    const std::vector<Shown> expected = {
        {"Gr", 0, 8, 400, true},     {"üße ", 10, 8, 400, false}, {"bold ", 30, 8, 700, false},
        {"world", 0, 18, 400, true}, {"end", 0, 28, 400, true},
    };
    EXPECT_EQ(shown, expected);
    std::vector<Quad> marks;
    for (const Quad& quad : win.scene().quads_in({"box"})) {
        if (quad.background == mark) {
            marks.push_back(quad);
        }
    }
    ASSERT_EQ(marks.size(), 1u);  // the marked run's background, behind it alone
    EXPECT_EQ(marks[0].bounds, (Bounds{{30, 0}, {25, 10}}));
}

}  // namespace
}  // namespace fw
