#pragma once
// Fills and copies written straight into the pixels a painter draws on.
// Each QPainter call costs about half a microsecond before it touches a
// pixel (state, clip and transform checks); a frame of a busy view makes
// over a thousand of them for plain rectangles and images that only need
// copying. These give the very pixels Qt's own raster engine would.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <optional>
#include <utility>

namespace fw::qt {

// QRect's intersection and its tests, inline: Qt's own are out of line, and
// the replay asks them of every primitive, some many times. They answer as
// Qt's do for any rectangle, null, empty or turned inside out.
namespace detail {
// A rectangle's columns (or rows) from first to last, turned the right way
// round as Qt turns them.
inline std::pair<int, int> span(int from, int to) {
    return to < from - 1 ? std::pair{to + 1, from - 1} : std::pair{from, to};
}
}  // namespace detail

inline QRect intersection(const QRect& a, const QRect& b) {
    if (a.isNull() || b.isNull()) {
        return {};
    }
    const auto [l1, r1] = detail::span(a.left(), a.right());
    const auto [l2, r2] = detail::span(b.left(), b.right());
    if (l1 > r2 || l2 > r1) {
        return {};
    }
    const auto [t1, b1] = detail::span(a.top(), a.bottom());
    const auto [t2, b2] = detail::span(b.top(), b.bottom());
    if (t1 > b2 || t2 > b1) {
        return {};
    }
    return QRect(QPoint(std::max(l1, l2), std::max(t1, t2)),
                 QPoint(std::min(r1, r2), std::min(b1, b2)));
}

// Whether `inner` lies inside `outer` (QRect::contains).
inline bool encloses(const QRect& outer, const QRect& inner) {
    if (outer.isNull() || inner.isNull()) {
        return false;
    }
    const auto [l1, r1] = detail::span(outer.left(), outer.right());
    const auto [l2, r2] = detail::span(inner.left(), inner.right());
    const auto [t1, b1] = detail::span(outer.top(), outer.bottom());
    const auto [t2, b2] = detail::span(inner.top(), inner.bottom());
    return l2 >= l1 && r2 <= r1 && t2 >= t1 && b2 <= b1;
}

// Whether the rectangles share a pixel (QRect::intersects).
inline bool overlaps(const QRect& a, const QRect& b) {
    if (a.isNull() || b.isNull()) {
        return false;
    }
    const auto [l1, r1] = detail::span(a.left(), a.right());
    const auto [l2, r2] = detail::span(b.left(), b.right());
    const auto [t1, b1] = detail::span(a.top(), a.bottom());
    const auto [t2, b2] = detail::span(b.top(), b.bottom());
    return l1 <= r2 && l2 <= r1 && t1 <= b2 && t2 <= b1;
}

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
