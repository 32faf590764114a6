// The canvas items painted into the scene: offset by the canvas origin,
// each kind as its primitive, images inside their clip, nothing outside the
// canvas, and empty point lists left out.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/editor/view/canvas/canvas_items.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::view::canvas {
namespace {

TEST(CanvasItems, EachItemIsPaintedOffsetByTheOriginInsideTheCanvas) {
    ui::testing::ViewHarness harness;
    const fw::Hsla red = fw::rgb(0xff0000);
    // Two by two pixels of four bytes each, hence the 16 bytes, all at full value.
    const fw::Image tile = fw::Image::from_pixels(2, 2, fw::PixelFormat::Bgra8Premultiplied,
                                                  std::vector<std::uint8_t>(16, 255));
    // The render closure and the paint closure inside it both capture this pointer, so the one
    // list stays alive for as long as either closure can still run.
    auto items = std::make_shared<std::vector<CanvasItem>>(std::vector<CanvasItem>{
        QuadItem{{{1, 2}, {10, 8}}, red, 3},
        OutlineItem{{{0, 0}, {20, 20}}, red, 0},
        ImageItem{tile, {{5, 5}, {40, 40}}, {{5, 5}, {10, 40}}},
        StrokeItem{{{0, 0}, {10, 10}, {20, 0}}, red.opacity(0.5f), 2},
        PolygonItem{{}, red},  // nothing
        PolygonItem{{{0, 0}, {10, 0}, {0, 10}}, red},
    });
    // The holder sits at (50, 30) and is 100 by 60 in a 300 by 200 window, so canvas origin,
    // canvas size and window size all differ and a mix-up between them shows in the numbers below.
    ui::testing::ViewWindow window = harness.open({300, 200}, [items](fw::Window&, fw::App&) {
        return fw::div().size_full().child(
            fw::div().id("holder").absolute().left(50).top(30).w(100).h(60).child(
                fw::canvas({}, [items](fw::Bounds b, fw::Window& w, fw::App&) {
                    paint_items(*items, b, w);
                }).size_full()));
    });
    // The scene read next holds what this draw painted, so the draw has to come first.
    window.draw();
    const auto scene = window.scene();
    const std::vector<fw::Quad> quads = scene.quads_in({"holder"});
    ASSERT_EQ(quads.size(), 2u);
    // The item's (1, 2) plus the canvas origin (50, 30) gives (51, 32); the size stays 10 by 8.
    EXPECT_EQ(quads[0].bounds, (fw::Bounds{{51, 32}, {10, 8}}));
    EXPECT_EQ(quads[0].radii, fw::Corners::all(3));
    EXPECT_EQ(quads[0].background, red);
    EXPECT_EQ(quads[1].background, std::nullopt);
    EXPECT_EQ(quads[1].border_widths, fw::Edges<float>::all(2));
    EXPECT_EQ(quads[1].border_color, red);

    const std::vector<fw::ImagePrimitive> images = scene.images_in({"holder"});
    ASSERT_EQ(images.size(), 1u);
    // The bounds keep the full 40 by 40 even though the clip is only 10 wide: clipping narrows the
    // mask and leaves the image's scale alone.
    EXPECT_EQ(images[0].bounds, (fw::Bounds{{55, 35}, {40, 40}}));
    // Seen only through its clip, itself inside the canvas.
    for (const fw::Primitive& primitive : scene.scene().primitives) {
        if (std::holds_alternative<fw::ImagePrimitive>(primitive.kind)) {
            EXPECT_EQ(scene.mask_of(primitive), (fw::Bounds{{55, 35}, {10, 40}}));
        }
    }

    // The stroke comes before the polygon in the list, so index 0 is the stroke and index 1 the
    // fill.
    const std::vector<fw::PathPrimitive> paths = scene.paths_in({"holder"});
    ASSERT_EQ(paths.size(), 2u);  // the empty polygon paints nothing
    EXPECT_EQ(paths[0].mode, fw::PathMode::Stroke);
    EXPECT_EQ(paths[0].stroke_width, 2);
    EXPECT_EQ(paths[0].color, red.opacity(0.5f));
    EXPECT_EQ(paths[0].path.points().front(), (fw::Point{50, 30}));
    EXPECT_EQ(paths[1].mode, fw::PathMode::FillEvenOdd);
    // The item lists three corners without repeating the first, so the closing verb has to come
    // from the painting.
    EXPECT_EQ(paths[1].path.verbs().back(), fw::Path::Verb::Close);
    // Images are left out here because their mask is the narrower clip checked above.
    for (const fw::Primitive& primitive : scene.scene().primitives) {
        if (std::holds_alternative<fw::PathPrimitive>(primitive.kind) ||
            std::holds_alternative<fw::Quad>(primitive.kind)) {
            const fw::Bounds mask = scene.mask_of(primitive);
            // A mask as wide as the 300 px window belongs to something drawn outside the canvas's
            // own mask and is passed over.
            if (mask.width() < 300) {
                EXPECT_EQ(mask, (fw::Bounds{{50, 30}, {100, 60}}));
            }
        }
    }
}

// Red starts at alpha 1 under an ancestor at 0.5. Applying the opacity once gives 0.5, twice would
// give 0.25 and not at all would leave 1, so the one expected value tells the three cases apart.
TEST(CanvasItems, PathsTakeATranslucentAncestorsOpacityOnce) {
    ui::testing::ViewHarness harness;
    const fw::Hsla red = fw::rgb(0xff0000);
    auto items = std::make_shared<std::vector<CanvasItem>>(std::vector<CanvasItem>{
        StrokeItem{{{0, 0}, {10, 10}}, red, 2},
        PolygonItem{{{0, 0}, {10, 0}, {0, 10}}, red},
    });
    ui::testing::ViewWindow window = harness.open({300, 200}, [items](fw::Window&, fw::App&) {
        return fw::div().size_full().child(fw::div().id("holder").opacity(0.5f).w(100).h(60).child(
            fw::canvas({}, [items](fw::Bounds b, fw::Window& w, fw::App&) {
                paint_items(*items, b, w);
            }).size_full()));
    });
    window.draw();
    const std::vector<fw::PathPrimitive> paths = window.scene().paths_in({"holder"});
    ASSERT_EQ(paths.size(), 2u);
    for (const fw::PathPrimitive& path : paths) {
        EXPECT_FLOAT_EQ(path.color.a, 0.5f) << "not half the colour's alpha";
    }
}

}  // namespace
}  // namespace sound_app::editor::view::canvas
