#include <QColor>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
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
    scene.masks.push_back({{{10, 10}, {20, 20}}, {{10, 10}, {20, 20}}, Corners::all(10), 0});
    scene.primitives.push_back({Quad::filled({{0, 0}, {40, 40}}, rgb(0x0000ff)), 0, 1});
    QImage image = qt::render_scene(scene);
    expect_near(image.pixelColor(20, 20), rgb(0x0000ff));
    EXPECT_EQ(image.pixelColor(5, 20).alpha(), 0);
    EXPECT_EQ(image.pixelColor(11, 11).alpha(), 0);  // cut by the round corner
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

}  // namespace
}  // namespace fw
