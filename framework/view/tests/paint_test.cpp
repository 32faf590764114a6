/*
 * Each test opens a window on its own TestApp with a lambda that builds an element tree, then
 * compares what was painted with exact values. The checks read the scene: its primitives in paint
 * order, the mask each one refers to, and filtered views such as quads_in or text_in that take
 * element ids. Other checks query laid-out elements through find. Tests that need custom drawing
 * put a canvas in the tree, whose callback issues paint calls with the bounds it was given.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/element_window.hpp"
#include "framework/view/elements.hpp"

namespace fw {
namespace {

using testing::TestApp;

// The variant's index picks the name, so the table must list the kinds in the order of the
// variant's alternatives. A new alternative needs its name here too, or the lookup reads past the
// array.
std::string kind_of(const Primitive& p) {
    static const char* names[] = {"quad", "shadow", "path", "image", "icon", "glyphs"};
    return names[p.kind.index()];
}

// Four bytes per pixel, all 255, give opaque white, which is also valid premultiplied data since
// no colour exceeds its alpha. A 4 by 4 image takes 64 bytes. Widening w first keeps the product
// from being computed in 32 bits.
Image solid(std::uint32_t w, std::uint32_t h) {
    return Image::from_pixels(w, h, PixelFormat::Bgra8Premultiplied,
                              std::vector<std::uint8_t>(std::size_t{w} * h * 4, 255));
}

TEST(CanvasPaint, PrimitivesLandInCallOrderBetweenTheBoxesAroundThem) {
    TestApp app;
    Image picture = solid(4, 4);
    // The lambdas capture picture by reference, so it is declared before win and outlives it.
    auto win = testing::open_element_window(app, {200, 100}, [&](Window&, App&) {
        return div()
            .id("root")
            .size_full()
            .bg(white())
            .child(
                canvas(nullptr,
                       [&](Bounds b, Window& w, App&) {
                           Canvas& c = canvas_of(w);
                           c.image(b, picture);
                           c.quad(Quad::filled({b.origin, {10, 10}}, black()));
                           c.stroke_path(Path().move_to(b.origin).line_to(b.at(1, 1)), 2, black());
                           c.glyphs({b.origin, "wave", {"Inter", 400}, 12, black(), 24});
                           c.fill_path(Path::polyline(std::vector<Point>{{0, 0}, {5, 0}, {0, 5}}),
                                       black());
                       })
                    .id("wave")
                    .size_full())
            .child(div().id("after").size(5).bg(black()));
    });
    std::vector<std::string> order;
    for (const Primitive& p : win.scene().scene().primitives) {
        order.push_back(kind_of(p));
    }
    // The first quad is the root's background and the last is the "after" box. The five between
    // them are the canvas calls, in the order they were made.
    EXPECT_EQ(order, (std::vector<std::string>{"quad", "image", "quad", "path", "glyphs", "path",
                                               "quad"}));
    std::vector<PathPrimitive> paths = win.scene().paths_in({"wave"});
    // An assertion rather than an expectation, because the lines below index both elements.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].mode, PathMode::Stroke);
    EXPECT_EQ(paths[0].stroke_width, 2);
    EXPECT_EQ(paths[1].mode, PathMode::FillEvenOdd);
    EXPECT_EQ(win.scene().images_in({"wave"}).at(0).image, picture);
}

TEST(CanvasPaint, ElementOpacityMultipliesEveryAlphaInside) {
    TestApp app;
    Image picture = solid(2, 2);
    // Written by the paint callback. The start value 0 differs from the expected 0.25, so a canvas
    // that never paints fails the test.
    float seen_opacity = 0;
    auto win = testing::open_element_window(app, {100, 100}, [&](Window&, App&) {
        return div()
            .id("faded")
            .opacity(0.5f)
            .size(50)
            .bg(black().opacity(0.8f))
            .child(div().opacity(0.5f).child(
                canvas(nullptr, [&](Bounds b, Window& w, App&) {
                    seen_opacity = canvas_of(w).element_opacity();
                    canvas_of(w).fill_path(
                        Path::polyline(std::vector<Point>{b.origin, b.at(1, 0), b.at(0, 1)}),
                        black());
                    canvas_of(w).image(b, picture);
                }).size(10)));
    });
    auto scene = win.scene();
    // The element's own opacity applies to its own background: 0.8 * 0.5 = 0.4. The canvas sits
    // under two opacities of 0.5, so opaque black and the picture come out at 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(scene.quads_in({"faded"}).at(0).background->a, 0.4f);
    EXPECT_FLOAT_EQ(seen_opacity, 0.25f);
    EXPECT_FLOAT_EQ(scene.paths_in({"faded"}).at(0).color.a, 0.25f);
    EXPECT_FLOAT_EQ(scene.images_in({"faded"}).at(0).opacity, 0.25f);
}

TEST(CanvasPaint, MasksIntersectAndClipWhatIsInside) {
    TestApp app;
    auto win = testing::open_element_window(app, {200, 200}, [&](Window&, App&) {
        return div()
            .id("clip")
            .relative()
            .size(100)
            .overflow_hidden()
            .rounded(8)
            .child(canvas(nullptr,
                          [](Bounds, Window& w, App&) {
                              // The mask is given in window coordinates and reaches well outside
                              // the canvas's own 1 px box. The pop below ends it, so the sibling
                              // boxes painted later are clipped by the container alone.
                              canvas_of(w).push_mask({{50, 50}, {100, 100}});
                              canvas_of(w).quad(Quad::filled({{0, 0}, {200, 200}}, black()));
                              canvas_of(w).pop_mask();
                          })
                       .size(1))
            .child(div().id("outside").absolute().left(120).top(0).size(10).bg(black()))
            .child(div().id("inside").absolute().left(10).top(10).size(10).bg(black()));
    });
    auto scene = win.scene();
    std::vector<const Primitive*> drawn = scene.primitives_in({"clip"});
    // The container has no background, so these are the canvas quad and the two boxes. The outside
    // box is still recorded although its mask hides it.
    ASSERT_EQ(drawn.size(), 3u);
    // The pushed mask spans 50 to 150 and the container 0 to 100, which leaves 50 to 100 on both
    // axes.
    EXPECT_EQ(scene.mask_of(*drawn[0]), (Bounds{{50, 50}, {50, 50}}));
    // Masks form a chain: the pushed one points to the container's mask, which the sibling box
    // uses directly and which carries the rounded corners.
    EXPECT_EQ(scene.scene().masks[drawn[0]->mask].parent, drawn[1]->mask);
    EXPECT_EQ(scene.scene().masks[drawn[1]->mask].radii, Corners::all(8));
    EXPECT_FALSE(win.find("outside").visible());
    EXPECT_TRUE(win.find("inside").visible());
}

TEST(BoxPaint, ShadowsComeFirstWithTheFirstOnTopThenTheQuad) {
    TestApp app;
    BoxShadow ring_inner{rgb(0xffffff), {}, 0, 2};
    BoxShadow ring_outer{rgb(0x3366ff), {}, 0, 4};
    auto win = testing::open_element_window(app, {100, 100}, [&](Window&, App&) {
        return div()
            .id("thumb")
            .size(16)
            .rounded_full()
            .bg(white())
            .border(1)
            .border_color(black())
            .shadow({ring_inner, ring_outer});
    });
    const Scene& scene = win.scene().scene();
    ASSERT_EQ(scene.primitives.size(), 3u);
    // Shadows are painted in reverse of the list, so the first one listed ends up above the
    // others.
    EXPECT_EQ(std::get<Shadow>(scene.primitives[0].kind).shadow, ring_outer);
    EXPECT_EQ(std::get<Shadow>(scene.primitives[1].kind).shadow, ring_inner);
    const Quad& quad = std::get<Quad>(scene.primitives[2].kind);
    EXPECT_EQ(quad.radii, Corners::all(8));  // 9999 fits the box
    EXPECT_EQ(quad.border_widths, Edges<float>::all(1));
}

TEST(BoxPaint, InvisibleKeepsItsPlaceAndPaintsNothing) {
    TestApp app;
    auto win = testing::open_element_window(app, {100, 100}, [&](Window&, App&) {
        return div()
            .flex()
            .child(div().id("hidden").invisible().w(30).h(10).bg(black()).child("text"))
            .child(div().id("next").w(30).h(10).bg(black()));
    });
    EXPECT_TRUE(win.scene().quads_in({"hidden"}).empty());
    EXPECT_TRUE(win.scene().text_in({"hidden"}).empty());
    EXPECT_FALSE(win.find("hidden").visible());
    // The hidden box still takes its 30 px in the row. Were it left out of layout, this would be
    // 0.
    EXPECT_EQ(win.find("next").bounds().left(), 30);
}

TEST(Images, NaturalSizePercentagesAndFit) {
    TestApp app;
    Image wide = solid(40, 20);
    auto win = testing::open_element_window(app, {200, 200}, [&](Window&, App&) {
        return div()
            .w(100)
            .child(div().flex().items_start().child(img(wide).id("natural")))
            .child(img(wide).id("half").w(relative(0.5f)))
            .child(img(wide).id("cover").size(30).object_fit(ObjectFit::Cover).rounded(4));
    });
    EXPECT_EQ(win.find("natural").bounds().size, (Size{40, 20}));
    // Half of the parent's 100 px is 50, and the height follows the 40 to 20 ratio of the picture.
    EXPECT_EQ(win.find("half").bounds().size, (Size{50, 25}));
    auto scene = win.scene();
    std::vector<const Primitive*> cover = scene.primitives_in({"cover"});
    ASSERT_EQ(cover.size(), 1u);
    const auto& drawn = std::get<ImagePrimitive>(cover[0]->kind);
    // Covering 30 by 30 takes the larger scale, 30 / 20 = 1.5, so the picture becomes 60 by 30.
    // Centring the 30 px of excess width gives x = -15, and y = 45 is the 20 and 25 px of the
    // images above.
    EXPECT_EQ(drawn.bounds, (Bounds{{-15, 45}, {60, 30}}));  // cut to the box by its mask
    EXPECT_EQ(scene.mask_of(*cover[0]), (Bounds{{0, 45}, {30, 30}}));
    EXPECT_EQ(win.find("cover").a11y()->role, Role::Image);
}

TEST(Icons, AreMasksOfTheAssetTintedWithTheTextColour) {
    TestApp app;
    auto win = testing::open_element_window(app, {100, 100}, [&](Window&, App&) {
        return div()
            .id("button")
            .text_color(rgb(0x336699))
            .child(svg("icons/rotate-ccw.svg").size(14))
            .child(svg("icons/missing.svg").size(14));
    });
    win.assets().add("icons/rotate-ccw.svg", "<svg/>");
    std::vector<MaskPrimitive> icons = win.scene().icons_in({"button"});
    // The icon without an asset adds no primitive and does not disturb the other one.
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].color, rgb(0x336699));
    EXPECT_EQ(icons[0].mask.width(), 14u);
    // The refresh makes the next draw render the view again, so the icon is requested a second
    // time and the count below shows the cache answering.
    win.window().refresh();
    win.draw();
    EXPECT_EQ(win.svg_renderer().renders(), 1);  // cached per path and size
}

struct EllipsisCase {
    std::string text;
    float width;
    std::string shown;
};

class Ellipsis : public ::testing::TestWithParam<EllipsisCase> {};

// 10 px text: every character, "…" too, is 5 px wide.
TEST_P(Ellipsis, CutsAtTheEndToFitTheWidth) {
    const EllipsisCase& c = GetParam();
    TestApp app;
    auto win = testing::open_element_window(app, {300, 100}, [&](Window&, App&) {
        return div().id("label").w(c.width).text_size(10).truncate().child(c.text);
    });
    // Empty text still reports one empty line, though it paints no run.
    EXPECT_EQ(win.find("label").lines(), (std::vector<std::string>{c.shown}));
    std::vector<GlyphRun> runs = win.scene().text_in({"label"});
    ASSERT_EQ(runs.size(), c.shown.empty() ? 0u : 1u);  // nothing to paint, no run
    for (const GlyphRun& run : runs) {
        EXPECT_EQ(run.text, c.shown);
        // At width 4 the ellipsis alone is kept even though its 5 px overflow, hence the lower
        // limit of 5.
        EXPECT_LE(run.width, std::max(c.width, 5.0f));
    }
}

// At 29.5 px five characters fit, so "Export" keeps four and the ellipsis, while 30 px holds it
// whole. At 40 px "Export settings" has room for seven and the ellipsis, but the seventh is a
// space and is dropped. The German text shows that characters are counted, not bytes.
INSTANTIATE_TEST_SUITE_P(Texts, Ellipsis,
                         ::testing::Values(EllipsisCase{"Export", 40, "Export"},
                                           EllipsisCase{"Export", 30, "Export"},
                                           EllipsisCase{"Export", 29.5f, "Expo…"},
                                           EllipsisCase{"Export settings", 40, "Export…"},
                                           EllipsisCase{"Export settings", 50, "Export se…"},
                                           EllipsisCase{"Grüße aus Köln", 40, "Grüße a…"},
                                           EllipsisCase{"abc", 4, "…"}, EllipsisCase{"", 20, ""}));

TEST(TextPaint, WrappedLinesStackByLineHeightOnTheirBaselines) {
    TestApp app;
    auto win = testing::open_element_window(app, {300, 100}, [&](Window&, App&) {
        return div().id("para").w(40).text_size(10).line_height(16).p(2).child("aaa bbb ccc");
    });
    std::vector<GlyphRun> runs = win.scene().text_in({"para"});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "aaa bbb");  // 35 px wide in the 36 px the padding leaves
    EXPECT_EQ(runs[1].text, "ccc");
    // ascent 8, descent 2, so 3 px of half-leading above the ascent
    EXPECT_EQ(runs[0].origin, (Point{2, 2 + 3 + 8}));
    EXPECT_EQ(runs[1].origin, (Point{2, 2 + 16 + 3 + 8}));
    // Two lines of 16 px plus 2 px of padding above and below.
    EXPECT_EQ(win.find("para").bounds().height(), 36);
}

TEST(TextPaint, AlignmentMovesEachLineWithinTheBox) {
    TestApp app;
    auto win = testing::open_element_window(app, {300, 100}, [&](Window&, App&) {
        return div()
            .w(100)
            .text_size(10)
            .child(div().id("centre").text_center().child("ab"))
            .child(div().id("right").text_right().child("ab"));
    });
    // "ab" is 10 px wide, so 90 px are free: half of that lies before centred text, all of it
    // before right-aligned text.
    EXPECT_EQ(win.scene().text_in({"centre"}).at(0).origin.x, 45);
    EXPECT_EQ(win.scene().text_in({"right"}).at(0).origin.x, 90);
}

}  // namespace
}  // namespace fw
