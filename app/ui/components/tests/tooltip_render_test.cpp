// The tooltip card and key caps drawn by the Qt back end offscreen, light
// and dark: PNGs under the build folder (renders/), checked at chosen
// pixels.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtGlobal>
#include <string>

#include "app/ui/components/assets/assets.hpp"
#include "app/ui/components/kbd/kbd.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/qt/gui_app.hpp"
#include "framework/qt/qt_svg_renderer.hpp"
#include "framework/qt/qt_text_system.hpp"
#include "framework/qt/scene_painter.hpp"
#include "framework/testing/element_window.hpp"

namespace ui::components::tooltip {
namespace {

using fw::testing::open_element_window;
using fw::testing::TestApp;

// Paints a drawn scene into an image of the viewport's size, one pixel to a unit, so a point in
// window coordinates is also the pixel to look at.
QImage render(const fw::Scene& scene) {
    QImage image(static_cast<int>(scene.viewport.width), static_cast<int>(scene.viewport.height),
                 QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size holds uninitialised memory; without this fill, pixels the scene
    // leaves alone would differ from run to run.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    fw::qt::paint_scene(scene, painter);
    return image;
}

// Compares the pixel under `p` with a palette colour, channel by channel. A difference of 8 in 255
// passes: for a channel of 0.5, which is 127.5, readings from 120 to 135 are accepted. Alpha is
// not compared.
void expect_colour(const QImage& image, fw::Point p, fw::Hsla want, const std::string& what) {
    const fw::Rgba w = want.to_rgba();
    const QColor got = image.pixelColor(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_NEAR(got.red(), w.r * 255, 8) << what;
    EXPECT_NEAR(got.green(), w.g * 255, 8) << what;
    EXPECT_NEAR(got.blue(), w.b * 255, 8) << what;
}

TEST(TooltipRender, CardInBothModes) {
    // Qt reads this variable when the GUI application is created, so it has to be set before
    // ensure_gui_app(). A platform chosen by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    fw::qt::ensure_gui_app();
    // These three are built when control first gets here, after the GUI application exists. Being
    // static, they outlive every TestApp, which is handed plain pointers to them below.
    static fw::qt::QtTextSystem texts;
    static fw::qt::QtSvgRenderer svg;
    static assets::Assets icons;
    // Makes missing parent folders too and succeeds when the folder is there already. The result
    // is not looked at here; a folder that can't be made shows up as a failed save further down.
    QDir().mkpath(UI_COMPONENTS_RENDERS);
    for (const auto mode : {settings::Appearance::Light, settings::Appearance::Dark}) {
        TestApp app;
        app.set_global(fw::WindowServices{&texts, &icons, &svg});
        ui::appearance::set_appearance(mode, app);
        // Taken after the mode is set, so it is the palette of this round. The window's view holds
        // it by reference, and so it has to stay valid for as long as the window draws.
        const ui::palette::Palette& palette = ui::palette::current(app);
        auto tip = Tip::build({.label = "Reverb",
                               .description = "Adds the sound of a room.",
                               .shortcut = "secondary-shift-r",
                               .also_called = "Echo chamber"},
                              app);
        // The padding of 20 leaves a border of plain background around the card, which the check
        // at (5, 5) relies on.
        auto window = open_element_window(app, {360, 200}, [tip, &palette](fw::Window&, fw::App&) {
            return fw::div()
                .size_full()
                .bg(palette.background)
                .p(20)
                .flex()
                .flex_col()
                .gap(12)
                .child(tip)
                .child(fw::div()
                           .id("caps")
                           .flex()
                           .gap(6)
                           .child(kbd::Kbd{"Ctrl+S", {}})
                           .child(kbd::Kbd{"Space", palette.accent}));
        });
        // The scene and the element bounds read below come from this draw.
        window.draw();
        const QImage image = render(window.frame().scene());
        const std::string name = palette.dark ? "dark" : "light";
        // Saved ahead of the pixel checks, so that a failing colour still leaves a picture to look
        // at. A failed save ends the test.
        ASSERT_TRUE(image.save(QString::fromStdString(std::string(UI_COMPONENTS_RENDERS) +
                                                      "/tooltip-" + name + ".png"),
                               "PNG"));
        const fw::Bounds card = window.find("tip").bounds();
        // Catches a card that has collapsed because its text was not measured.
        EXPECT_GT(card.size.width, 100) << name;
        // Between the card's top edge and its first row: the raised surface.
        expect_colour(image, {card.left() + card.size.width / 2, card.top() + 4},
                      palette.surface_raised, name + " card");
        // (5, 5) lies inside the root's padding of 20, clear of the card and the key caps.
        expect_colour(image, {5, 5}, palette.background, name + " window");
        // The label's glyphs are drawn in the text colour somewhere in it.
        const fw::Bounds label = window.find("tip-label").bounds();
        // Counts the pixels in the label's box that are close to the text colour. Exact glyph
        // positions depend on the font, so no single pixel can be named in advance.
        int ink = 0;
        for (int y = static_cast<int>(label.top()); y < static_cast<int>(label.bottom()); ++y) {
            for (int x = static_cast<int>(label.left()); x < static_cast<int>(label.right()); ++x) {
                const QColor c = image.pixelColor(x, y);
                const fw::Rgba t = palette.text.to_rgba();
                // Judged by the red channel alone: with a text red of 25, pixels with a red of up
                // to 64 count. The width of 40 lets in partly covered pixels at the edges of
                // glyphs.
                ink += std::abs(c.red() - static_cast<int>(t.r * 255)) < 40 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 10) << name;
    }
}

}  // namespace
}  // namespace ui::components::tooltip
