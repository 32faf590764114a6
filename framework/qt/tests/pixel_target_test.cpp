#include "framework/qt/pixel_target.hpp"

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/qt/gui_app.hpp"

namespace fw::qt {
namespace {

// Random indices into a table of `colours` random opaque colours.
QImage random_indexed(QSize size, int colours, std::mt19937& rng) {
    QImage image(size, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int k = 0; k < colours; ++k) {
        table.push_back(0xff000000u | (rng() & 0xffffffu));
    }
    image.setColorTable(table);
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            line[x] = static_cast<uchar>(rng() % static_cast<std::uint32_t>(colours));
        }
    }
    return image;
}

// Random premultiplied pixels, with runs of opaque and of empty ones as
// glyphs and box insides have, and every alpha between; for an indexed
// format, indices into `colours` opaque colours.
QImage random_source(QSize size, QImage::Format format, std::uint32_t seed, int colours = 0) {
    std::mt19937 rng(seed);
    if (format == QImage::Format_Indexed8) {
        return random_indexed(size, colours, rng);
    }
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const std::uint32_t kind = rng() % 4;
            const int a = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<int>(rng() % 256);
            const auto channel = [&] { return static_cast<int>(rng() % (a + 1)); };
            line[x] = format == QImage::Format_RGB32 ? 0xff000000u | (rng() & 0xffffffu)
                                                     : qRgba(channel(), channel(), channel(), a);
        }
    }
    return image;
}

QImage random_target(QImage::Format format, qreal scale) {
    QImage image = random_source({61, 47}, QImage::Format_ARGB32_Premultiplied, 7);
    image = image.convertToFormat(format);
    image.setDevicePixelRatio(scale);
    return image;
}

struct DrawCase {
    const char* name;
    QImage::Format source;
    QImage::Format target;
    QSize size;
    QPoint at;   // device pixels of the target
    QRect from;  // of the source
    QRect clip;  // device pixels of the target
    qreal scale;
    int colours = 0;  // of an indexed source
    friend void PrintTo(const DrawCase& c, std::ostream* out) { *out << c.name; }
};

class PixelTargetDraw : public ::testing::TestWithParam<DrawCase> {};

// Whatever the width (whole groups of eight, a few left over, fewer than
// eight), the source's and the target's formats, the clip and the target's
// edges: the very pixels QPainter gives.
TEST_P(PixelTargetDraw, GivesThePixelsThePainterGives) {
    ensure_gui_app();
    const DrawCase& c = GetParam();
    QImage source = random_source(c.size, c.source, 3, c.colours);
    source.setDevicePixelRatio(c.scale);
    QImage by_painter = random_target(c.target, c.scale);
    QImage by_pixels = by_painter.copy();
    {
        QPainter painter(&by_painter);
        painter.setClipRect(
            QRectF(QPointF(c.clip.topLeft()) / c.scale, QSizeF(c.clip.size()) / c.scale));
        painter.drawImage(QRectF(QPointF(c.at) / c.scale, QSizeF(c.from.size()) / c.scale), source,
                          QRectF(c.from));
    }
    {
        QPainter painter(&by_pixels);
        std::optional<PixelTarget> pixels = PixelTarget::of(painter);
        ASSERT_TRUE(pixels.has_value());
        pixels->draw(c.at, source, c.from, c.clip);
    }
    EXPECT_EQ(by_pixels, by_painter);
}

constexpr auto PM = QImage::Format_ARGB32_Premultiplied;
constexpr auto RGB = QImage::Format_RGB32;
constexpr auto IDX = QImage::Format_Indexed8;
INSTANTIATE_TEST_SUITE_P(
    Cases, PixelTargetDraw,
    ::testing::Values(
        DrawCase{"blended_in_groups_and_a_tail",
                 PM,
                 PM,
                 {45, 9},
                 {3, 5},
                 {0, 0, 45, 9},
                 {0, 0, 61, 47},
                 1},
        DrawCase{"fewer_than_eight", PM, PM, {3, 20}, {10, 2}, {0, 0, 3, 20}, {0, 0, 61, 47}, 1},
        DrawCase{"exactly_eight", PM, PM, {8, 4}, {0, 0}, {0, 0, 8, 4}, {0, 0, 61, 47}, 1},
        DrawCase{
            "over_an_opaque_target", PM, RGB, {33, 12}, {7, 30}, {0, 0, 33, 12}, {0, 0, 61, 47}, 1},
        DrawCase{"opaque_source", RGB, PM, {20, 20}, {40, 1}, {0, 0, 20, 20}, {0, 0, 61, 47}, 1},
        DrawCase{"cut_by_the_clip", PM, PM, {40, 30}, {2, 2}, {0, 0, 40, 30}, {11, 9, 13, 17}, 1},
        DrawCase{
            "part_of_the_source", PM, PM, {40, 30}, {20, 10}, {5, 7, 17, 11}, {0, 0, 61, 47}, 1},
        DrawCase{
            "past_the_target_edges", PM, PM, {30, 30}, {45, 35}, {0, 0, 30, 30}, {0, 0, 61, 47}, 1},
        DrawCase{"at_scale_two", PM, PM, {22, 14}, {6, 8}, {0, 0, 22, 14}, {0, 0, 61, 47}, 2},
        DrawCase{"indexed_by_few_colours",
                 IDX,
                 PM,
                 {29, 13},
                 {5, 3},
                 {2, 1, 25, 12},
                 {4, 4, 50, 40},
                 1,
                 3},
        DrawCase{"indexed_by_eight_colours",
                 IDX,
                 RGB,
                 {16, 9},
                 {1, 1},
                 {0, 0, 16, 9},
                 {0, 0, 61, 47},
                 2,
                 8},
        DrawCase{"indexed_by_many_colours",
                 IDX,
                 PM,
                 {21, 10},
                 {40, 40},
                 {0, 0, 21, 10},
                 {0, 0, 61, 47},
                 1,
                 200}),
    [](const auto& info) { return info.param.name; });

struct StretchCase {
    const char* name;
    QImage::Format source;
    QSize size;
    QRectF target;  // device pixels of the target
    QRect clip;     // device pixels of the target
    qreal scale;
    int colours = 0;  // of an indexed source
    friend void PrintTo(const StretchCase& c, std::ostream* out) { *out << c.name; }
};

class PixelTargetStretch : public ::testing::TestWithParam<StretchCase> {};

// Wider, narrower, at fractions of a pixel, cut by the clip or the
// target's edges, at either scale: the very pixels QPainter gives when it
// scales without smoothing, as the scene painter's replay has it. An
// indexed source gives what its colours as opaque pixels give (QPainter's
// own scaling of one goes by another path, which blends the edges).
TEST_P(PixelTargetStretch, GivesThePixelsThePainterGives) {
    ensure_gui_app();
    const StretchCase& c = GetParam();
    const QImage source = random_source(c.size, c.source, 5, c.colours);
    const QImage painted = c.source == IDX ? source.convertToFormat(QImage::Format_RGB32) : source;
    QImage by_painter = random_target(PM, c.scale);
    QImage by_pixels = by_painter.copy();
    {
        QPainter painter(&by_painter);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(
            QRectF(QPointF(c.clip.topLeft()) / c.scale, QSizeF(c.clip.size()) / c.scale));
        painter.drawImage(QRectF(c.target.topLeft() / c.scale, c.target.size() / c.scale), painted);
    }
    {
        QPainter painter(&by_pixels);
        std::optional<PixelTarget> pixels = PixelTarget::of(painter);
        ASSERT_TRUE(pixels.has_value());
        pixels->stretch(c.target, source, c.clip);
    }
    EXPECT_EQ(by_pixels, by_painter);
}

const QRect WHOLE(0, 0, 61, 47);
INSTANTIATE_TEST_SUITE_P(
    Cases, PixelTargetStretch,
    ::testing::Values(
        StretchCase{"a_little_wider", PM, {40, 20}, {2, 3, 40.4, 20}, WHOLE, 1},
        StretchCase{"a_little_narrower", PM, {40, 20}, {5, 1, 39.6, 20}, WHOLE, 1},
        StretchCase{"twice_as_wide", PM, {13, 9}, {1, 4, 26, 9}, WHOLE, 1},
        StretchCase{"a_third_as_wide", PM, {57, 11}, {0, 0, 19, 11}, WHOLE, 1},
        StretchCase{"taller_at_fractions", PM, {21, 10}, {3.37, 2.61, 30.5, 17.25}, WHOLE, 1},
        StretchCase{"opaque_source", RGB, {30, 12}, {4, 4, 33.3, 12}, WHOLE, 1},
        StretchCase{"cut_by_the_clip", PM, {40, 30}, {-6.5, 2, 52, 30}, {7, 5, 23, 19}, 1},
        StretchCase{"past_the_target_edges", PM, {30, 30}, {40.2, 30, 33, 29}, WHOLE, 1},
        StretchCase{"at_scale_two", PM, {36, 20}, {6, 8, 37.8, 20}, {2, 2, 56, 40}, 2},
        StretchCase{"indexed_a_little_wider", IDX, {40, 20}, {2, 3, 40.4, 20}, WHOLE, 1, 3},
        StretchCase{"indexed_a_little_narrower_at_scale_two",
                    IDX,
                    {45, 20},
                    {5, 6, 44.6, 20},
                    {2, 2, 56, 40},
                    2,
                    8},
        StretchCase{"indexed_a_third_as_wide", IDX, {57, 11}, {0, 0, 19, 11}, WHOLE, 1, 3},
        StretchCase{"indexed_by_many_colours", IDX, {30, 12}, {4, 4, 33.3, 12}, WHOLE, 1, 200},
        StretchCase{
            "indexed_cut_by_the_clip", IDX, {40, 30}, {-6.5, 2, 52, 30}, {7, 5, 23, 19}, 1, 5}),
    [](const auto& info) { return info.param.name; });

TEST(PixelTarget, FillsAsThePainterFillsAnOpaqueColour) {
    ensure_gui_app();
    for (const QImage::Format format : {PM, RGB}) {
        QImage by_painter = random_target(format, 1);
        QImage by_pixels = by_painter.copy();
        const QColor colour(0x31, 0x7a, 0xc4);
        const QRect clip(4, 3, 50, 40);
        const QRect areas[] = {{0, 0, 10, 10}, {9, 5, 1, 30}, {12, 12, 23, 3}, {50, 40, 30, 30}};
        {
            QPainter painter(&by_painter);
            painter.setClipRect(clip);
            for (const QRect& area : areas) {
                painter.fillRect(area, colour);
            }
        }
        {
            QPainter painter(&by_pixels);
            std::optional<PixelTarget> pixels = PixelTarget::of(painter);
            ASSERT_TRUE(pixels.has_value());
            for (const QRect& area : areas) {
                pixels->fill(area, colour.rgba(), clip);
            }
        }
        EXPECT_EQ(by_pixels, by_painter) << format;
    }
}

// Where a write straight into the pixels would not be what the painter
// draws, there is no target and the painter draws.
TEST(PixelTarget, NoneWhereThePainterDoesMoreThanCopy) {
    ensure_gui_app();
    QImage plain(8, 8, PM);
    QImage unpremultiplied(8, 8, QImage::Format_ARGB32);
    struct Case {
        const char* name;
        QImage* image;
        void (*set)(QPainter&);
        bool expected;
    };
    const Case cases[] = {
        {"plain", &plain, [](QPainter&) {}, true},
        {"unpremultiplied", &unpremultiplied, [](QPainter&) {}, false},
        {"moved", &plain, [](QPainter& p) { p.translate(1, 0); }, false},
        {"source_mode", &plain,
         [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Source); }, false},
        {"half_opacity", &plain, [](QPainter& p) { p.setOpacity(0.5); }, false},
    };
    for (const Case& c : cases) {
        QPainter painter(c.image);
        c.set(painter);
        EXPECT_EQ(PixelTarget::of(painter).has_value(), c.expected) << c.name;
    }
}

// An indexed image is a copy of its colours only when all are opaque.
TEST(PixelTarget, TakesIndexedImagesOfOpaqueColoursOnly) {
    QImage indexed(4, 4, IDX);
    indexed.setColorTable({0xff102030u, 0xff405060u});
    EXPECT_TRUE(PixelTarget::draws(indexed));
    indexed.setColorTable({0xff102030u, 0x80405060u});
    EXPECT_FALSE(PixelTarget::draws(indexed));
}

// Every pair of rectangles whose edges lie in a few pixels of each other,
// null, empty and inside out among them: the answers Qt's own give.
TEST(RectTests, AnswerAsQtsOwn) {
    std::vector<QRect> rects;
    for (int left = -1; left <= 2; ++left) {
        for (int right = -2; right <= 2; ++right) {
            for (int top = 0; top <= 2; ++top) {
                for (int bottom = -1; bottom <= 3; ++bottom) {
                    rects.emplace_back(QPoint(left, top), QPoint(right, bottom));
                }
            }
        }
    }
    auto corners = [](const QRect& r) {
        return std::to_string(r.left()) + "," + std::to_string(r.top()) + " to " +
               std::to_string(r.right()) + "," + std::to_string(r.bottom());
    };
    for (const QRect& a : rects) {
        for (const QRect& b : rects) {
            const std::string pair = corners(a) + " and " + corners(b);
            ASSERT_EQ(intersection(a, b), a & b) << pair;
            ASSERT_EQ(encloses(a, b), a.contains(b)) << pair;
            ASSERT_EQ(overlaps(a, b), a.intersects(b)) << pair;
        }
    }
}

}  // namespace
}  // namespace fw::qt
