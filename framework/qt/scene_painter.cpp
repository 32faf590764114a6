#include "framework/qt/scene_painter.hpp"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <optional>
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

class Replay {
public:
    Replay(const Scene& scene, QPainter& painter)
        : scene_(scene), painter_(painter), clips_(scene.masks.size()) {}

    void run() {
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::TextAntialiasing);
        painter_.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const Primitive& primitive : scene_.primitives) {
            painter_.save();
            clip_to(primitive.mask);
            std::visit([this](const auto& p) { draw(p); }, primitive.kind);
            painter_.restore();
        }
    }

private:
    const QPainterPath& clip_path(std::uint32_t mask) {
        if (!clips_[mask]) {
            const ContentMask& m = scene_.masks[mask];
            QPainterPath own = rounded_rect(m.own, m.radii);
            clips_[mask] = mask == 0 ? own : clip_path(m.parent).intersected(own);
        }
        return *clips_[mask];
    }

    void clip_to(std::uint32_t mask) {
        if (mask != 0) {
            painter_.setClipPath(clip_path(mask));
        }
    }

    void draw(const Quad& quad) {
        QPainterPath outer = rounded_rect(quad.bounds, quad.radii);
        if (quad.background) {
            painter_.fillPath(outer, qt_color(*quad.background));
        }
        const Edges<float>& w = quad.border_widths;
        if (std::max({w.top, w.right, w.bottom, w.left}) <= 0) {
            return;
        }
        if (quad.border_style == BorderStyle::Dashed && w.top == w.right && w.top == w.bottom &&
            w.top == w.left) {
            QPen pen(qt_color(quad.border_color), w.top, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
            painter_.strokePath(rounded_rect(quad.bounds.dilated(-w.top / 2),
                                             quad.radii.clamped_to(quad.bounds.size)),
                                pen);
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
        painter_.fillPath(outer.subtracted(rounded_rect(inner, inner_radii)),
                          qt_color(quad.border_color));
    }

    void draw(const Shadow& s) {
        const BoxShadow& shadow = s.shadow;
        Corners radii{s.radii.top_left + shadow.spread, s.radii.top_right + shadow.spread,
                      s.radii.bottom_right + shadow.spread, s.radii.bottom_left + shadow.spread};
        Bounds shape_bounds = s.box.dilated(shadow.spread).translated(shadow.offset);
        QPainterPath shape = rounded_rect(
            shape_bounds, {std::max(radii.top_left, 0.0f), std::max(radii.top_right, 0.0f),
                           std::max(radii.bottom_right, 0.0f), std::max(radii.bottom_left, 0.0f)});
        // A shadow shows only outside its box.
        QPainterPath outside;
        outside.addRect(qt_rect(shape_bounds.dilated(shadow.blur * 2 + 2)).united(qt_rect(s.box)));
        painter_.setClipPath(outside.subtracted(rounded_rect(s.box, s.radii)), Qt::IntersectClip);
        if (shadow.blur <= 0) {
            painter_.fillPath(shape, qt_color(shadow.color));
            return;
        }
        QRectF area = qt_rect(shape_bounds.dilated(std::ceil(shadow.blur * 1.5f) + 1));
        area = QRectF(std::floor(area.left()), std::floor(area.top()), std::ceil(area.width()),
                      std::ceil(area.height()));
        painter_.drawImage(area.topLeft(),
                           tinted(blurred_shape(shape, area, shadow.blur), qt_color(shadow.color)));
    }

    void draw(const PathPrimitive& p) {
        QPainterPath path = qt_path(p.path);
        if (p.mode == PathMode::FillEvenOdd) {
            path.setFillRule(Qt::OddEvenFill);
            painter_.fillPath(path, qt_color(p.color));
        } else {
            painter_.strokePath(path, QPen(qt_color(p.color), p.stroke_width, Qt::SolidLine,
                                           Qt::RoundCap, Qt::RoundJoin));
        }
    }

    void draw(const ImagePrimitive& p) {
        if (p.radii.any()) {
            painter_.setClipPath(rounded_rect(p.bounds, p.radii), Qt::IntersectClip);
        }
        painter_.setOpacity(p.opacity);
        painter_.drawImage(qt_rect(p.bounds), qt_image(p.image));
    }

    void draw(const MaskPrimitive& p) {
        painter_.drawImage(qt_rect(p.bounds), tinted(qt_image(p.mask), qt_color(p.color)));
    }

    void draw(const GlyphRun& run) {
        painter_.setFont(qt_font(run.font, run.size));
        painter_.setPen(qt_color(run.color));
        painter_.drawText(QPointF(run.origin.x, run.origin.y), QString::fromStdString(run.text));
    }

    const Scene& scene_;
    QPainter& painter_;
    std::vector<std::optional<QPainterPath>> clips_;
};

}  // namespace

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
    Replay(scene, painter).run();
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
