/*
 * Checks where the framework's layout puts boxes, by building small element trees in a test window
 * and reading bounds back by element id. Most rules sit in a table: layout_cases() pairs a tree
 * with the rectangles expected of it, and LayoutTable opens a window per case and compares them
 * within a tolerance. The later tests compare a layout with a second one: the same block with and
 * without an inert sibling, or the same element before and after a change. Trees come from builder
 * callbacks run for the window, so what a callback captures by reference must outlive that window.
 */
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/element_window.hpp"
#include "framework/view/elements.hpp"

namespace fw {
namespace {

// One box to look up and the rectangle it must have, in window coordinates rather than relative to
// its parent. A child of a box at y 15 that sits at its parent's top is therefore also expected at
// y 15.
struct Expect {
    ElementId id;
    Bounds bounds;
};

// A row of the table. It holds a function instead of a finished Div, so no element exists until
// the test's window asks for its root.
struct LayoutCase {
    // Also the source of the test's name, where characters other than letters and digits turn into
    // underscores. Two names that differ only in such characters would collide, and GoogleTest
    // needs them unique.
    std::string name;
    std::function<Div()> build;  // placed at the top left of a 400 × 300 window
    // Only the boxes listed here are checked. A box left out, often the outer row itself, can move
    // without failing the case.
    std::vector<Expect> expected;
};

Bounds b(float x, float y, float w, float h) {
    return {{x, y}, {w, h}};
}

// The id is what lets the test find the box again, so it has to be distinct within one tree.
Div box(const char* id) {
    return div().id(id);
}

// The expected text sizes follow one pattern: a character is half the text size wide and a line is
// 1.25 times the text size tall. At size 10 that is 5 by 12.5 px; where a case sets no size, the
// numbers correspond to 7 by 17.5 px.
std::vector<LayoutCase> layout_cases() {
    return {
        {"grow shares the free space by factor",
         [] {
             // a takes 50 of the 300 px and leaves 250 to share 1:2, so b gets 83.333 and c
             // 166.667. c starts where b ends, at 50 + 83.333.
             return box("row")
                 .flex()
                 .w(300)
                 .h(50)
                 .child(box("a").w(50))
                 .child(box("b").flex_grow(1))
                 .child(box("c").flex_grow(2));
         },
         {{"a", b(0, 0, 50, 50)},
          {"b", b(50, 0, 83.333f, 50)},
          {"c", b(133.333f, 0, 166.667f, 50)}}},
        {"shrink weighs the factor by the basis",
         [] {
             // The bases add up to 300 in a row of 200, so 100 px must go. With equal shrink
             // factors the loss is split 200:100 by basis: a gives up 66.667 and b 33.333. An even
             // split of 50 each would fail here.
             return box("row")
                 .flex()
                 .w(200)
                 .h(10)
                 .child(box("a").flex_basis(200))
                 .child(box("b").flex_basis(100));
         },
         {{"a", b(0, 0, 133.333f, 10)}, {"b", b(133.333f, 0, 66.667f, 10)}}},
        {"a centred block of text is as tall as its lines, nested or not",
         [] {
             // "one two" is 7 characters of 7 px, 49, plus 6 px around it: 55. Its height is 17.5
             // + 2 = 19.5, centred at (40 - 19.5) / 2 = 10.25. The second block is 17.5 + 6 = 23.5
             // tall, and outer must come out exactly as tall as inner.
             return box("row")
                 .flex()
                 .items_center()
                 .w(300)
                 .h(40)
                 .child(box("text").px(2).border(1).child("one two"))
                 .child(box("outer").child(box("inner").py(3).child("three")));
         },
         {{"text", b(0, 10.25f, 55, 19.5f)},
          {"outer", b(55, 8.25f, 35, 23.5f)},
          {"inner", b(55, 8.25f, 35, 23.5f)}}},
        {"a centred block held to its minimum height is laid out at it",
         [] {
             // The content is only 10 px tall, so the minimum of 30 decides: the block is centred
             // at (60 - 30) / 2 = 15. foot shows that the final height is also used inside, since
             // its bottom edge lands at 15 + 30 = 45 and its top at 40.
             return box("row").flex().items_center().w(300).h(60).child(
                 box("held")
                     .min_h(30)
                     .child(box("line").w(20).h(10))
                     .child(box("foot").absolute().bottom(0).w(5).h(5)));
         },
         {{"held", b(0, 15, 20, 30)}, {"line", b(0, 15, 20, 10)}, {"foot", b(0, 40, 5, 5)}}},
        {"a centred block whose item takes a share of its height lays it out at that height",
         [] {
             // While the height is still unknown, half adds nothing to it, so shared is 20 px tall
             // from fixed alone and is centred at 20. The share is then taken of that settled
             // height, giving half 10 px. It starts below fixed at y 40 and overflows shared,
             // which does not grow to hold it.
             return box("row").flex().items_center().w(300).h(60).child(
                 box("shared")
                     .child(box("fixed").w(10).h(20))
                     .child(box("half").w(10).h(relative(0.5f))));
         },
         {{"shared", b(0, 20, 10, 20)}, {"fixed", b(0, 20, 10, 20)}, {"half", b(0, 40, 10, 10)}}},
        {"shrink 0 keeps its size",
         [] {
             // The row is 100 px short. a may not give way, so b bears the whole loss and drops
             // from 150 to 50.
             return box("row")
                 .flex()
                 .w(200)
                 .h(10)
                 .child(box("a").w(150).flex_shrink_0())
                 .child(box("b").w(150));
         },
         {{"a", b(0, 0, 150, 10)}, {"b", b(150, 0, 50, 10)}}},
        {"percentage basis, then flex_1 takes the rest",
         [] {
             // The percentage is of the row's width: 25 % of 400 is 100, and b grows from nothing
             // into the other 300.
             return box("row")
                 .flex()
                 .w(400)
                 .h(10)
                 .child(box("a").flex_basis(percent(25)))
                 .child(box("b").flex_1());
         },
         {{"a", b(0, 0, 100, 10)}, {"b", b(100, 0, 300, 10)}}},
        {"basis 0 ignores the content when growing",
         [] {
             // With a basis taken from the content, the longer label would win more room. Both
             // start from 0 instead and share 400 evenly.
             return box("row")
                 .flex()
                 .w(400)
                 .h(20)
                 .child(box("a").flex_1().child("a much longer label than the other"))
                 .child(box("b").flex_1().child("b"));
         },
         {{"a", b(0, 0, 200, 20)}, {"b", b(200, 0, 200, 20)}}},
        {"max width caps growth and the rest goes to the others",
         [] {
             // An even split would give 150 each. a stops at 50, and the 100 px it cannot use must
             // be handed on to b, so the free space has to be shared again once an item hits its
             // limit.
             return box("row")
                 .flex()
                 .w(300)
                 .h(10)
                 .child(box("a").flex_grow(1).max_w(50))
                 .child(box("b").flex_grow(1));
         },
         {{"a", b(0, 0, 50, 10)}, {"b", b(50, 0, 250, 10)}}},
        {"min width stops shrinking and the others shrink more",
         [] {
             // The row is 60 px short, which would leave both at 50. a is held at 70, so the
             // remaining 30 is all b gets: the loss is shared out anew after a is fixed.
             return box("row")
                 .flex()
                 .w(100)
                 .h(10)
                 .child(box("a").w(80).min_w(70))
                 .child(box("b").w(80));
         },
         {{"a", b(0, 0, 70, 10)}, {"b", b(70, 0, 30, 10)}}},
        {"the minimum wins over a smaller maximum, as in CSS",
         [] {
             // For a, the maximum cuts 80 to 40 and the minimum then raises it to 60; the height
             // goes from 5 to 30 likewise. Applying the two limits in the other order would give
             // 40 by 20. b has no content and is not stretched because of items_start, hence its
             // height of 0.
             return box("row")
                 .flex()
                 .w(300)
                 .h(50)
                 .items_start()
                 .child(box("a").w(80).min_w(60).max_w(40).h(5).min_h(30).max_h(20))
                 .child(box("b").flex_grow(1).min_w(100).max_w(10));
         },
         {{"a", b(0, 0, 60, 30)}, {"b", b(60, 0, 100, 0)}}},
        {"content is the automatic minimum of a shrinking item",
         [] {
             // a's one word is 8 characters of 5 px, so a cannot go below 40 although no minimum
             // is set. b has a width but no content to protect it, and shrinks to the 10 px left
             // over.
             return box("row")
                 .flex()
                 .w(50)
                 .h(10)
                 .text_size(10)
                 .child(box("a").child("abcdefgh"))
                 .child(box("b").w(40));
         },
         {{"a", b(0, 0, 40, 10)}, {"b", b(40, 0, 10, 10)}}},
        {"a shrinking item's content fills percentages of its own height",
         [] {
             // a's content is 100 % of a's 32 px: a keeps them; b's 10 px
             // child is all b keeps; c is told it may go to 0.
             return box("col")
                 .flex_col()
                 .w(50)
                 .h(40)
                 .child(box("a").h(32).p(1).child(box("fill").h_full()))
                 .child(box("b").h(32).child(box("small").h(10)))
                 .child(box("c").h(32).min_h(0).child(box("fill2").h_full()));
         },
         {{"a", b(0, 0, 50, 32)},
          {"fill", b(1, 1, 48, 30)},
          {"b", b(0, 32, 50, 10)},
          {"c", b(0, 42, 50, 0)}}},
        {"wrap breaks lines with row and column gaps",
         [] {
             // Two items and a gap need 90 px; a third would make it 140, so the line breaks after
             // b. The second line starts at 20 + 10 = 30, and the row, with no height given, ends
             // up at 50.
             return box("row")
                 .flex()
                 .flex_wrap()
                 .w(100)
                 .gap(10)
                 .child(box("a").w(40).h(20))
                 .child(box("b").w(40).h(20))
                 .child(box("c").w(40).h(20))
                 .child(box("d").w(40).h(20));
         },
         {{"row", b(0, 0, 100, 50)},
          {"a", b(0, 0, 40, 20)},
          {"b", b(50, 0, 40, 20)},
          {"c", b(0, 30, 40, 20)},
          {"d", b(50, 30, 40, 20)}}},
        {"justify space-between",
         [] {
             // The 150 px left over are divided between two gaps, none at the ends: b starts at 50
             // + 75 = 125.
             return box("row")
                 .flex()
                 .justify_between()
                 .w(300)
                 .h(10)
                 .child(box("a").w(50))
                 .child(box("b").w(50))
                 .child(box("c").w(50));
         },
         {{"a", b(0, 0, 50, 10)}, {"b", b(125, 0, 50, 10)}, {"c", b(250, 0, 50, 10)}}},
        {"justify and align centre",
         [] {
             return box("row").flex().justify_center().items_center().w(300).h(100).child(
                 box("a").w(100).h(20));
         },
         {{"a", b(100, 40, 100, 20)}}},
        {"auto margins take the free space",
         [] {
             // A single auto margin takes all 250 px and pushes a to the right edge, while a pair
             // splits the 200 px left beside b. The outer box is not a flex container, so this
             // covers auto margins in block layout as well as in a row.
             return box("col")
                 .w(300)
                 .child(box("row").flex().h(10).child(box("a").w(50).ml_auto()))
                 .child(box("b").w(100).h(10).mx_auto());
         },
         {{"a", b(250, 0, 50, 10)}, {"b", b(100, 10, 100, 10)}}},
        {"a column stretches its children and keeps its gap",
         [] {
             return box("col").flex_col().w(200).gap(5).child(box("a").h(10)).child(box("b").h(20));
         },
         {{"col", b(0, 0, 200, 35)}, {"a", b(0, 0, 200, 10)}, {"b", b(0, 15, 200, 20)}}},
        {"negative margin pulls the next child up",
         [] {
             // The margin counts in the parent's height too: b starts at 20 - 5 = 15 and col is 35
             // tall, not 40.
             return box("col").flex_col().w(100).child(box("a").h(20)).child(box("b").h(20).mt(-5));
         },
         {{"b", b(0, 15, 100, 20)}, {"col", b(0, 0, 100, 35)}}},
        {"absolute with pixel insets",
         [] {
             return box("frame").relative().w(200).h(100).child(
                 box("a").absolute().left(10).top(20).w(30).h(40));
         },
         {{"a", b(10, 20, 30, 40)}}},
        {"absolute with percentage insets; opposite insets stretch",
         [] {
             // No size is given, so it follows from the insets: 200 - 20 - 20 = 160 wide and 100 -
             // 50 - 0 = 50 tall.
             return box("frame").relative().w(200).h(100).child(box("a")
                                                                    .absolute()
                                                                    .left(percent(10))
                                                                    .right(percent(10))
                                                                    .top(percent(50))
                                                                    .bottom(0));
         },
         {{"a", b(20, 50, 160, 50)}}},
        {"absolute from the right and bottom, inside the border",
         [] {
             // Insets are measured from the inner edge of the border, and the padding does not
             // shift them. a's left is 200 - 2 - 5 - 10 = 183, and b at 0, 0 lands at 2, 2.
             return box("frame")
                 .relative()
                 .w(200)
                 .h(100)
                 .border(2)
                 .p(10)
                 .child(box("a").absolute().right(5).bottom(5).size(10))
                 .child(box("b").absolute().left(0).top(0).size(10));
         },
         {{"a", b(183, 83, 10, 10)}, {"b", b(2, 2, 10, 10)}}},
        {"absolute children take no room in the flow",
         [] {
             return box("row")
                 .flex()
                 .w(200)
                 .h(20)
                 .child(box("a").absolute().size(50))
                 .child(box("b").w(30));
         },
         {{"a", b(0, 0, 50, 50)}, {"b", b(0, 0, 30, 20)}}},
        {"baseline alignment lines up texts of different sizes",
         [] {
             return box("row")
                 .flex()
                 .items_baseline()
                 .child(box("big").text_size(20).child("Big"))
                 .child(box("small").text_size(10).child("small"));
         },
         // 20 px: line 25, baseline 2.5 + 16; 10 px: line 12.5, baseline 1.25 + 8
         {{"big", b(0, 0, 30, 25)}, {"small", b(30, 9.25f, 25, 12.5f)}}},
        {"aspect ratio from a width, and from a stretched height",
         [] {
             // A given width decides the height, so a is 30 tall and is not stretched to the row's
             // 50. b has neither, so it is stretched to 50 first and the ratio then makes it 100
             // wide.
             return box("row")
                 .flex()
                 .h(50)
                 .child(box("a").w(60).aspect_ratio(2))
                 .child(box("b").aspect_ratio(2));
         },
         {{"a", b(0, 0, 60, 30)}, {"b", b(60, 0, 100, 50)}}},
        {"percentage sizes of the parent's content box",
         [] {
             // Shares are taken of what the padding leaves, 180 by 80, and not of the outer 200 by
             // 100.
             return box("frame").w(200).h(100).p(10).child(
                 box("a").w(relative(0.5f)).h(percent(25)));
         },
         {{"a", b(10, 10, 90, 20)}}},
        {"padding around an auto height",
         [] { return box("frame").w(200).p(10).child(box("a").h(20)); },
         {{"frame", b(0, 0, 200, 40)}, {"a", b(10, 10, 180, 20)}}},
        {"grid of equal columns with gaps",
         [] {
             // Two gaps of 10 leave 300 px for three columns of 100. Five cells need a second
             // line, which starts at 20 + 10 = 30. The index in the id tells the cells apart.
             std::vector<Div> cells;
             for (std::uint64_t i = 0; i < 5; ++i) {
                 cells.push_back(div().id(ElementId{"cell", i}).h(20));
             }
             return box("grid").grid(3).gap(10).w(320).children(std::move(cells));
         },
         {{"grid", b(0, 0, 320, 50)},
          {{"cell", 0}, b(0, 0, 100, 20)},
          {{"cell", 2}, b(220, 0, 100, 20)},
          {{"cell", 3}, b(0, 30, 100, 20)},
          {{"cell", 4}, b(110, 30, 100, 20)}}},
        {"text wraps at the width it gets",
         [] { return box("para").w(40).text_size(10).child("aaa bbb ccc"); },
         {{"para", b(0, 0, 40, 25)}}},
        {"hidden children take no room",
         [] {
             return box("row")
                 .flex()
                 .w(100)
                 .h(10)
                 .child(box("a").w(50).hidden())
                 .child(box("b").w(50));
         },
         {{"b", b(0, 0, 50, 10)}}},
        {"relative insets move a box from where it stands",
         [] { return box("col").w(100).child(box("a").h(10).top(5).left(5)); },
         {{"a", b(5, 5, 100, 10)}}},
        {"row reverse places from the end",
         [] {
             // The first child sits at the right edge and later ones follow to its left, so a ends
             // at 300 and b at 250.
             return box("row")
                 .flex_row_reverse()
                 .w(300)
                 .h(10)
                 .child(box("a").w(50))
                 .child(box("b").w(50));
         },
         {{"a", b(250, 0, 50, 10)}, {"b", b(200, 0, 50, 10)}}},
    };
}

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, PlacesEveryBox) {
    const LayoutCase& c = GetParam();
    // Inside fw, testing means the framework's own test namespace, which is why GoogleTest's is
    // written with a leading ::. app is declared before win so that it is destroyed after it.
    testing::TestApp app;
    auto win =
        testing::open_element_window(app, {400, 300}, [&](Window&, App&) { return c.build(); });
    for (const Expect& e : c.expected) {
        Bounds got = win.find(e.id).bounds();
        SCOPED_TRACE(e.id.text() + "\n" + win.dump());
        // The expected thirds are written to three decimals, so an exact comparison would fail on
        // rounding alone.
        EXPECT_NEAR(got.left(), e.bounds.left(), 0.01);
        EXPECT_NEAR(got.top(), e.bounds.top(), 0.01);
        EXPECT_NEAR(got.width(), e.bounds.width(), 0.01);
        EXPECT_NEAR(got.height(), e.bounds.height(), 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Flex, LayoutTable, ::testing::ValuesIn(layout_cases()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here. The
                             // cast matters because std::isalnum is undefined for negative values
                             // other than EOF, which a plain char can hold.
                             std::string name;
                             for (char ch : info.param.name) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

// A block around one child is laid out by a path of its own; a hidden
// sibling, which takes no part in layout, sends the same block through the
// general one. Every box must come out the same to the bit either way.
TEST(Layout, BlockAroundOneChildPlacesItAsWithAHiddenSibling) {
    using Make = std::function<Div(Div)>;  // wraps the block
    // The surroundings decide how the block gets its size: stretched, centred, set on a baseline,
    // shrunk or fitted to its content. In the narrow row, for instance, 60 px and a block of 120
    // overflow the 90 available.
    const std::vector<std::pair<std::string, Make>> places = {
        {"root column", [](Div block) { return div().w(400).child(std::move(block)); }},
        {"centred in a row",
         [](Div block) {
             return div()
                 .flex()
                 .items_center()
                 .w(400)
                 .h(60)
                 .child(std::move(block))
                 .child(box("after").w(20).h(20));
         }},
        {"on the row's baseline",
         [](Div block) {
             return div()
                 .flex()
                 .items_baseline()
                 .w(400)
                 .child(std::move(block))
                 .child(box("after").child("x"));
         }},
        {"shrunk in a narrow row",
         [](Div block) {
             return div().flex().w(90).h(50).child(box("before").w(60)).child(std::move(block));
         }},
        {"as wide as its content, placed absolutely",
         [](Div block) {
             return div().relative().w(400).h(300).child(
                 div().absolute().left(7).top(9).child(std::move(block)));
         }},
        {"in a column of a given height",
         [](Div block) { return div().flex_col().w(400).h(200).child(std::move(block)); }},
    };
    using Block = std::function<Div()>;
    // The same block can mean different sizes in different places: half the parent's height is 100
    // px in the 200 px column, while the root column sets no height of its own.
    const std::vector<std::pair<std::string, Block>> blocks = {
        {"plain", [] { return box("block"); }},
        {"padded with a border", [] { return box("block").px(8).py(3).border(1); }},
        {"of a given width", [] { return box("block").w(120); }},
        {"of a given height", [] { return box("block").h(40).p(2); }},
        {"half its parent's height", [] { return box("block").h(relative(0.5f)); }},
        {"cut text", [] { return box("block").truncate().w(50); }},
    };
    using Child = std::function<AnyElement()>;
    // Functions again, since each tree needs a fresh child to take in. The plain text has no id,
    // so its layout shows only through the bounds of the block and its neighbours.
    const std::vector<std::pair<std::string, Child>> children = {
        {"a text that wraps when narrow",
         [] { return into_any_element("some words that wrap when the room is narrow"); }},
        {"a box of a given height", [] { return into_any_element(box("child").h(10)); }},
        {"a box of a given size", [] { return into_any_element(box("child").w(50).h(5)); }},
        {"a box in shares of the block",
         [] { return into_any_element(box("child").w(relative(0.5f)).h(relative(0.5f))); }},
        {"a block of text", [] { return into_any_element(box("child").px(2).child("two words")); }},
    };
    // Not every tree contains all of these. The order fixes which slot of the result belongs to
    // which id, so both runs can be compared slot by slot.
    const std::vector<ElementId> ids = {"block", "child", "after", "before"};
    // Each call opens its own app and window, so the two layouts under comparison share no window
    // state.
    auto bounds_of = [&](const Make& place, const Block& block, const Child& child,
                         bool hidden_sibling) {
        testing::TestApp app;
        auto win = testing::open_element_window(app, {400, 300}, [&](Window&, App&) {
            Div inner = block().child(child());
            if (hidden_sibling) {
                inner = std::move(inner).child(empty());
            }
            return place(std::move(inner));
        });
        std::vector<std::optional<Bounds>> found;
        for (const ElementId& id : ids) {
            // A missing id is expected here and becomes an empty optional. Two empty slots compare
            // equal, while a box present in only one run makes the results differ.
            std::optional<testing::ElementRef> ref = win.try_find({id});
            found.push_back(ref ? std::optional(ref->bounds()) : std::nullopt);
        }
        return found;
    };
    // 6 places, 6 blocks and 5 children make 180 combinations, each laid out twice. The trace
    // names the combination, as the compared bounds alone would not tell which one failed.
    for (const auto& [place_name, place] : places) {
        for (const auto& [block_name, block] : blocks) {
            for (const auto& [child_name, child] : children) {
                SCOPED_TRACE(place_name + ", " + block_name + ", " + child_name);
                EXPECT_EQ(bounds_of(place, block, child, false),
                          bounds_of(place, block, child, true));
            }
        }
    }
}

TEST(Layout, GridColumnsMayChangeFromFrameToFrame) {
    testing::TestApp app;
    // Captured by reference, so the builder reads the new value when it runs again.
    std::uint16_t columns = 2;
    auto win = testing::open_element_window(app, {400, 300}, [&](Window&, App&) {
        std::vector<Div> cells;
        for (std::uint64_t i = 0; i < 4; ++i) {
            cells.push_back(div().id(ElementId{"cell", i}).h(10));
        }
        return div().id("grid").grid(columns).w(400).children(std::move(cells));
    });
    // With two columns of 200 px, cell 3 is the second in the second line. With four columns of
    // 100 px it is the last in the first line, at x 300.
    EXPECT_EQ(win.find(ElementId{"cell", 3}).bounds(), (Bounds{{200, 10}, {200, 10}}));
    columns = 4;
    // Changing the variable does not tell the window anything; the refresh asks for the new frame.
    win.window().refresh();
    EXPECT_EQ(win.find(ElementId{"cell", 3}).bounds(), (Bounds{{300, 0}, {100, 10}}));
}

TEST(Layout, RootTakesTheViewportWidthAndFollowsAResize) {
    testing::TestApp app;
    auto win = testing::open_element_window(app, {400, 300}, [&](Window&, App&) {
        return div().id("root").size_full().flex().child(div().id("half").w(relative(0.5f)));
    });
    // half is given only a width. Its height of 300 comes from being stretched by the root, which
    // fills the window.
    EXPECT_EQ(win.find("half").bounds(), (Bounds{{0, 0}, {200, 300}}));
    // No refresh is asked for here: the resize itself has to lead to a new layout, with both the
    // share of the width and the stretched height following the new size.
    win.resize({600, 100});
    EXPECT_EQ(win.find("half").bounds(), (Bounds{{0, 0}, {300, 100}}));
}

}  // namespace
}  // namespace fw
