#include "framework/qt/scene_painter.hpp"

#include <QPainterPath>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "framework/qt/qt_text_system.hpp"

namespace fw::qt {
namespace {

QColor qt_color(Hsla color) {
    Rgba c = color.to_rgba();
    auto unit = [](float v) { return std::clamp(static_cast<double>(v), 0.0, 1.0); };
    return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a));
}

QRectF qt_rect(const Bounds& b) {
    return {b.left(), b.top(), b.width(), b.height()};
}

QPainterPath rounded_rect(const Bounds& b, const Corners& radii) {
    QPainterPath path;
    Corners r = radii.clamped_to(b.size);
    if (!r.any()) {
        path.addRect(qt_rect(b));
        return path;
    }
    const double x = b.left();
    const double y = b.top();
    const double w = b.width();
    const double h = b.height();
    path.moveTo(x + r.top_left, y);
    path.lineTo(x + w - r.top_right, y);
    path.arcTo(x + w - 2 * r.top_right, y, 2 * r.top_right, 2 * r.top_right, 90, -90);
    path.lineTo(x + w, y + h - r.bottom_right);
    path.arcTo(x + w - 2 * r.bottom_right, y + h - 2 * r.bottom_right, 2 * r.bottom_right,
               2 * r.bottom_right, 0, -90);
    path.lineTo(x + r.bottom_left, y + h);
    path.arcTo(x, y + h - 2 * r.bottom_left, 2 * r.bottom_left, 2 * r.bottom_left, -90, -90);
    path.lineTo(x, y + r.top_left);
    path.arcTo(x, y, 2 * r.top_left, 2 * r.top_left, 180, -90);
    path.closeSubpath();
    return path;
}

QPainterPath qt_path(const Path& path) {
    QPainterPath out;
    const std::vector<Point>& points = path.points();
    std::size_t at = 0;
    for (Path::Verb verb : path.verbs()) {
        switch (verb) {
            case Path::Verb::MoveTo:
                out.moveTo(points[at].x, points[at].y);
                ++at;
                break;
            case Path::Verb::LineTo:
                out.lineTo(points[at].x, points[at].y);
                ++at;
                break;
            case Path::Verb::CubicTo:
                out.cubicTo(points[at].x, points[at].y, points[at + 1].x, points[at + 1].y,
                            points[at + 2].x, points[at + 2].y);
                at += 3;
                break;
            case Path::Verb::Close:
                out.closeSubpath();
                break;
        }
    }
    return out;
}

// An alpha mask filled with one colour.
QImage tinted(const QImage& alpha, QColor color) {
    QImage out(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(color);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, alpha);
    return out;
}

// One pass of a running box average over rows (or columns) of coverage.
void box_blur(std::vector<float>& v, int width, int height, int radius, bool horizontal) {
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    std::vector<float> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto index = [&](int i) {
            return static_cast<std::size_t>(horizontal ? l * width + i : i * width + l);
        };
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += (i >= 0 && i < length) ? v[index(i)] : 0;
        }
        for (int i = 0; i < length; ++i) {
            line[static_cast<std::size_t>(i)] = sum / static_cast<float>(2 * radius + 1);
            int out = i - radius;
            int in = i + radius + 1;
            sum += (in < length ? v[index(in)] : 0) - (out >= 0 ? v[index(out)] : 0);
        }
        for (int i = 0; i < length; ++i) {
            v[index(i)] = line[static_cast<std::size_t>(i)];
        }
    }
}

// A blurred copy of the shape's coverage; three box passes come close to a
// Gaussian whose sigma is half the blur radius.
QImage blurred_shape(const QPainterPath& shape, QRectF area, float blur) {
    const int width = static_cast<int>(std::ceil(area.width()));
    const int height = static_cast<int>(std::ceil(area.height()));
    QImage alpha(width, height, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-area.topLeft());
        p.fillPath(shape, Qt::white);
    }
    const float sigma = blur / 2;
    const int radius =
        std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    std::vector<float> v(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            v[static_cast<std::size_t>(y * width + x)] = alpha.constScanLine(y)[x];
        }
    }
    for (int pass = 0; pass < 3; ++pass) {
        box_blur(v, width, height, radius, true);
        box_blur(v, width, height, radius, false);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            alpha.scanLine(y)[x] = static_cast<uchar>(
                std::clamp(v[static_cast<std::size_t>(y * width + x)], 0.0f, 255.0f));
        }
    }
    return alpha;
}

// A fingerprint of plain values, eight bytes at a time: a multiply and a
// rotation per word, so that hashing a waveform of thousands of points costs
// microseconds.
class Hasher {
public:
    template <class T>
        requires std::is_trivially_copyable_v<T>
    Hasher& add(const T& value) {
        return add_bytes(&value, sizeof(T));
    }
    Hasher& add(const std::string& text) {
        add_bytes(text.data(), text.size());
        return add(text.size());
    }
    template <class T>
    Hasher& add_all(const std::vector<T>& values) {
        add_bytes(values.data(), values.size() * sizeof(T));
        return add(values.size());
    }
    std::uint64_t value() const { return h_ ^ (h_ >> 29); }

private:
    Hasher& add_bytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t at = 0;
        if (size >= 64) {
            // Four independent lanes, so long inputs (paths) keep the
            // multiplier busy.
            std::uint64_t lanes[4] = {h_, h_ + 1, h_ + 2, h_ + 3};
            for (; at + 32 <= size; at += 32) {
                for (int lane = 0; lane < 4; ++lane) {
                    std::uint64_t word;
                    std::memcpy(&word, bytes + at + 8 * lane, 8);
                    lanes[lane] = std::rotl((lanes[lane] ^ word) * 0x9e3779b97f4a7c15ULL, 27);
                }
            }
            for (std::uint64_t lane : lanes) {
                mix(lane);
            }
        }
        for (; at + 8 <= size; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            mix(word);
        }
        if (at < size) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + at, size - at);
            mix(word ^ (std::uint64_t{size - at} << 56));
        }
        return *this;
    }
    void mix(std::uint64_t word) {
        h_ = std::rotl((h_ ^ word) * 0x9e3779b97f4a7c15ULL, 27) * 0xbf58476d1ce4e5b9ULL;
    }

    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

void hash_into(Hasher& h, const Quad& q) {
    h.add(q.bounds).add(q.radii).add(q.background.has_value()).add(q.border_widths);
    h.add(q.background.value_or(Hsla{})).add(q.border_color).add(q.border_style);
}
void hash_into(Hasher& h, const Shadow& s) {
    h.add(s.box).add(s.radii).add(s.shadow);
}
void hash_into(Hasher& h, const PathPrimitive& p) {
    h.add_all(p.path.verbs()).add_all(p.path.points()).add(p.color).add(p.mode).add(p.stroke_width);
}
void hash_into(Hasher& h, const ImagePrimitive& p) {
    h.add(p.bounds).add(p.radii).add(p.image.serial()).add(p.opacity);
}
void hash_into(Hasher& h, const MaskPrimitive& p) {
    h.add(p.bounds).add(p.mask.serial()).add(p.color);
}
void hash_into(Hasher& h, const GlyphRun& r) {
    h.add(r.origin).add(r.text).add(r.font.family.hash()).add(r.font.weight).add(r.size);
    h.add(r.color);
}

std::uint64_t content_key(const Primitive& p, const Scene& scene) {
    Hasher h;
    h.add(p.kind.index());
    std::visit([&h](const auto& kind) { hash_into(h, kind); }, p.kind);
    // The clip belongs to what shows.
    for (std::uint32_t m = p.mask; m != 0; m = scene.masks[m].parent) {
        h.add(scene.masks[m].own).add(scene.masks[m].radii);
    }
    return h.value();
}

Bounds path_bounds(const Path& path, float grow) {
    const std::vector<Point>& points = path.points();
    if (points.empty()) {
        return {};
    }
    float l = points[0].x, t = points[0].y, r = l, b = t;
    for (Point p : points) {
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        r = std::max(r, p.x);
        b = std::max(b, p.y);
    }
    return Bounds{{l, t}, {r - l, b - t}}.dilated(grow);
}

float blur_margin(float blur) {
    return std::ceil(blur * 1.5f) + 1;
}

// Where a primitive may put paint, before its clip.
Bounds reach(const Primitive& primitive) {
    struct Reach {
        Bounds operator()(const Quad& q) const { return q.bounds; }
        Bounds operator()(const Shadow& s) const {
            return s.box.dilated(s.shadow.spread)
                .translated(s.shadow.offset)
                .dilated(blur_margin(s.shadow.blur));
        }
        Bounds operator()(const PathPrimitive& p) const {
            return path_bounds(p.path, p.stroke_width / 2 + 1);
        }
        Bounds operator()(const ImagePrimitive& p) const { return p.bounds; }
        Bounds operator()(const MaskPrimitive& p) const { return p.bounds; }
        Bounds operator()(const GlyphRun& r) const {
            return {{r.origin.x - 2, r.origin.y - r.size * 1.25f}, {r.width + 4, r.size * 1.75f}};
        }
    };
    return std::visit(Reach{}, primitive.kind);
}

// The whole pixels a primitive may touch inside its clip; empty when none.
QRect area_of(const Primitive& primitive, const Scene& scene) {
    Bounds shown = reach(primitive).intersect(scene.masks[primitive.mask].bounds);
    if (shown.empty()) {
        return {};
    }
    const int l = static_cast<int>(std::floor(shown.left())) - 1;
    const int t = static_cast<int>(std::floor(shown.top())) - 1;
    const int r = static_cast<int>(std::ceil(shown.right())) + 1;
    const int b = static_cast<int>(std::ceil(shown.bottom())) + 1;
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

}  // namespace

// One frame's replay inside a region.
class Replay {
public:
    Replay(ScenePainter* owner, const Scene& scene, QPainter& painter, QRect pass,
           const std::vector<ScenePainter::Footprint>* known)
        : owner_(owner),
          known_(known),
          scene_(scene),
          painter_(painter),
          region_bounds_(pass),
          scale_(painter.device() != nullptr ? painter.device()->devicePixelRatio() : 1.0) {}

    void run() {
        painter_.save();
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::TextAntialiasing);
        painter_.setRenderHint(QPainter::SmoothPixmapTransform);
        painter_.setClipRect(region_bounds_);
        painter_.setCompositionMode(QPainter::CompositionMode_Source);
        painter_.fillRect(region_bounds_, Qt::transparent);
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_.setPen(Qt::NoPen);
        const std::vector<ScenePainter::Footprint>* known = known_;
        for (std::size_t i = 0; i < scene_.primitives.size(); ++i) {
            const Primitive& primitive = scene_.primitives[i];
            QRect area = known != nullptr ? (*known)[i].area : area_of(primitive, scene_);
            if (area.isEmpty() || !region_bounds_.intersects(area)) {
                continue;  // wholly clipped: nothing of it would show
            }
            use_mask(primitive.mask);
            std::visit([this](const auto& p) { draw(p); }, primitive.kind);
        }
        painter_.restore();
    }

private:
    // Whether the rectangle stays clear of the rounded corners of the mask.
    static bool inside_corners(const ContentMask& mask, const QRectF& rect) {
        const Corners& r = mask.radii;
        const float most = std::max({r.top_left, r.top_right, r.bottom_right, r.bottom_left});
        const QRectF own = qt_rect(mask.own);
        return own.adjusted(most, 0, -most, 0).contains(rect) ||
               own.adjusted(0, most, 0, -most).contains(rect);
    }

    void use_mask(std::uint32_t mask) {
        if (mask == mask_) {
            return;
        }
        mask_ = mask;
        // One rectangle where it can be: the pass's, cut to the mask's.
        const QRectF pass(region_bounds_);
        const QRectF cut = mask == 0 ? pass : pass.intersected(qt_rect(scene_.masks[mask].bounds));
        painter_.setClipRect(cut);
        for (std::uint32_t m = mask; m != 0; m = scene_.masks[m].parent) {
            const ContentMask& own = scene_.masks[m];
            // Rounded corners matter only where the pass reaches into them.
            if (own.radii.any() && !inside_corners(own, cut)) {
                painter_.setClipPath(rounded_rect(own.own, own.radii), Qt::IntersectClip);
            }
        }
    }

    void draw(const Quad& quad) {
        const Bounds& b = quad.bounds;
        const bool cacheable = quad.radii.any() && quad.border_style == BorderStyle::Solid &&
                               b.width() * b.height() <= 512 * 512;
        if (!cacheable) {
            paint_quad(painter_, quad);
            return;
        }
        // Rounded boxes come as images drawn once per look, size and
        // sub-pixel place: filling and stroking their curves each frame is
        // what costs.
        const double x = b.left() * scale_;
        const double y = b.top() * scale_;
        const QPointF fraction(x - std::floor(x), y - std::floor(y));
        Hasher h;
        h.add(b.size).add(quad.radii).add(quad.background.has_value());
        h.add(quad.background.value_or(Hsla{})).add(quad.border_widths).add(quad.border_color);
        h.add(fraction.x()).add(fraction.y()).add(scale_);
        ScenePainter::Cached& cached = owner_->quads_[h.value()];
        if (cached.image.isNull()) {
            cached.image =
                QImage(static_cast<int>(std::ceil(b.width() * scale_ + fraction.x())) + 1,
                       static_cast<int>(std::ceil(b.height() * scale_ + fraction.y())) + 1,
                       QImage::Format_ARGB32_Premultiplied);
            cached.image.fill(Qt::transparent);
            QPainter painter(&cached.image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.translate(fraction);
            painter.scale(scale_, scale_);
            Quad at_origin = quad;
            at_origin.bounds.origin = {};
            paint_quad(painter, at_origin);
            cached.image.setDevicePixelRatio(scale_);
        }
        cached.used = owner_->frame_;
        painter_.drawImage(QPointF(std::floor(x) / scale_, std::floor(y) / scale_), cached.image);
    }

    static void paint_quad(QPainter& painter, const Quad& quad) {
        const bool square = !quad.radii.any();
        if (quad.background) {
            if (square) {
                painter.fillRect(qt_rect(quad.bounds), qt_color(*quad.background));
            } else {
                painter.fillPath(rounded_rect(quad.bounds, quad.radii), qt_color(*quad.background));
            }
        }
        const Edges<float>& w = quad.border_widths;
        if (std::max({w.top, w.right, w.bottom, w.left}) <= 0) {
            return;
        }
        const bool uniform = w.top == w.right && w.top == w.bottom && w.top == w.left;
        const QColor color = qt_color(quad.border_color);
        if (quad.border_style == BorderStyle::Dashed && uniform) {
            QPen pen(color, w.top, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
            painter.strokePath(rounded_rect(quad.bounds.dilated(-w.top / 2),
                                            quad.radii.clamped_to(quad.bounds.size)),
                               pen);
            return;
        }
        if (square) {
            const Bounds& b = quad.bounds;
            painter.fillRect(QRectF(b.left(), b.top(), b.width(), w.top), color);
            painter.fillRect(QRectF(b.left(), b.bottom() - w.bottom, b.width(), w.bottom), color);
            painter.fillRect(
                QRectF(b.left(), b.top() + w.top, w.left, b.height() - w.top - w.bottom), color);
            painter.fillRect(QRectF(b.right() - w.right, b.top() + w.top, w.right,
                                    b.height() - w.top - w.bottom),
                             color);
            return;
        }
        if (uniform) {
            // A stroke along the middle of the border: no path subtraction.
            Corners r = quad.radii.clamped_to(quad.bounds.size);
            Corners middle{std::max(r.top_left - w.top / 2, 0.0f),
                           std::max(r.top_right - w.top / 2, 0.0f),
                           std::max(r.bottom_right - w.top / 2, 0.0f),
                           std::max(r.bottom_left - w.top / 2, 0.0f)};
            painter.strokePath(rounded_rect(quad.bounds.dilated(-w.top / 2), middle),
                               QPen(color, w.top, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            return;
        }
        Bounds inner{{quad.bounds.left() + w.left, quad.bounds.top() + w.top},
                     {std::max(quad.bounds.width() - w.left - w.right, 0.0f),
                      std::max(quad.bounds.height() - w.top - w.bottom, 0.0f)}};
        const Corners& r = quad.radii;
        Corners inner_radii{std::max(r.top_left - std::max(w.left, w.top), 0.0f),
                            std::max(r.top_right - std::max(w.right, w.top), 0.0f),
                            std::max(r.bottom_right - std::max(w.right, w.bottom), 0.0f),
                            std::max(r.bottom_left - std::max(w.left, w.bottom), 0.0f)};
        QPainterPath ring = rounded_rect(quad.bounds, quad.radii);
        ring.addPath(rounded_rect(inner, inner_radii));
        ring.setFillRule(Qt::OddEvenFill);
        painter.fillPath(ring, color);
    }

    // The shadow of a box of `box_size` at the origin, cut out where the box
    // is, in device pixels; `origin` is where its image starts relative to
    // the box.
    QImage shadow_image(Size box_size, const Shadow& s, QPointF& origin) const {
        const BoxShadow& shadow = s.shadow;
        Bounds box{{0, 0}, box_size};
        Corners radii = s.radii.clamped_to(box_size);
        Corners grown{std::max(radii.top_left + shadow.spread, 0.0f),
                      std::max(radii.top_right + shadow.spread, 0.0f),
                      std::max(radii.bottom_right + shadow.spread, 0.0f),
                      std::max(radii.bottom_left + shadow.spread, 0.0f)};
        Bounds shape_bounds = box.dilated(shadow.spread).translated(shadow.offset);
        Bounds area = shape_bounds.dilated(blur_margin(shadow.blur));
        area = Bounds{{std::floor(area.left()), std::floor(area.top())},
                      {std::ceil(area.width()) + 1, std::ceil(area.height()) + 1}};
        origin = QPointF(area.left(), area.top());
        QTransform to_device = QTransform::fromScale(scale_, scale_);
        QRectF device_area = to_device.mapRect(qt_rect(area));
        QPainterPath shape = to_device.map(rounded_rect(shape_bounds, grown));
        QImage alpha = shadow.blur > 0 ? blurred_shape(shape, device_area,
                                                       shadow.blur * static_cast<float>(scale_))
                                       : QImage();
        QImage image(device_area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            if (shadow.blur > 0) {
                p.drawImage(0, 0, tinted(alpha, qt_color(shadow.color)));
            } else {
                p.translate(-device_area.topLeft());
                p.fillPath(shape, qt_color(shadow.color));
                p.resetTransform();
            }
            // A shadow shows only outside its box.
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.translate(-device_area.topLeft());
            p.fillPath(to_device.map(rounded_rect(box, radii)), Qt::black);
        }
        image.setDevicePixelRatio(scale_);
        return image;
    }

    void draw(const Shadow& s) {
        const BoxShadow& shadow = s.shadow;
        Corners radii = s.radii.clamped_to(s.box.size);
        float most_radius =
            std::max({radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left}) +
            std::abs(shadow.spread);
        // A box this wide keeps a straight middle column and row however far
        // the shadow reaches, so a small image stretches to any box.
        const float margin =
            std::ceil(most_radius + blur_margin(shadow.blur) +
                      std::max(std::abs(shadow.offset.x), std::abs(shadow.offset.y)) +
                      std::abs(shadow.spread)) +
            1;
        const float small = 2 * margin + 1;
        const bool sliced = s.box.width() > small && s.box.height() > small;
        Size key_size = sliced ? Size{small, small} : s.box.size;
        Hasher h;
        h.add(key_size).add(radii).add(shadow).add(scale_);
        ScenePainter::Cached& cached = owner_->shadows_[h.value()];
        if (cached.image.isNull()) {
            cached.image = shadow_image(key_size, s, cached.origin);
        }
        cached.used = owner_->frame_;
        const QPointF origin = cached.origin;
        const QImage& image = cached.image;
        const QPointF at = QPointF(s.box.left(), s.box.top()) + origin;
        if (!sliced) {
            painter_.drawImage(at, image);
            return;
        }
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Source and target split at the box's middle column and row.
        const double ml = -origin.x();
        const double mt = -origin.y();
        const double src_w = image.width() / scale_;
        const double src_h = image.height() / scale_;
        const double xs[4] = {0, ml + margin, ml + margin + 1, src_w};
        const double ys[4] = {0, mt + margin, mt + margin + 1, src_h};
        const double stretch_x = s.box.width() - small;
        const double stretch_y = s.box.height() - small;
        const double xt[4] = {0, xs[1], xs[2] + stretch_x, src_w + stretch_x};
        const double yt[4] = {0, ys[1], ys[2] + stretch_y, src_h + stretch_y};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                QRectF target(at.x() + xt[col], at.y() + yt[row], xt[col + 1] - xt[col],
                              yt[row + 1] - yt[row]);
                QRectF source(xs[col] * scale_, ys[row] * scale_, (xs[col + 1] - xs[col]) * scale_,
                              (ys[row + 1] - ys[row]) * scale_);
                if (!target.isEmpty() && region_bounds_.intersects(target.toAlignedRect())) {
                    painter_.drawImage(target, image, source);
                }
            }
        }
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }

    void draw(const PathPrimitive& p) {
        Bounds b = path_bounds(p.path, p.stroke_width / 2 + 1);
        // Large paths (waveforms) are drawn once and kept as images.
        if (p.path.points().size() >= 16 && b.width() * b.height() >= 4096) {
            Hasher h;
            hash_into(h, p);
            h.add(scale_);
            ScenePainter::Cached& cached = owner_->paths_[h.value()];
            QRect device =
                QRectF(b.left() * scale_, b.top() * scale_, b.width() * scale_, b.height() * scale_)
                    .toAlignedRect();
            if (cached.image.isNull()) {
                cached.image = QImage(device.size(), QImage::Format_ARGB32_Premultiplied);
                cached.image.fill(Qt::transparent);
                QPainter painter(&cached.image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.translate(-device.topLeft());
                painter.scale(scale_, scale_);
                paint_path(painter, p);
                cached.image.setDevicePixelRatio(scale_);
            }
            cached.used = owner_->frame_;
            painter_.drawImage(QPointF(device.left() / scale_, device.top() / scale_),
                               cached.image);
            return;
        }
        paint_path(painter_, p);
    }

    static void paint_path(QPainter& painter, const PathPrimitive& p) {
        QPainterPath path = qt_path(p.path);
        if (p.mode == PathMode::FillEvenOdd) {
            path.setFillRule(Qt::OddEvenFill);
            painter.fillPath(path, qt_color(p.color));
        } else {
            painter.strokePath(path, QPen(qt_color(p.color), p.stroke_width, Qt::SolidLine,
                                          Qt::RoundCap, Qt::RoundJoin));
        }
    }

    void draw(const ImagePrimitive& p) {
        const bool rounded = p.radii.any();
        if (rounded) {
            painter_.save();
            painter_.setClipPath(rounded_rect(p.bounds, p.radii), Qt::IntersectClip);
        }
        painter_.setOpacity(p.opacity);
        painter_.drawImage(qt_rect(p.bounds), qt_image(p.image));
        painter_.setOpacity(1);
        if (rounded) {
            painter_.restore();
        }
    }

    void draw(const MaskPrimitive& p) {
        Hasher h;
        h.add(p.mask.serial()).add(p.color);
        ScenePainter::Cached& cached = owner_->masks_[h.value()];
        if (cached.image.isNull()) {
            cached.image = tinted(qt_image(p.mask), qt_color(p.color));
        }
        cached.used = owner_->frame_;
        painter_.drawImage(qt_rect(p.bounds), cached.image);
    }

    void draw(const GlyphRun& run) {
        painter_.setPen(qt_color(run.color));
        if (owner_->texts_ == nullptr) {
            painter_.setFont(qt_font(run.font, run.size));
            painter_.drawText(QPointF(run.origin.x, run.origin.y),
                              QString::fromStdString(run.text));
            painter_.setPen(Qt::NoPen);
            return;
        }
        const ShapedRuns& shaped = owner_->texts_->glyph_runs(run.text, run.font, run.size);
        const QPointF top_left(run.origin.x, run.origin.y - shaped.ascent);
        for (const QGlyphRun& glyphs : shaped.runs) {
            painter_.drawGlyphRun(top_left, glyphs);
        }
        painter_.setPen(Qt::NoPen);
    }

    ScenePainter* owner_;
    const std::vector<ScenePainter::Footprint>* known_;  // the areas, when damage() saw the scene
    const Scene& scene_;
    QPainter& painter_;
    QRect region_bounds_;  // the pass: everything outside it is clipped
    qreal scale_;
    std::uint32_t mask_ = 0;
};

namespace {

double area_of_rect(const QRect& r) {
    return static_cast<double>(r.width()) * r.height();
}

// The passes that paint a region: its rectangles, joined where their common
// bounds add little to what they cover, as each pass goes over the scene and
// a region splits a few moved pixels into many bands. Passes may overlap;
// each paints its pixels in full.
std::vector<QRect> passes_over(const QRegion& region) {
    std::vector<QRect> rects(region.begin(), region.end());
    for (bool joined = true; joined && rects.size() > 1;) {
        joined = false;
        for (std::size_t i = 0; i < rects.size() && !joined; ++i) {
            for (std::size_t j = i + 1; j < rects.size() && !joined; ++j) {
                QRect both = rects[i].united(rects[j]);
                if (area_of_rect(both) <= 1.5 * (area_of_rect(rects[i]) + area_of_rect(rects[j]))) {
                    rects[i] = both;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                }
            }
        }
    }
    return rects;
}

}  // namespace

QRegion ScenePainter::damage(const Scene& scene, Repaint mode) {
    const QSize size(static_cast<int>(std::ceil(scene.viewport.width)),
                     static_cast<int>(std::ceil(scene.viewport.height)));
    const QRect whole(QPoint(0, 0), size);
    // The frame before becomes `last`; its buffer is reused next time.
    std::swap(last_, previous_);
    std::vector<Footprint>& last = previous_;
    std::vector<Footprint>& next = last_;
    next.resize(scene.primitives.size());
    for (std::size_t i = 0; i < next.size(); ++i) {
        next[i].key = content_key(scene.primitives[i], scene);
    }
    footprints_ready_ = true;
    const bool resized = std::exchange(last_size_, size) != size;
    auto measure_all = [&] {
        for (std::size_t i = 0; i < next.size(); ++i) {
            next[i].area = area_of(scene.primitives[i], scene);
        }
    };
    if (mode == Repaint::Full || resized || last.empty()) {
        measure_all();
        return whole;
    }
    // Most frames change a few primitives in place: what the two frames
    // share at the start and at the end matches one to one, and keeps its
    // area (an equal key is equal content in an equal clip).
    std::size_t prefix = 0;
    const std::size_t shorter = std::min(last.size(), next.size());
    while (prefix < shorter && last[prefix].key == next[prefix].key) {
        next[prefix].area = last[prefix].area;
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < shorter - prefix &&
           last[last.size() - 1 - suffix].key == next[next.size() - 1 - suffix].key) {
        next[next.size() - 1 - suffix].area = last[last.size() - 1 - suffix].area;
        ++suffix;
    }
    for (std::size_t i = prefix; i < next.size() - suffix; ++i) {
        next[i].area = area_of(scene.primitives[i], scene);
    }
    // In between, each primitive matches the first unmatched equal one of
    // the last frame. A match must come later in paint order than the match
    // before it; one that does not changed places, and counts as changed.
    // The last frame's keys are sorted once; each run of equal keys is
    // taken from its front.
    std::vector<std::pair<std::uint64_t, std::uint32_t>>& olds = sorted_;
    olds.clear();
    for (std::size_t i = prefix; i < last.size() - suffix; ++i) {
        olds.emplace_back(last[i].key, static_cast<std::uint32_t>(i));
    }
    std::ranges::sort(olds);
    std::vector<std::uint32_t>& taken = taken_;
    taken.assign(olds.size(), 0);
    std::vector<bool> matched(last.size(), false);
    std::vector<QRect> changed;
    std::size_t next_old = 0;
    for (std::size_t i = prefix; i < next.size() - suffix; ++i) {
        const Footprint& f = next[i];
        auto group = std::ranges::lower_bound(olds, std::pair{f.key, std::uint32_t{0}});
        auto start = static_cast<std::size_t>(group - olds.begin());
        std::size_t candidate = start < olds.size() ? start + taken[start] : olds.size();
        if (candidate < olds.size() && olds[candidate].first == f.key &&
            olds[candidate].second >= next_old) {
            next_old = olds[candidate].second + 1;
            matched[olds[candidate].second] = true;
            ++taken[start];
        } else if (!f.area.isEmpty()) {
            changed.push_back(f.area);
        }
    }
    for (std::size_t i = prefix; i < last.size() - suffix; ++i) {
        if (!matched[i] && !last[i].area.isEmpty()) {
            changed.push_back(last[i].area);
        }
    }
    // Most of the window changed: one full repaint is cheaper than many
    // pieces.
    // A primitive that changed counts where it was and where it is, so the
    // summed areas may reach twice the window before the union does.
    const double window_area = static_cast<double>(size.width()) * size.height();
    double summed = 0;
    QRegion region;
    for (const QRect& rect : changed) {
        summed += static_cast<double>(rect.width()) * rect.height();
        if (summed > 2 * window_area) {
            return whole;
        }
        region += rect.intersected(whole);
    }
    double area = 0;
    for (const QRect& rect : region) {
        area += static_cast<double>(rect.width()) * rect.height();
    }
    return area > window_area / 2 ? QRegion(whole) : region;
}

template <class Map>
void ScenePainter::evict(Map& map) {
    constexpr std::uint64_t kept_frames = 60;
    std::erase_if(map,
                  [this](const auto& entry) { return entry.second.used + kept_frames < frame_; });
}

void ScenePainter::paint(const Scene& scene, QPainter& painter, const QRegion& region) {
    if (region.isEmpty()) {
        return;
    }
    const std::vector<Footprint>* known =
        std::exchange(footprints_ready_, false) && last_.size() == scene.primitives.size()
            ? &last_
            : nullptr;
    // One pass per rectangle: a clip of one rectangle keeps Qt on its fast
    // paths, where a clip of several makes every fill and blit go by spans.
    for (const QRect& rect : passes_over(region)) {
        Replay(this, scene, painter, rect, known).run();
    }
    ++frame_;
    // Sweeping the caches every frame would cost more than what they keep.
    constexpr std::uint64_t sweep_every = 30;
    if (frame_ % sweep_every == 0) {
        evict(shadows_);
        evict(paths_);
        evict(masks_);
        evict(quads_);
    }
    if (texts_ != nullptr) {
        texts_->end_frame();
    }
}

QImage qt_image(const Image& image) {
    QImage::Format format = image.format() == PixelFormat::Alpha8 ? QImage::Format_Alpha8
                            : image.format() == PixelFormat::Bgra8
                                ? QImage::Format_ARGB32
                                : QImage::Format_ARGB32_Premultiplied;
    return QImage(image.pixels().data(), static_cast<int>(image.width()),
                  static_cast<int>(image.height()),
                  static_cast<qsizetype>(image.width() * image.bytes_per_pixel()), format);
}

void paint_scene(const Scene& scene, QPainter& painter) {
    ScenePainter one_off;
    const QRect whole(0, 0, static_cast<int>(std::ceil(scene.viewport.width)),
                      static_cast<int>(std::ceil(scene.viewport.height)));
    one_off.paint(scene, painter, whole);
}

QImage render_scene(const Scene& scene) {
    QImage image(static_cast<int>(std::ceil(scene.viewport.width)),
                 static_cast<int>(std::ceil(scene.viewport.height)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint_scene(scene, painter);
    return image;
}

}  // namespace fw::qt
