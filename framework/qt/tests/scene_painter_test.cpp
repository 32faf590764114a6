#include <QColor>
#include <QImage>
#include <string>

#include <gtest/gtest.h>

#include "framework/qt/demo/demo_tree.hpp"
#include "framework/qt/gui_app.hpp"
#include "framework/qt/scene_painter.hpp"
#include "framework/testing/element_window.hpp"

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
    auto win = testing::open_element_window(app, demo::demo_size, demo::demo_tree);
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
    scene.masks.push_back({{{10, 10}, {20, 20}}, {{10, 10}, {20, 20}}, Corners::all(10), 0});
    scene.primitives.push_back({Quad::filled({{0, 0}, {40, 40}}, rgb(0x0000ff)), 0, 1});
    QImage image = qt::render_scene(scene);
    expect_near(image.pixelColor(20, 20), rgb(0x0000ff));
    EXPECT_EQ(image.pixelColor(5, 20).alpha(), 0);
    EXPECT_EQ(image.pixelColor(11, 11).alpha(), 0);  // cut by the round corner
}

}  // namespace
}  // namespace fw
