#include <QColor>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "framework/qt/demo/demo_tree.hpp"
#include "framework/qt/gui_app.hpp"
#include "framework/qt/qt_svg_renderer.hpp"
#include "framework/qt/qt_text_system.hpp"
#include "framework/qt/scene_painter.hpp"
#include "framework/testing/element_window.hpp"
#include "framework/testing/test_assets.hpp"

namespace fw {
namespace {

Bounds bounds_of(const WindowFrame& window, const std::string& id) {
    for (const ElementRecord& record : window.records()) {
        if (record.id != nullptr && record.id->text() == id) {
            return record.bounds;
        }
    }
    ADD_FAILURE() << "no element " << id;
    return {};
}

QColor pixel(const QImage& image, Point p) {
    return image.pixelColor(static_cast<int>(p.x), static_cast<int>(p.y));
}

// Within a few steps per channel of the colour, opaque.
void expect_near(QColor got, Hsla want, int tolerance = 6) {
    Rgba w = want.to_rgba();
    EXPECT_NEAR(got.red(), w.r * 255, tolerance);
    EXPECT_NEAR(got.green(), w.g * 255, tolerance);
    EXPECT_NEAR(got.blue(), w.b * 255, tolerance);
    EXPECT_NEAR(got.alpha(), w.a * 255, tolerance);
}

int lightness(QColor c) {
    return (c.red() + c.green() + c.blue()) / 3;
}

class ScenePainter : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        qt::ensure_gui_app();
    }
    testing::TestApp app;
};

TEST_F(ScenePainter, DemoTreeRendersToAPngWithBoxesBordersShadowsAndText) {
    demo::use_qt_services(app);
    auto win = testing::open_element_window(app, demo::DEMO_SIZE, demo::demo_tree);
    win.draw();
    const WindowFrame* window = &win.frame();
    QImage image = qt::render_scene(window->scene());
    ASSERT_TRUE(image.save(FW_DEMO_PNG, "PNG"));
    ASSERT_EQ(image.size(), QSize(560, 360));

    expect_near(pixel(image, {4, 4}), hex("#F4F5F7"));
    Bounds round = bounds_of(*window, "round");
    expect_near(pixel(image, round.at(0.5f, 0.5f)), hex("#2563EB"));
    expect_near(pixel(image, round.at(0.05f, 0.05f)),
                hex("#FFFFFF"));  // outside the circle, on the card
    Bounds dashed = bounds_of(*window, "dashed");
    expect_near(pixel(image, dashed.at(0.5f, 0.5f)), hex("#FFFFFF"));
    expect_near(pixel(image, {dashed.left() + 1, dashed.top() + 20}), hex("#2563EB"), 40);
    // 40 % of the blue over white.
    expect_near(pixel(image, bounds_of(*window, "faded").at(0.5f, 0.5f)), rgb(0xA8C1F7));

    // The card's shadow darkens the page below it, and only outside the card.
    Bounds card = bounds_of(*window, "card");
    EXPECT_LT(lightness(pixel(image, {card.left() + card.width() / 2, card.bottom() + 5})),
              lightness(pixel(image, {4, 4})) - 4);
    expect_near(pixel(image, card.at(0.9f, 0.5f)), hex("#FFFFFF"));

    // Text: the title has dark ink, the button's label and icon are white on blue.
    Bounds title = bounds_of(*window, "title");
    int ink = 0;
    for (int y = static_cast<int>(title.top()); y < static_cast<int>(title.bottom()); ++y) {
        for (int x = static_cast<int>(title.left()); x < static_cast<int>(title.right()); ++x) {
            ink += lightness(image.pixelColor(x, y)) < 80 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 40);
    Bounds button = bounds_of(*window, "button");
    expect_near(pixel(image, button.at(0.08f, 0.5f)), hex("#2563EB"));
    int white_pixels = 0;
    for (int x = static_cast<int>(button.left()); x < static_cast<int>(button.right()); ++x) {
        white_pixels +=
            lightness(pixel(image, {static_cast<float>(x), button.top() + button.height() / 2})) >
            200;
    }
    EXPECT_GT(white_pixels, 4);

    // The canvas: the wave is filled green in the middle, on a dark ground.
    Bounds wave = bounds_of(*window, "wave");
    expect_near(pixel(image, wave.at(0.5f, 0.5f)), hex("#22A55A"));
    expect_near(pixel(image, wave.at(0.5f, 0.03f)), hex("#0F172A"));
}

// A logo in its own colours beside the same file as an icon in the text
// colour, drawn by QtSvg at the window's scale and replayed by QPainter.
TEST_F(ScenePainter, AnSvgDrawsInItsOwnColoursOrAsAnIcon) {
    static qt::QtTextSystem texts;
    static qt::QtSvgRenderer renderer;
    static testing::MemoryAssets assets;
    assets.add("logo.svg",
               "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 10'>"
               "<rect width='10' height='10' fill='#DC2626'/>"
               "<rect x='10' width='10' height='10' fill='#2563EB' fill-opacity='0.5'/></svg>");
    app.set_global(WindowServices{&texts, &assets, &renderer});
    auto win = testing::open_element_window(app, {200, 60}, [](Window&, App&) {
        return div()
            .flex()
            .gap(10)
            .bg(white())
            .text_color(hex("#16A34A"))
            .child(svg("logo.svg").own_colors().id("logo").w(40).h(20))
            .child(svg("logo.svg").id("icon").w(40).h(20));
    });
    win.draw();
    QImage image = qt::render_scene(win.frame().scene());
    Bounds logo = bounds_of(win.frame(), "logo");
    expect_near(pixel(image, logo.at(0.25f, 0.5f)), hex("#DC2626"));
    expect_near(pixel(image, logo.at(0.75f, 0.5f)), rgb(0x92B1F5));  // half over white
    Bounds icon = bounds_of(win.frame(), "icon");
    expect_near(pixel(image, icon.at(0.25f, 0.5f)), hex("#16A34A"));
}

TEST_F(ScenePainter, QuadBordersSitInsideTheBoundsAndCornersStayClear) {
    Scene scene;
    scene.clear({40, 40});
    Quad quad = Quad::filled({{0, 0}, {40, 40}}, rgb(0xffffff), Corners::all(12));
    quad.border_widths = Edges<float>::all(4);
    quad.border_color = rgb(0xff0000);
    scene.primitives.push_back({quad, 0, 0});
    QImage image = qt::render_scene(scene);
    expect_near(image.pixelColor(20, 1), rgb(0xff0000));
    expect_near(image.pixelColor(20, 20), rgb(0xffffff));
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
}

TEST_F(ScenePainter, ContentMasksClipWithRoundedCorners) {
    Scene scene;
    scene.clear({40, 40});
    scene.masks.push_back({{{10, 10}, {20, 20}}, {{10, 10}, {20, 20}}, Corners::all(10), 0, 0, {}});
    scene.primitives.push_back({Quad::filled({{0, 0}, {40, 40}}, rgb(0x0000ff)), 0, 1});
    QImage image = qt::render_scene(scene);
    expect_near(image.pixelColor(20, 20), rgb(0x0000ff));
    EXPECT_EQ(image.pixelColor(5, 20).alpha(), 0);
    EXPECT_EQ(image.pixelColor(11, 11).alpha(), 0);  // cut by the round corner
}

// Each primitive is cut by its own mask, whatever the one before needed: a
// clip left from a primitive that lies inside its mask must not leave the
// next one uncut, nor a rounded cut reach the next.
TEST_F(ScenePainter, EachPrimitiveIsCutByItsOwnMaskWhateverCameBefore) {
    Scene scene;
    scene.clear({80, 40});
    scene.masks.push_back({{{10, 10}, {20, 20}}, {{10, 10}, {20, 20}}, Corners::all(10), 0, 0, {}});
    scene.masks.push_back({{{50, 10}, {20, 20}}, {{50, 10}, {20, 20}}, {}, 0, 0, {}});
    const Hsla red = rgb(0xff0000);
    const Hsla green = rgb(0x00ff00);
    const Hsla blue = rgb(0x0000ff);
    // Inside their masks, then over them.
    scene.primitives.push_back({Quad::filled({{16, 16}, {8, 8}}, red), 0, 1});
    scene.primitives.push_back({Quad::filled({{0, 0}, {40, 40}}, blue), 0, 1});
    scene.primitives.push_back({Quad::filled({{56, 16}, {8, 8}}, red), 0, 2});
    scene.primitives.push_back({Quad::filled({{40, 0}, {40, 40}}, green), 0, 2});
    scene.primitives.push_back({Quad::filled({{0, 34}, {80, 6}}, red), 0, 0});
    scene.primitives.push_back({Quad::filled({{64, 0}, {16, 16}}, blue), 0, 2});
    const QImage image = qt::render_scene(scene);
    struct Case {
        Point at;
        std::optional<Hsla> shows;  // none: nothing painted there
    };
    const Case cases[] = {
        {{20, 20}, blue},  {{11, 11}, std::nullopt}, {{5, 20}, std::nullopt}, {{60, 20}, green},
        {{51, 11}, green}, {{45, 20}, std::nullopt}, {{20, 37}, red},         {{45, 37}, red},
        {{67, 13}, blue},  {{75, 5}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.at.x << "," << c.at.y);
        if (c.shows) {
            expect_near(pixel(image, c.at), *c.shows);
        } else {
            EXPECT_EQ(pixel(image, c.at).alpha(), 0);
        }
    }
}

TEST_F(ScenePainter, FontsResolveToInterAndJetBrainsMono) {
    const std::pair<const char*, const char*> cases[] = {
        {"Inter", "Inter"},
        {"Cascadia Mono", "JetBrains Mono"},
        {"JetBrains Mono", "JetBrains Mono"},
        {"No Such Family", "Inter"},
    };
    for (auto [asked, got] : cases) {
        EXPECT_EQ(qt::resolve_family(asked).toStdString(), got) << asked;
    }
    // What Qt draws with is the installed face, not a substitute.
    EXPECT_EQ(QFontInfo(qt::qt_font(Font{"Cascadia Mono", 400}, 13)).family().toStdString(),
              "JetBrains Mono");
}

// A small window's scene: a page, a card with a shadow and a rounded border,
// a label, a wave path and a playhead; `change` alters it.
Scene editor_scene(float playhead, Hsla card_colour, bool label_first) {
    Scene scene;
    scene.clear({200, 120});
    scene.primitives.push_back({Quad::filled({{0, 0}, {200, 120}}, hex("#F4F5F7")), 0, 0});
    Shadow shadow{{{20, 20}, {90, 60}}, Corners::all(8), {black().opacity(0.3f), {0, 4}, 10, 0}};
    Quad card = Quad::filled({{20, 20}, {90, 60}}, card_colour, Corners::all(8));
    card.border_widths = Edges<float>::all(1);
    card.border_color = hex("#D0D7DE");
    Quad label = Quad::filled({{60, 50}, {70, 20}}, hex("#2563EB"), Corners::all(4));
    if (label_first) {
        scene.primitives.push_back({label, 0, 0});
    }
    scene.primitives.push_back({shadow, 0, 0});
    scene.primitives.push_back({card, 0, 0});
    if (!label_first) {
        scene.primitives.push_back({label, 0, 0});
    }
    std::vector<Point> wave;
    for (int x = 0; x <= 60; ++x) {
        wave.push_back({130.0f + static_cast<float>(x), 60 - 20 * std::sin(x * 0.3f)});
    }
    wave.push_back({190, 100});
    wave.push_back({130, 100});
    scene.primitives.push_back({PathPrimitive{Path::polyline(wave), hex("#22A55A")}, 0, 0});
    scene.primitives.push_back({Quad::filled({{playhead, 0}, {2, 120}}, hex("#DC2626")), 0, 0});
    return scene;
}

TEST_F(ScenePainter, RepaintingOnlyTheDamageGivesTheImageOfAFullRepaint) {
    struct Case {
        const char* change;
        Scene before;
        Scene after;
    };
    const Hsla white_card = hex("#FFFFFF");
    const Case cases[] = {
        {"the playhead moves", editor_scene(40, white_card, false),
         editor_scene(44, white_card, false)},
        {"the card changes colour", editor_scene(40, white_card, false),
         editor_scene(40, hex("#FFF7E6"), false)},
        {"the label goes under the card", editor_scene(40, white_card, false),
         editor_scene(40, white_card, true)},
        {"nothing changes", editor_scene(40, white_card, false),
         editor_scene(40, white_card, false)},
    };
    for (const Case& c : cases) {
        for (qreal scale : {1.0, 2.0}) {
            auto canvas = [scale] {
                QImage image(static_cast<int>(200 * scale), static_cast<int>(120 * scale),
                             QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale);
                image.fill(Qt::transparent);
                return image;
            };
            qt::ScenePainter kept;
            QImage updated = canvas();
            {
                QPainter p(&updated);
                kept.paint(c.before, p, kept.damage(c.before, qt::Repaint::Damaged));
            }
            QRegion damage = kept.damage(c.after, qt::Repaint::Damaged);
            {
                QPainter p(&updated);
                kept.paint(c.after, p, damage);
            }
            qt::ScenePainter fresh;
            QImage full = canvas();
            {
                QPainter p(&full);
                fresh.paint(c.after, p, fresh.damage(c.after, qt::Repaint::Full));
            }
            EXPECT_EQ(updated, full) << c.change << " at scale " << scale;
            // Only a part was painted again.
            EXPECT_NE(damage, QRegion(0, 0, 200, 120)) << c.change;
            EXPECT_EQ(damage.isEmpty(), std::string_view(c.change) == "nothing changes");
        }
    }
}

// The scene painted in full over a target of `before`.
QImage paint_once(qt::ScenePainter& painter, const Scene& scene, qreal scale = 1, QRgb before = 0) {
    QImage image(static_cast<int>(scene.viewport.width * scale),
                 static_cast<int>(scene.viewport.height * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(before);
    QPainter p(&image);
    painter.paint(scene, p, painter.damage(scene, qt::Repaint::Full));
    return image;
}

TEST_F(ScenePainter, WhatLiesWhollyUnderAnOpaqueBoxIsNotPainted) {
    Scene scene;
    scene.clear({200, 100});
    const Hsla red = hex("#DC2626");
    const Hsla blue = hex("#2563EB");
    const Hsla green = hex("#16A34A");
    // Hidden: a box and a path under an opaque card.
    scene.primitives.push_back({Quad::filled({{20, 20}, {40, 40}}, red), 0, 0});
    std::vector<Point> zigzag;
    for (int x = 0; x <= 30; ++x) {
        zigzag.push_back({15.0f + static_cast<float>(x), x % 2 == 0 ? 20.0f : 40.0f});
    }
    scene.primitives.push_back(
        {PathPrimitive{Path::polyline(zigzag), red, PathMode::Stroke, 1}, 0, 0});
    // Shown: a box that reaches past the card's rounded corner, and one
    // under a card that is not opaque.
    scene.primitives.push_back({Quad::filled({{100, 0}, {10, 10}}, green), 0, 0});
    scene.primitives.push_back({Quad::filled({{150, 10}, {20, 20}}, green), 0, 0});
    scene.primitives.push_back({Quad::filled({{0, 0}, {110, 100}}, blue, Corners::all(10)), 0, 0});
    scene.primitives.push_back({Quad::filled({{140, 0}, {60, 100}}, blue.opacity(0.5f)), 0, 0});
    qt::ScenePainter painter;
    QImage image = paint_once(painter, scene);
    EXPECT_EQ(painter.stats().covered, 2u);
    EXPECT_EQ(painter.stats().drawn, 4u);
    expect_near(pixel(image, {30, 30}), blue);
    expect_near(pixel(image, {108, 1}), green);  // outside the rounded corner
    EXPECT_GT(pixel(image, {160, 20}).green(), pixel(image, {160, 60}).green());
}

// A path of the given shape, moved right by `shift`: a waveform that scrolls.
Scene wave_scene(float shift, int lanes = 8) {
    Scene scene;
    scene.clear({400, 40.0f * static_cast<float>(lanes)});
    for (int lane = 0; lane < lanes; ++lane) {
        std::vector<Point> wave;
        const float middle = 20 + 40 * static_cast<float>(lane);
        for (int x = 0; x <= 380; ++x) {
            wave.push_back({10 + static_cast<float>(x),
                            middle - 15 * std::sin((static_cast<float>(x) + shift) * 0.05f)});
        }
        scene.primitives.push_back(
            {PathPrimitive{Path::polyline(wave), hex("#22A55A"), PathMode::Stroke, 1}, 0, 0});
    }
    return scene;
}

TEST_F(ScenePainter, APathShownInOneFrameIsFilledOnceAndKeptPathsStayInTheirBudget) {
    constexpr std::size_t budget = 1u << 20;  // less than 16 lanes at scale 2
    qt::ScenePainter small(nullptr, budget);
    // Scrolling: every frame's paths are new, and none is kept.
    for (int frame = 0; frame < 30; ++frame) {
        paint_once(small, wave_scene(7.0f * static_cast<float>(frame)), 2);
    }
    EXPECT_EQ(small.stats().paths_direct, 30u * 8);
    EXPECT_EQ(small.stats().paths_cached, 0u);
    EXPECT_EQ(small.path_cache().bytes(), 0u);
    // Still paths are kept from their second frame on, within the budget.
    for (int frame = 0; frame < 10; ++frame) {
        paint_once(small, wave_scene(0, 16), 2);
        EXPECT_LE(small.path_cache().bytes(), budget);
    }
    EXPECT_GT(small.path_cache().size(), 0u);
    // With room for them all, each is filled once onto the target and once
    // into its image, then only the image is drawn.
    qt::ScenePainter roomy;
    for (int frame = 0; frame < 10; ++frame) {
        paint_once(roomy, wave_scene(0, 16), 2);
    }
    EXPECT_EQ(roomy.stats().paths_direct, 16u);
    EXPECT_EQ(roomy.stats().paths_cached, 16u);
    qt::ScenePainter fresh;
    EXPECT_EQ(paint_once(roomy, wave_scene(0, 16), 2), paint_once(fresh, wave_scene(0, 16), 2));
    // A line of a few points across a wide lane is kept too: stroking its
    // length is what costs.
    const std::vector<Point> points{{0, 40}, {400, 20}, {800, 30}, {1600, 10}};
    Scene lane;
    lane.clear({1600, 60});
    lane.primitives.push_back(
        {PathPrimitive{Path::polyline(points), hex("#2563EB"), PathMode::Stroke, 1.5f}, 0, 0});
    qt::ScenePainter line;
    for (int frame = 0; frame < 3; ++frame) {
        paint_once(line, lane);
    }
    EXPECT_EQ(line.stats().paths_cached, 1u);
    qt::ScenePainter fresh_line;
    EXPECT_EQ(paint_once(line, lane), paint_once(fresh_line, lane));
}

TEST_F(ScenePainter, TextKeptAsImagesLooksAsTextDrawnAnewAndMovesByWholePixels) {
    qt::QtTextSystem texts;
    auto scene_at = [&](float dx) {
        Scene scene;
        scene.clear({240, 60});
        scene.primitives.push_back({Quad::filled({{0, 0}, {240, 60}}, hex("#FFFFFF")), 0, 0});
        for (int line = 0; line < 2; ++line) {
            GlyphRun run;
            run.text = line == 0 ? "Track 12 — gain" : "00:01.250";
            run.font = Font{FontFamily("Inter"), static_cast<std::uint16_t>(line == 0 ? 600 : 400)};
            run.size = 13;
            run.color = hex("#1F2328");
            run.origin = {10.25f + dx, 20.5f + 24 * static_cast<float>(line)};
            TextStyle style;
            style.family = run.font.family;
            style.size = run.size;
            style.weight = run.font.weight;
            run.width = texts.line_width(run.text, style);
            scene.primitives.push_back({run, 0, 0});
        }
        return scene;
    };
    for (qreal scale : {1.0, 2.0}) {
        qt::ScenePainter kept(&texts);
        for (float dx : {0.0f, 0.0f, 0.0f, 7.0f}) {  // drawn, kept, blitted, moved
            QImage shown = paint_once(kept, scene_at(dx), scale);
            qt::ScenePainter fresh(&texts);
            EXPECT_EQ(shown, paint_once(fresh, scene_at(dx), scale))
                << "moved by " << dx << " at scale " << scale;
        }
        EXPECT_GT(kept.cached_bytes(), 0u);
    }
}

// Stripes of colour that change every pixel, premultiplied BGRA: what a
// waveform tile under a clip's label looks like to the painter.
Image stripes(std::uint32_t width, std::uint32_t height, std::uint8_t shade) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const auto x = static_cast<std::uint8_t>((i / 4) % width * 37);
        bytes[i] = x;
        bytes[i + 1] = shade;
        bytes[i + 2] = static_cast<std::uint8_t>(255 - x);
        bytes[i + 3] = 255;
    }
    return Image::from_pixels(width, height, PixelFormat::Bgra8Premultiplied, std::move(bytes));
}

// The largest difference of two images of one size in any channel of any
// pixel.
int largest_difference(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    int most = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            most = std::max({most, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                             std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
        }
    }
    return most;
}

// The stripes' bytes under another name for their format.
Image as_format(const Image& image, PixelFormat format) {
    return Image::from_pixels(image.width(), image.height(), format, image.pixels());
}

// Opaque pixels marked so are copied, not blended: they must look exactly
// as the same pixels given with their alpha, whether copied pixel for pixel
// or scaled, over a translucent box, clipped by a rounded mask or not.
TEST_F(ScenePainter, AnImageMarkedOpaqueLooksAsTheSamePixelsWithTheirAlpha) {
    const Image tile = stripes(64, 24, 90);
    struct Case {
        const char* what;
        Bounds place;
        qreal scale;
        Corners mask_radii;
        int most;  // steps per channel: Qt rounds the blends at edges apart
    };
    const Case cases[] = {
        {"pixel for pixel", {{10, 8}, {64, 24}}, 1, {}, 0},
        {"pixel for pixel at scale 2", {{10, 8}, {32, 12}}, 2, {}, 0},
        {"scaled", {{10.5f, 8.25f}, {80, 30}}, 1, {}, 1},
        {"in a rounded clip", {{10, 8}, {64, 24}}, 1, Corners::all(8), 1},
    };
    for (const Case& c : cases) {
        auto scene_with = [&](const Image& image) {
            Scene scene;
            scene.clear({100, 40});
            scene.primitives.push_back({Quad::filled({{0, 0}, {100, 40}}, hex("#F4F5F7")), 0, 0});
            scene.primitives.push_back(
                {Quad::filled({{4, 4}, {90, 32}}, hex("#2563EB").opacity(0.18f), Corners::all(8)),
                 0, 0});
            scene.masks.push_back({{{6, 6}, {70, 28}}, {{6, 6}, {70, 28}}, c.mask_radii, 0, 0, {}});
            const auto mask = static_cast<std::uint32_t>(scene.masks.size() - 1);
            scene.primitives.push_back({ImagePrimitive{c.place, {}, image}, 0, mask});
            return scene;
        };
        qt::ScenePainter with_alpha;
        qt::ScenePainter opaque;
        EXPECT_LE(largest_difference(
                      paint_once(with_alpha, scene_with(tile), c.scale),
                      paint_once(opaque, scene_with(as_format(tile, PixelFormat::Bgrx8)), c.scale)),
                  c.most)
            << c.what;
    }
}

// Stand-ins as the waveform view draws them: tiles of a few colours over an
// opaque canvas, stretched with the nearest filter to fractions of a pixel,
// side by side in clips of their own. As indices into their colours (the
// canvas then left unpainted under them) they give the very pixels of the
// same colours given as premultiplied pixels, and leave no pixel as it was.
TEST_F(ScenePainter, StretchedIndexedImagesLookAsTheirColoursAndCoverWhatTheyHide) {
    const std::vector<std::uint32_t> palette = {0xff202428u, 0xff22a55au, 0xff8090a0u};
    std::vector<std::uint8_t> indices(61 * 37);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<std::uint8_t>((i * 7 / 5 + i / 61) % 3);
    }
    std::vector<std::uint8_t> bytes;
    for (const std::uint8_t index : indices) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(palette[index] >> shift));
        }
    }
    const Image indexed = Image::from_indices(61, 37, palette, indices);
    const Image pixels = Image::from_pixels(61, 37, PixelFormat::Bgra8Premultiplied, bytes);
    auto scene_with = [](const Image& tile) {
        Scene scene;
        scene.clear({160, 80});
        scene.primitives.push_back({Quad::filled({{0, 0}, {160, 80}}, hex("#202428")), 0, 0});
        const float lefts[] = {3.3f, 40.7f, 79.1f, 117.6f};
        for (std::size_t k = 0; k + 1 < std::size(lefts); ++k) {
            const Bounds clip{{lefts[k], 5}, {lefts[k + 1] - lefts[k], 44.5f}};
            scene.masks.push_back({clip, clip, {}, 0, 0, {}});
            const auto mask = static_cast<std::uint32_t>(scene.masks.size() - 1);
            scene.primitives.push_back({ImagePrimitive{{{lefts[k] - 0.4f, 5.25f}, {38.45f, 44.5f}},
                                                       {},
                                                       tile,
                                                       1,
                                                       ImageFilter::Nearest},
                                        0, mask});
        }
        return scene;
    };
    const QRgb untouched = qRgb(255, 0, 255);
    for (const qreal scale : {1.0, 2.0}) {
        qt::ScenePainter by_indices;
        const QImage shown = paint_once(by_indices, scene_with(indexed), scale, untouched);
        qt::ScenePainter by_pixels;
        EXPECT_EQ(shown, paint_once(by_pixels, scene_with(pixels), scale, untouched)) << scale;
        EXPECT_EQ(by_indices.stats().partly_drawn, 1u) << "the canvas, at scale " << scale;
        for (int y = 0; y < shown.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            ASSERT_EQ(std::find(line, line + shown.width(), untouched), line + shown.width())
                << "row " << y << " at scale " << scale;
        }
    }
}

// A stretched image drawn with the nearest filter takes each pixel whole
// from the one it lands in: no colour between two neighbours, each half
// from its own column; the smooth filter blends them where they meet.
TEST_F(ScenePainter, NearestStretchesTakeWholeSourcePixels) {
    std::vector<std::uint8_t> bytes = {0, 0, 0, 255, 255, 255, 255, 255};  // black, white
    const Image two = Image::from_pixels(2, 1, PixelFormat::Bgra8Premultiplied, std::move(bytes));
    for (const float scale : {1.0f, 2.0f}) {
        for (const ImageFilter filter : {ImageFilter::Nearest, ImageFilter::Smooth}) {
            Scene scene;
            scene.clear({100, 10});
            scene.primitives.push_back(
                {ImagePrimitive{{{0, 0}, {100, 10}}, {}, two, 1, filter}, 0, 0});
            qt::ScenePainter painter;
            const QImage image = paint_once(painter, scene, scale);
            int between = 0;
            for (int x = 0; x < image.width(); ++x) {
                const int grey = qRed(image.pixel(x, image.height() / 2));
                between += grey != 0 && grey != 255 ? 1 : 0;
                if (filter == ImageFilter::Nearest) {
                    EXPECT_EQ(grey, x < image.width() / 2 ? 0 : 255) << x << " at " << scale;
                }
            }
            EXPECT_EQ(between > 0, filter == ImageFilter::Smooth) << scale;
        }
    }
}

// Boxes and images copied pixel for pixel are written straight into the
// pixels of an image of premultiplied colour; an image of colour that is
// not premultiplied gets them from the painter. Both must cut them where
// the painter's clip does: a mask at a fraction of a pixel, on the half
// pixel, or inside another.
TEST_F(ScenePainter, WrittenPixelsAreCutAsThePainterCutsThem) {
    for (const float scale : {1.0f, 2.0f}) {
        Scene scene;
        scene.clear({48, 36});
        scene.primitives.push_back({Quad::filled({{0, 0}, {48, 36}}, hex("#F4F5F7")), 0, 0});
        auto mask = [&](Bounds bounds, std::uint32_t parent) {
            scene.masks.push_back({bounds, bounds, {}, parent, 0, {}});
            return static_cast<std::uint32_t>(scene.masks.size() - 1);
        };
        const std::uint32_t fraction = mask({{3.3f, 2.5f}, {10.4f, 7.6f}}, 0);
        const std::uint32_t halves = mask({{20.5f, 4.5f}, {9.5f, 11.5f}}, 0);
        const std::uint32_t outer = mask({{4, 14}, {16, 16}}, 0);
        const std::uint32_t inner = mask({{6.25f, 16.75f}, {11, 9}}, outer);
        // Pixel for pixel at the scale.
        const auto columns = static_cast<std::uint32_t>(16 * scale);
        const auto rows = static_cast<std::uint32_t>(12 * scale);
        const Image tile = stripes(columns, rows, 90);
        const Image opaque_tile = as_format(tile, PixelFormat::Bgrx8);
        scene.primitives.push_back(
            {ImagePrimitive{{{1, 1}, {16, 12}}, {}, opaque_tile}, 0, fraction});
        scene.primitives.push_back({Quad::filled({{18, 2}, {14, 16}}, hex("#2563EB")), 0, halves});
        scene.primitives.push_back({ImagePrimitive{{{3, 15}, {16, 12}}, {}, tile}, 0, inner});
        scene.primitives.push_back({Quad::filled({{22, 17}, {20, 16}}, hex("#16A34A")), 0, inner});
        auto painted_on = [&](QImage::Format format) {
            QImage image(static_cast<int>(48 * scale), static_cast<int>(36 * scale), format);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            qt::paint_scene(scene, painter);
            painter.end();
            return image.convertToFormat(QImage::Format_ARGB32);
        };
        EXPECT_EQ(largest_difference(painted_on(QImage::Format_ARGB32_Premultiplied),
                                     painted_on(QImage::Format_ARGB32)),
                  0)
            << "at scale " << scale;
    }
}

GlyphRun label(qt::QtTextSystem& texts, std::string text, Point origin) {
    GlyphRun run;
    run.text = std::move(text);
    run.font = Font{FontFamily("Inter"), 600};
    run.size = 12;
    run.color = hex("#1F2328");
    run.origin = origin;
    TextStyle style;
    style.family = run.font.family;
    style.size = run.size;
    style.weight = run.font.weight;
    run.width = texts.line_width(run.text, style);
    return run;
}

// Lanes of clips as the timeline paints them: a canvas, rounded opaque
// bodies at sub-pixel places, each with an opaque waveform tile over its
// lower part in a square clip and a label over its top, a translucent tint
// across them and an opaque band over them all. The canvas is drawn
// only between the bodies, and a body only where its tile leaves it: no
// pixel is left as it was (the target starts magenta), each looks as with
// every primitive drawn whole, and kept labels over those parts look as
// labels drawn anew. The labels the band crosses are drawn anew: what
// lies under them there is painted only after them. Many columns cut the canvas
// in many parts.
TEST_F(ScenePainter, LargeBoxesUnderOpaqueOnesAreDrawnOnlyWhereTheyLeaveThem) {
    qt::QtTextSystem texts;
    auto scene_with = [&](PixelFormat tile_format, int columns) {
        Scene scene;
        const float width = std::ceil(30 + 130.5f * static_cast<float>(columns));
        scene.clear({width, 220});
        scene.primitives.push_back({Quad::filled({{0, 0}, {width, 220}}, hex("#F4F5F7")), 0, 0});
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < columns; ++column) {
                const float x = 20.25f + 130.5f * static_cast<float>(column);
                const float y = 14.5f + 100 * static_cast<float>(row);
                scene.primitives.push_back(
                    {Quad::filled({{x, y}, {110, 84}}, hex("#D6E0F5"), Corners::all(8)), 0, 0});
                scene.masks.push_back(
                    {{{x, y + 18}, {110, 62}}, {{x, y + 18}, {110, 62}}, {}, 0, 0, {}});
                const auto clip = static_cast<std::uint32_t>(scene.masks.size() - 1);
                scene.primitives.push_back(
                    {ImagePrimitive{{{std::floor(x), y + 18}, {256, 62}},
                                    {},
                                    as_format(stripes(256, 62, 120), tile_format)},
                     0, clip});
                scene.primitives.push_back({label(texts, "Clip", {x + 8, y + 14}), 0, 0});
            }
        }
        scene.primitives.push_back(
            {Quad::filled({{0, 60}, {width, 40}}, hex("#2563EB").opacity(0.2f)), 0, 0});
        // Through the first column's labels, wider than the cells the
        // painter marks.
        scene.primitives.push_back({Quad::filled({{34, 0}, {12, 220}}, hex("#E5484D")), 0, 0});
        return scene;
    };
    const QRgb untouched = qRgb(255, 0, 255);
    auto paint = [&](qt::ScenePainter& painter, const Scene& scene, qreal scale) {
        return paint_once(painter, scene, scale, untouched);
    };
    for (const int columns : {3, 9}) {
        for (qreal scale : {1.0, 2.0}) {
            const std::string at =
                std::to_string(columns) + " columns at scale " + std::to_string(scale);
            const auto bodies = static_cast<std::uint64_t>(2 * columns);
            const Scene scene = scene_with(PixelFormat::Bgrx8, columns);
            qt::ScenePainter painter(&texts);
            const QImage first = paint(painter, scene, scale);
            EXPECT_EQ(painter.stats().partly_drawn, 1u + bodies)
                << "the canvas and the bodies, " << at;
            bool any_untouched = false;
            for (int y = 0; y < first.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(first.constScanLine(y));
                any_untouched = any_untouched || std::find(line, line + first.width(), untouched) !=
                                                     line + first.width();
            }
            EXPECT_FALSE(any_untouched) << at;
            // The same tiles not marked opaque: the bodies the band misses
            // are drawn whole.
            qt::ScenePainter whole(&texts);
            EXPECT_EQ(first,
                      paint(whole, scene_with(PixelFormat::Bgra8Premultiplied, columns), scale))
                << at;
            EXPECT_EQ(whole.stats().partly_drawn, 3u)
                << "the canvas and the bodies under the band, " << at;
            for (int frame = 1; frame < 3; ++frame) {
                EXPECT_EQ(paint(painter, scene, scale), first) << "frame " << frame << ", " << at;
            }
            EXPECT_EQ(painter.stats().texts_copied, 2u * (bodies - 2))
                << "the labels the band misses, copied from their second frame on, " << at;
        }
    }
}

TEST_F(ScenePainter, TextKeptOverWhatLiesBelowItLooksAsTextDrawnAnew) {
    qt::QtTextSystem texts;
    const Image first = stripes(600, 120, 40);
    const Image second = stripes(600, 120, 200);
    // A lane, a translucent rounded clip body, its tile and label, in a
    // clip that stays while the content moves by `dy` over a bordered
    // column that stays too.
    auto scene_of = [&](float dy, const Image& tile, float label_dx) {
        Scene scene;
        scene.clear({320, 160});
        Quad column = Quad::filled({{0, 0}, {320, 160}}, hex("#F4F5F7"));
        column.border_widths = {1, 1, 1, 1};
        column.border_color = hex("#D0D7DE");
        scene.primitives.push_back({column, 0, 0});
        scene.masks.push_back({{{0, 20}, {320, 140}}, {{0, 20}, {320, 140}}, {}, 0, 0, {}});
        const auto clip = static_cast<std::uint32_t>(scene.masks.size() - 1);
        scene.primitives.push_back(
            {Quad::filled({{0, 30 + dy}, {320, 100}}, hex("#FFFFFF")), 0, clip});
        scene.primitives.push_back({Quad::filled({{20.5f, 40 + dy}, {260, 80}},
                                                 hex("#2563EB").opacity(0.18f), Corners::all(8)),
                                    0, clip});
        scene.primitives.push_back({ImagePrimitive{{{20, 60 + dy}, {240, 40}}, {}, tile}, 0, clip});
        scene.primitives.push_back(
            {label(texts, "Interview take 3  -3.0 dB", {28.25f + label_dx, 76.5f + dy}), 0, clip});
        scene.primitives.push_back({label(texts, "00:12.500", {200.0f, 52.5f + dy}), 0, clip});
        return scene;
    };
    // The label over a translucent box on the cleared window: its glyphs
    // land on pixels that are not opaque, and it is drawn anew each frame.
    auto bare_scene = [&] {
        Scene scene;
        scene.clear({320, 160});
        scene.primitives.push_back(
            {Quad::filled({{20, 40}, {260, 80}}, hex("#2563EB").opacity(0.18f)), 0, 0});
        scene.primitives.push_back({label(texts, "Interview take 3", {28.25f, 76.5f}), 0, 0});
        return scene;
    };
    // Each frame's runs copied from kept images: a run is kept from its
    // second frame on over the same pixels.
    struct Case {
        const char* change;
        std::vector<Scene> frames;
        std::vector<std::uint64_t> copied;
    };
    const Case cases[] = {
        {"all stays",
         {scene_of(0, first, 0), scene_of(0, first, 0), scene_of(0, first, 0)},
         {0, 2, 2}},
        {"all scrolls by whole pixels",
         {scene_of(0, first, 0), scene_of(0, first, 0), scene_of(7, first, 0),
          scene_of(14, first, 0), scene_of(21, first, 0)},
         {0, 2, 2, 2, 2}},
        {"the tile below changes",
         {scene_of(0, first, 0), scene_of(0, first, 0), scene_of(0, first, 0),
          scene_of(0, second, 0), scene_of(0, second, 0)},
         {0, 2, 2, 0, 2}},
        {"the label moves over the tile",
         {scene_of(0, first, 0), scene_of(0, first, 0), scene_of(0, first, 0),
          scene_of(0, first, 3), scene_of(0, first, 3)},
         {0, 2, 2, 1, 2}},
        {"the pixels below are not opaque", {bare_scene(), bare_scene(), bare_scene()}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (qreal scale : {1.0, 2.0}) {
            qt::ScenePainter kept(&texts);
            for (std::size_t i = 0; i < c.frames.size(); ++i) {
                const std::uint64_t copied = kept.stats().texts_copied;
                const QImage shown = paint_once(kept, c.frames[i], scale);
                qt::ScenePainter fresh(&texts);
                EXPECT_EQ(shown, paint_once(fresh, c.frames[i], scale))
                    << c.change << ", frame " << i << " at scale " << scale;
                EXPECT_EQ(kept.stats().texts_copied - copied, c.copied[i])
                    << c.change << ", frame " << i << " at scale " << scale;
            }
        }
    }
}

// A label near an opaque rounded box's corner but inside its curve lies on
// the box's colour alone: the canvas changing around the box does not make
// it drawn anew. One that reaches past the curve shows the canvas there, so
// it is drawn anew when the canvas changes. Each frame looks as drawn anew.
TEST_F(ScenePainter, TextInsideARoundedCornerKeepsItsImageWhenTheCanvasChanges) {
    qt::QtTextSystem texts;
    auto scene_over = [&](Hsla canvas) {
        Scene scene;
        scene.clear({260, 100});
        scene.primitives.push_back({Quad::filled({{0, 0}, {260, 100}}, canvas), 0, 0});
        const Bounds body{{20.5f, 20}, {200, 60}};
        scene.primitives.push_back({Quad::filled(body, hex("#D6E0F5"), Corners::all(8)), 0, 0});
        // Its place starts a few pixels into the corner's square.
        scene.primitives.push_back(
            {label(texts, "Clip", {body.left() + 8, body.top() + 16}), 0, 0});
        scene.primitives.push_back(
            {label(texts, "Take", {body.left() + 4, body.bottom() - 10}), 0, 0});
        return scene;
    };
    const Scene frames[] = {scene_over(hex("#F4F5F7")), scene_over(hex("#F4F5F7")),
                            scene_over(hex("#E6E8EB")), scene_over(hex("#E6E8EB"))};
    const std::uint64_t copied[] = {0, 2, 1, 2};
    for (qreal scale : {1.0, 2.0}) {
        qt::ScenePainter kept(&texts);
        for (std::size_t i = 0; i < std::size(frames); ++i) {
            const std::uint64_t before = kept.stats().texts_copied;
            const QImage shown = paint_once(kept, frames[i], scale);
            qt::ScenePainter fresh(&texts);
            EXPECT_EQ(shown, paint_once(fresh, frames[i], scale))
                << "frame " << i << " at scale " << scale;
            EXPECT_EQ(kept.stats().texts_copied - before, copied[i])
                << "frame " << i << " at scale " << scale;
        }
    }
}

TEST_F(ScenePainter, KeptTextStaysInItsBudgetWhateverTheLabels) {
    qt::QtTextSystem texts;
    qt::ScenePainter painter(&texts);
    const Image tile = stripes(400, 800, 90);
    // Each page's labels shown for three frames, then never again: a long
    // session scrolled through, or labels made to differ on purpose. The
    // pages that the last 60 frames showed hold more than the budget.
    std::size_t most = 0;
    for (int page = 0; page < 60; ++page) {
        Scene scene;
        scene.clear({400, 800});
        scene.primitives.push_back({ImagePrimitive{{{0, 0}, {400, 800}}, {}, tile}, 0, 0});
        for (int line = 0; line < 48; ++line) {
            const std::string text =
                "Clip " + std::to_string(page * 100 + line) + " of a long session";
            scene.primitives.push_back(
                {label(texts, text, {10, 14.0f + 16 * static_cast<float>(line)}), 0, 0});
        }
        for (int frame = 0; frame < 3; ++frame) {
            paint_once(painter, scene, 2);
            most = std::max(most, painter.text_cache().bytes());
        }
    }
    EXPECT_LE(most, painter.text_cache().budget());
    EXPECT_GT(most, painter.text_cache().budget() / 2);
}

}  // namespace
}  // namespace fw
