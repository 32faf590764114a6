// The brand logo through QtSvg at scale 1, 1.5 and 2: every device-pixel
// size is made once however often the window draws, and its pixels are
// close to QtSvg's own rasterising of the same SVG at that size.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

#include "app/ui/chrome/logo/brand_logo.hpp"
#include "app/ui/testing/renders/renders.hpp"

namespace ui::chrome::logo {
namespace {

// A rounded tile with a gradient and white bars, as the program's logo is.
constexpr std::string_view LOGO =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024">)svg"
    R"svg(<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">)svg"
    R"svg(<stop offset="0" stop-color="#4fd17f"/><stop offset="1" stop-color="#138d47"/>)svg"
    R"svg(</linearGradient></defs>)svg"
    R"svg(<rect width="1024" height="1024" rx="230" fill="url(#g)"/>)svg"
    R"svg(<g fill="#ffffff"><rect x="214" y="387" width="84" height="250" rx="42"/>)svg"
    R"svg(<rect x="470" y="192" width="84" height="640" rx="42"/>)svg"
    R"svg(<rect x="726" y="407" width="84" height="210" rx="42"/></g></svg>)svg";

// QtSvg's own picture of the logo at n px, premultiplied.
QImage reference(std::uint32_t n) {
    QSvgRenderer svg(QByteArray(LOGO.data(), static_cast<qsizetype>(LOGO.size())));
    QImage image(static_cast<int>(n), static_cast<int>(n), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    return image;
}

struct Difference {
    double mean = 0;
    int most = 0;
};

// Per channel, between our straight-alpha image and the reference.
Difference compare(const fw::Image& ours, const QImage& theirs) {
    Difference d;
    const std::vector<std::uint8_t>& p = ours.pixels();
    double total = 0;
    for (int y = 0; y < theirs.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(theirs.constScanLine(y));
        for (int x = 0; x < theirs.width(); ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * ours.width() + x) * 4;
            const int alpha = p[at + 3];
            const int mine[4] = {p[at] * alpha / 255, p[at + 1] * alpha / 255,
                                 p[at + 2] * alpha / 255, alpha};
            const int want[4] = {qBlue(row[x]), qGreen(row[x]), qRed(row[x]), qAlpha(row[x])};
            for (int c = 0; c < 4; ++c) {
                const int off = std::abs(mine[c] - want[c]);
                total += off;
                d.most = std::max(d.most, off);
            }
        }
    }
    d.mean = total / (4.0 * theirs.width() * theirs.height());
    return d;
}

TEST(BrandLogoRender, EachSizeOfEachScaleIsMadeOnceAndLooksLikeTheSvg) {
    ui::testing::ViewHarness harness;
    ui::testing::renders::Renders::use_qt_services(harness);
    install_source(harness.app(), std::string(LOGO));
    const float sizes[] = {16, 40, 56, 64};
    auto window = harness.open({400, 120}, [&](fw::Window&, fw::App&) {
        fw::Div row = fw::div().id("row").flex().items_center().gap(8).p(8);
        for (float size : sizes) {
            row = std::move(row).child(BrandLogo{.size = size});
        }
        return row;
    });
    std::uint32_t made = 0;
    for (float scale : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        window.set_scale_factor(scale);
        window.draw();
        made += 4;
        EXPECT_EQ(harness.app().global<LogoCache>().made, made);
        const auto images = window.scene().images_in({"row"});
        ASSERT_EQ(images.size(), 4u);
        for (std::size_t i = 0; i < images.size(); ++i) {
            const std::uint32_t n = device_size(sizes[i], scale);
            SCOPED_TRACE(n);
            ASSERT_EQ(images[i].image.width(), n);
            EXPECT_EQ(images[i].bounds.size, (fw::Size{sizes[i], sizes[i]}));
            const Difference d = compare(images[i].image, reference(n));
            // Sharpening (0.6 up to 20 px, 0.4 up to 32 px) moves the small
            // sizes away from a plain rasterising.
            EXPECT_LT(d.mean, n <= 20 ? 12.0 : n <= 32 ? 5.0 : 2.0);
            EXPECT_LT(d.most, n <= 20 ? 80 : n <= 32 ? 50 : 40);
        }
    }
    // Drawing again at a known scale makes nothing new.
    window.set_scale_factor(1);
    window.resize({420, 120});
    window.draw();
    EXPECT_EQ(harness.app().global<LogoCache>().made, made);
}

}  // namespace
}  // namespace ui::chrome::logo
