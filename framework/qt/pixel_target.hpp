#pragma once
// Fills and copies written straight into the pixels a painter draws on.
// Each QPainter call costs about half a microsecond before it touches a
// pixel (state, clip and transform checks); a frame of a busy view makes
// over a thousand of them for plain rectangles and images that only need
// copying. These give the very pixels Qt's own raster engine would.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <optional>

namespace fw::qt {

class PixelTarget {
public:
    // The pixels under `painter` when its device is an image of 32-bit
    // premultiplied or opaque colour that it draws on in its own device
    // pixels, with no system clip and composing source over at full
    // opacity; none otherwise (then only the painter draws).
    static std::optional<PixelTarget> of(QPainter& painter);

    // Fills the pixels of `area` inside `clip` (device pixels) with an
    // opaque colour.
    void fill(const QRect& area, QRgb opaque, const QRect& clip);
    // Lays the pixels `from` of `source` (premultiplied, or opaque) over
    // the target with their top left at `at`, inside `clip`.
    void draw(QPoint at, const QImage& source, const QRect& from, const QRect& clip);

    // Whether `draw` takes the pixels of `source`.
    static bool draws(const QImage& source) {
        return source.format() == QImage::Format_RGB32 ||
               source.format() == QImage::Format_ARGB32_Premultiplied;
    }

private:
    PixelTarget(uchar* bits, qsizetype stride, QRect bounds)
        : bits_(bits), stride_(stride), bounds_(bounds) {}
    QRgb* line(int y) const { return reinterpret_cast<QRgb*>(bits_ + y * stride_); }

    uchar* bits_;
    qsizetype stride_;
    QRect bounds_;
};

}  // namespace fw::qt
