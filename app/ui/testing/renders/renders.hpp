#pragma once
// Offscreen renders of a view's states by the Qt back end, light and dark
// at scale 1 and 2, written as
// <build>/renders/<module>/<view>-<state>-<theme>@<scale>.png and kept for
// people to look at; a test checks a few pixels of each.

#include <QImage>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/ui/testing/view_harness.hpp"

namespace ui::testing::renders {

struct RenderVariant {
    Theme theme;
    float scale;
    // "light@1"
    std::string name() const;
};

inline constexpr std::array<RenderVariant, 4> RENDER_VARIANTS{{
    {Theme::Light, 1},
    {Theme::Light, 2},
    {Theme::Dark, 1},
    {Theme::Dark, 2},
}};

// One written render: the image at device pixels and the scale it has.
class Shot {
public:
    Shot(QImage image, float scale) : image_(std::move(image)), scale_(scale) {}

    const QImage& image() const { return image_; }
    float scale() const { return scale_; }
    // The colour at a point in logical pixels.
    fw::Rgba at(fw::Point p) const;
    // Whether the pixel at `p` is `want` (laid over `under` when not
    // opaque) within `tolerance` of 255 per channel.
    ::testing::AssertionResult shows(fw::Point p, fw::Hsla want, fw::Hsla under = fw::white(),
                                     int tolerance = 10) const;
    // Device pixels inside the bounds that differ clearly from `ground`:
    // the ink of text or an icon.
    int ink(const fw::Bounds& bounds, fw::Hsla ground) const;

private:
    QImage image_;
    float scale_;
};

// Whether every text painted inside the element at `path` lies within the
// element's box (with half a pixel to spare) and none is cut with "…": with
// the Qt services' real text widths, a label wider than its button, tab or
// row fails here, naming the text and both widths.
::testing::AssertionResult texts_inside(ViewWindow& window,
                                        std::initializer_list<fw::ElementId> path);

// Writes the renders of one module's views.
class Renders {
public:
    // Real text shaping and SVG rasterising by Qt, offscreen, for the
    // harness's windows; call before opening one.
    static void use_qt_services(ViewHarness& harness);

    explicit Renders(std::string module);

    // Sets the theme and the scale, draws the window, paints its last frame
    // and writes it; the file is read back to prove it is a PNG.
    Shot shoot(ViewHarness& harness, ViewWindow& window, std::string_view view,
               std::string_view state, const RenderVariant& variant) const;

    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

}  // namespace ui::testing::renders
