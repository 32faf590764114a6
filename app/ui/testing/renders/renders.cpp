/*
 * Draws a test window's frame into an image through the Qt painter, saves it as a PNG and lets a
 * test probe its pixels. use_qt_services comes first, so that the harness's windows use Qt's text
 * and SVG services. A Renders then makes its module's folder, and shoot paints a freshly drawn
 * frame, writes it and hands back a Shot with the same pixels. Shot takes positions in logical
 * pixels and multiplies them by its scale to reach device pixels. texts_inside needs no image: it
 * reads the glyph runs of the scene.
 */
#include "app/ui/testing/renders/renders.hpp"

#include <QColor>
#include <QDir>
#include <QPainter>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <variant>

#include "framework/core/error.hpp"
#include "framework/qt/gui_app.hpp"
#include "framework/qt/qt_svg_renderer.hpp"
#include "framework/qt/qt_text_system.hpp"
#include "framework/qt/scene_painter.hpp"

namespace ui::testing::renders {
namespace {

QImage paint(const fw::Scene& scene, float scale) {
    // Rounded up so that a fractional edge keeps its pixels: a viewport 100.5 wide at scale 1
    // gives an image 101 wide.
    QImage image(static_cast<int>(std::ceil(scene.viewport.width * scale)),
                 static_cast<int>(std::ceil(scene.viewport.height * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // At the device's pixel ratio, as a window paints: a painter that
    // scales would draw the painter's kept images (rounded boxes) at scale 1
    // and stretch them.
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised memory; what the scene leaves unpainted has to read as
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    fw::qt::paint_scene(scene, painter);
    return image;
}

// What the Qt services hold: made once, kept for the process.
struct QtServices {
    fw::qt::QtTextSystem texts;
    fw::qt::QtSvgRenderer svg;
    assets::Assets assets;
};

}  // namespace

namespace {

std::string without_spaces(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if (c != ' ' && c != '\n') {
            kept.push_back(c);
        }
    }
    return kept;
}

}  // namespace

::testing::AssertionResult texts_inside(ViewWindow& window,
                                        std::initializer_list<fw::ElementId> path) {
    // Draws first, so that the element's bounds and the scene's runs come from the same frame.
    window.draw();
    const fw::testing::ElementRef element = window.find(path);
    const fw::Bounds box = element.bounds();
    const fw::testing::SceneQuery scene = window.scene();
    constexpr float SPARE = 0.5f;
    std::string painted;
    for (const fw::Primitive* primitive : scene.primitives_in(element.path())) {
        const auto* run = std::get_if<fw::GlyphRun>(&primitive->kind);
        if (run == nullptr) {
            continue;
        }
        // Within the element's box and within what clips it, so neither a
        // label running over its box nor a box running out of its panel
        // passes.
        const fw::Bounds clip = scene.mask_of(*primitive);
        // With a box from 10 to 50 and a clip from 0 to 40, a run may span 9.5 to 40.5; one that
        // starts at 12 and is 30 wide ends at 42 and fails. Only the horizontal extent is
        // compared.
        const float left = std::max(box.left(), clip.left()) - SPARE;
        const float right = std::min(box.right(), clip.right()) + SPARE;
        const float end = run->origin.x + run->width;
        if (run->origin.x < left || end > right) {
            return ::testing::AssertionFailure()
                   << "\"" << run->text << "\" spans " << run->origin.x << " to " << end
                   << " where it may span " << left << " to " << right;
        }
        painted += run->text;
    }
    // Without this, an element that paints no text and has none would pass as fitting.
    if (painted.empty()) {
        return ::testing::AssertionFailure() << "no text is painted there";
    }
    // Finds text that was shortened to fit, which passes the width check above. Spaces and line
    // breaks are left out of the comparison because a label wrapped after "Save" may be painted as
    // "Save" and "as", which join to "Saveas".
    if (without_spaces(painted) != without_spaces(element.text())) {
        return ::testing::AssertionFailure()
               << "\"" << element.text() << "\" is painted as \"" << painted << "\"";
    }
    return ::testing::AssertionSuccess();
}

std::string RenderVariant::name() const {
    // The cast drops a fraction, so names stay distinct only for whole scales such as 1 and 2.
    return std::string(theme_name(theme)) + "@" + std::to_string(static_cast<int>(scale));
}

fw::Rgba Shot::at(fw::Point p) const {
    // The product is cut to a whole pixel: (10.5, 4) at scale 2 reads pixel (21, 8). The point
    // must lie inside the image.
    const QColor c =
        image_.pixelColor(static_cast<int>(p.x * scale_), static_cast<int>(p.y * scale_));
    return {static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
            static_cast<float>(c.blueF()), static_cast<float>(c.alphaF())};
}

::testing::AssertionResult Shot::shows(fw::Point p, fw::Hsla want, fw::Hsla under,
                                       int tolerance) const {
    const fw::Rgba w = want.to_rgba();
    const fw::Rgba u = under.to_rgba();
    // Lays `want` over `under` by the alpha of `want`, taking `under` as opaque: black at alpha
    // 0.25 over white gives 0.75, which is 191 of 255. The pixel's own alpha is not compared.
    const float r = w.r * w.a + u.r * (1 - w.a);
    const float g = w.g * w.a + u.g * (1 - w.a);
    const float b = w.b * w.a + u.b * (1 - w.a);
    const fw::Rgba got = at(p);
    const auto off = [&](float a, float b) {
        // Both sides are rounded to 0..255 first, and the limit itself still passes: at tolerance
        // 10, 201 matches 191 and 202 does not.
        return std::abs(static_cast<int>(std::lround(a * 255)) -
                        static_cast<int>(std::lround(b * 255))) > tolerance;
    };
    if (off(got.r, r) || off(got.g, g) || off(got.b, b)) {
        return ::testing::AssertionFailure()
               << "at (" << p.x << ", " << p.y << ") rgb(" << std::lround(got.r * 255) << ", "
               << std::lround(got.g * 255) << ", " << std::lround(got.b * 255) << "), want rgb("
               << std::lround(r * 255) << ", " << std::lround(g * 255) << ", "
               << std::lround(b * 255) << ")";
    }
    return ::testing::AssertionSuccess();
}

int Shot::ink(const fw::Bounds& bounds, fw::Hsla ground) const {
    const fw::Rgba g = ground.to_rgba();
    int count = 0;
    for (int y = static_cast<int>(bounds.top() * scale_);
         y < static_cast<int>(bounds.bottom() * scale_); ++y) {
        for (int x = static_cast<int>(bounds.left() * scale_);
             x < static_cast<int>(bounds.right() * scale_); ++x) {
            const QColor c = image_.pixelColor(x, y);
            // Adds up the differences of the three channels. A grey 40 away from the ground in
            // each totals 120 and is not counted; 41 away totals 123 and is. Faint edges of
            // smoothed glyphs thus drop out. The count is in device pixels, so the same text gives
            // a larger one at scale 2.
            const int d = std::abs(c.red() - static_cast<int>(g.r * 255)) +
                          std::abs(c.green() - static_cast<int>(g.g * 255)) +
                          std::abs(c.blue() - static_cast<int>(g.b * 255));
            count += d > 120 ? 1 : 0;
        }
    }
    return count;
}

void Renders::use_qt_services(ViewHarness& harness) {
    // Qt picks its platform plugin when the application object is made, so this has to come before
    // ensure_gui_app. A value already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    fw::qt::ensure_gui_app();
    // Built on the first call, after the application exists. The app receives bare pointers into
    // it, which stay valid because it is static.
    static QtServices services;
    harness.app().set_global(fw::WindowServices{&services.texts, &services.assets, &services.svg});
}

Renders::Renders(std::string module) : folder_(std::string(VANTRO_RENDERS) + "/" + module) {
    if (!QDir().mkpath(QString::fromStdString(folder_))) {
        FW_FATAL("cannot make " + folder_);
    }
}

Shot Renders::shoot(ViewHarness& harness, ViewWindow& window, std::string_view view,
                    std::string_view state, const RenderVariant& variant) const {
    // Theme and scale must be set before the draw, as the scene painted is the one that draw
    // leaves. Both stay in force on the harness and the window afterwards.
    harness.set_theme(variant.theme);
    window.set_scale_factor(variant.scale);
    window.draw();
    QImage image = paint(window.frame().scene(), variant.scale);
    const std::string path = folder_ + "/" + std::string(view) + "-" + std::string(state) + "-" +
                             variant.name() + ".png";
    if (!image.save(QString::fromStdString(path), "PNG")) {
        FW_FATAL("cannot write " + path);
    }
    const QImage back(QString::fromStdString(path));
    // An unreadable file loads as a null image of size 0 by 0, so it fails here too. Only the size
    // is compared, not the pixels.
    if (back.size() != image.size()) {
        FW_FATAL(path + " does not read back as the PNG written");
    }
    return Shot(std::move(image), variant.scale);
}

}  // namespace ui::testing::renders
