// Every own icon drawn by the Qt back end's SVG renderer (offscreen) at the
// sizes the views use gives a mask with ink in it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>

#include "app/ui/components/assets/assets.hpp"
#include "framework/qt/gui_app.hpp"
#include "framework/qt/qt_svg_renderer.hpp"

namespace ui::assets {
namespace {

TEST(OwnIcons, EachRendersToANonEmptyMaskAt16And24Pixels) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    fw::qt::ensure_gui_app();
    fw::qt::QtSvgRenderer renderer;
    const Assets source;
    for (const std::string_view path : Assets::own_icon_paths()) {
        const std::optional<std::string> svg = source.load(path);
        ASSERT_TRUE(svg.has_value()) << path;
        for (const std::uint32_t size : {16u, 24u}) {
            const std::optional<fw::Image> mask = renderer.render(*svg, size, size);
            ASSERT_TRUE(mask.has_value()) << path << " at " << size;
            EXPECT_EQ(mask->width(), size);
            const auto& pixels = mask->pixels();
            const auto inked = std::ranges::count_if(pixels, [](std::uint8_t v) { return v > 0; });
            EXPECT_GT(inked, 0) << path << " at " << size;
            // Strokes, not a filled square.
            EXPECT_LT(static_cast<std::size_t>(inked), pixels.size()) << path << " at " << size;
        }
    }
}

}  // namespace
}  // namespace ui::assets
