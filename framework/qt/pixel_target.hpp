#pragma once
// Fills, copies and stretches written straight into the pixels a painter
// draws on.
// Each QPainter call costs about half a microsecond before it touches a
// pixel (state, clip and transform checks); a frame of a busy view makes
// over a thousand of them for plain rectangles and images that only need
// copying. These give the very pixels Qt's own raster engine would.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace fw::qt {

// QRect's intersection and its tests, inline where both rectangles hold
// pixels: Qt's own are out of line, and the replay asks them of every
// primitive, some many times. Null, empty and inside-out ones go to Qt's,
// so the answers are always Qt's.
inline QRect intersection(const QRect& a, const QRect& b) {
    if (a.isEmpty() || b.isEmpty()) {
        return a & b;
    }
    const int left = std::max(a.left(), b.left());
    const int right = std::min(a.right(), b.right());
    const int top = std::max(a.top(), b.top());
    const int bottom = std::min(a.bottom(), b.bottom());
    return left > right || top > bottom ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Whether `inner` lies inside `outer` (QRect::contains).
inline bool encloses(const QRect& outer, const QRect& inner) {
    if (outer.isEmpty() || inner.isEmpty()) {
        return outer.contains(inner);
    }
    return inner.left() >= outer.left() && inner.right() <= outer.right() &&
           inner.top() >= outer.top() && inner.bottom() <= outer.bottom();
}

// Whether the rectangles share a pixel (QRect::intersects).
inline bool overlaps(const QRect& a, const QRect& b) {
    if (a.isEmpty() || b.isEmpty()) {
        return a.intersects(b);
    }
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

// How far the source columns of a group of eight target columns reach
// from the group's first: within eight (one load of eight), within sixteen
// (two), or further (each found on its own).
enum class GroupReach : std::uint8_t { Far, Sixteen, Eight };

// Where a stretch takes each target column from: the source column, and
// by groups of eight from the first, how far the group's columns reach and
// how far from its first each lies.
struct StretchColumns {
    std::vector<int> columns;
    std::vector<int> offsets;
    std::vector<GroupReach> reach;
};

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
    // Lays the pixels `from` of `source` (premultiplied, opaque, or
    // indexed with opaque colours) over the target with their top left at `at`, inside `clip`.
    void draw(QPoint at, const QImage& source, const QRect& from, const QRect& clip);
    // Lays all of `source` (premultiplied, opaque, or indexed with opaque
    // colours) scaled into `target` (device pixels) over the target inside
    // `clip`, each pixel taken whole from the source pixel it lands in:
    // QPainter's scaling without SmoothPixmapTransform, pixel for pixel.
    void stretch(const QRectF& target, const QImage& source, const QRect& clip);

    // Whether `stretch` and `draw` take the pixels of `source`.
    static bool stretches(const QImage& source) { return draws(source); }
    static bool draws(const QImage& source) {
        return source.format() == QImage::Format_RGB32 ||
               source.format() == QImage::Format_ARGB32_Premultiplied ||
               (source.format() == QImage::Format_Indexed8 && opaque_table(source));
    }

private:
    // Whether an indexed image's colours are all opaque, so that drawing
    // it is writing them.
    static bool opaque_table(const QImage& source);

    PixelTarget(uchar* bits, qsizetype stride, QRect bounds)
        : bits_(bits), stride_(stride), bounds_(bounds) {}
    QRgb* line(int y) const { return reinterpret_cast<QRgb*>(bits_ + y * stride_); }

    uchar* bits_;
    qsizetype stride_;
    QRect bounds_;
    StretchColumns columns_;
    std::vector<QRgb> gathered_;  // without AVX2, a row's before it is laid
};

}  // namespace fw::qt
