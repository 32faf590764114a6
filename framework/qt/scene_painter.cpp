#include "framework/qt/scene_painter.hpp"

#include <QPainterPath>
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "framework/qt/pixel_target.hpp"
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

// Each kind's fingerprint; `by` moves it, so that what looks the same
// relative to a place hashes the same wherever it lies.
void hash_into(Hasher& h, const Quad& q, Point by = {}) {
    h.add(q.bounds.translated(by)).add(q.radii).add(q.background.has_value()).add(q.border_widths);
    h.add(q.background.value_or(Hsla{})).add(q.border_color).add(q.border_style);
}
void hash_into(Hasher& h, const Shadow& s, Point by = {}) {
    h.add(s.box.translated(by)).add(s.radii).add(s.shadow);
}
// A path is hashed where it lies unless it is moved (in a scroll layer):
// its points are many.
void hash_into(Hasher& h, const PathPrimitive& p, Point by = {}) {
    h.add_all(p.path.verbs());
    if (by == Point{}) {
        h.add_all(p.path.points());
    } else {
        thread_local std::vector<Point> moved;
        moved.clear();
        for (Point point : p.path.points()) {
            moved.push_back(point + by);
        }
        h.add_all(moved);
    }
    h.add(p.color).add(p.mode).add(p.stroke_width);
}
void hash_into(Hasher& h, const ImagePrimitive& p, Point by = {}) {
    h.add(p.bounds.translated(by)).add(p.radii).add(p.image.serial()).add(p.opacity).add(p.filter);
}
void hash_into(Hasher& h, const MaskPrimitive& p, Point by = {}) {
    h.add(p.bounds.translated(by)).add(p.mask.serial()).add(p.color);
}
void hash_into(Hasher& h, const GlyphRun& r, Point by = {}) {
    h.add(r.origin + by).add(r.text).add(r.font.family.hash()).add(r.font.weight).add(r.size);
    h.add(r.color);
}

// Bounds whose edges outside `within` by more than `reach` are moved onto
// that margin: such an edge puts no paint inside it.
Bounds clamped_to(const Bounds& b, const Bounds& within, float reach) {
    const Bounds near = within.dilated(reach);
    auto clamp_x = [&](float x) { return std::clamp(x, near.left(), near.right()); };
    auto clamp_y = [&](float y) { return std::clamp(y, near.top(), near.bottom()); };
    const float l = clamp_x(b.left());
    const float t = clamp_y(b.top());
    return {{l, t}, {clamp_x(b.right()) - l, clamp_y(b.bottom()) - t}};
}

// What shows of a primitive, moved by `by`; with `within`, only what shows
// inside it (a square box with solid borders and a square clip by their
// edges near it; dashes start at a box's corner).
void hash_shown(Hasher& h, const Primitive& p, const Scene& scene, Point by = {},
                const Bounds* within = nullptr) {
    h.add(p.kind.index());
    const Quad* quad = std::get_if<Quad>(&p.kind);
    if (within != nullptr && quad != nullptr && !quad->radii.any() &&
        quad->border_style == BorderStyle::Solid) {
        const Edges<float>& w = quad->border_widths;
        Quad inside = *quad;
        inside.bounds =
            clamped_to(quad->bounds, *within, std::max({w.top, w.right, w.bottom, w.left}) + 1);
        hash_into(h, inside, by);
    } else {
        std::visit([&](const auto& kind) { hash_into(h, kind, by); }, p.kind);
    }
    // The clip belongs to what shows.
    for (std::uint32_t m = p.mask; m != 0; m = scene.masks[m].parent) {
        const ContentMask& mask = scene.masks[m];
        if (within != nullptr && !mask.radii.any()) {
            h.add(clamped_to(mask.own, *within, 1).translated(by));
        } else {
            h.add(mask.own.translated(by)).add(mask.radii);
        }
    }
}

// What each mask's clips show relative to the scroll layers around them,
// the mask's own first and those around it after: a primitive's key holds
// its mask's, so that each clip is hashed once a frame, not once for each
// primitive inside it. `shifts` holds how far each mask's content is moved
// (a mask comes after the mask around it).
void clip_keys(const Scene& scene, std::span<const Point> shifts,
               std::vector<std::uint64_t>& keys) {
    keys.resize(scene.masks.size());
    for (std::size_t m = 0; m < scene.masks.size(); ++m) {
        if (m == 0) {
            keys[m] = Hasher().value();
            continue;
        }
        const ContentMask& mask = scene.masks[m];
        const Point around = shifts[mask.parent];
        Hasher h;
        // A square clip that cuts nothing from the one around it is no clip
        // (a fixed view's clip inside a layer would not move with it).
        if (mask.layer == 0 && !mask.radii.any() &&
            mask.bounds == scene.masks[mask.parent].bounds) {
            h.add(std::uint8_t{0xc1});
        } else {
            h.add(mask.own.translated({-around.x, -around.y})).add(mask.radii).add(mask.layer);
        }
        keys[m] = h.add(keys[mask.parent]).value();
    }
}

// What a primitive shows relative to the scroll layers it lies in, its
// clips each relative to the layers around it (clip_keys()): content that
// a layer's scroll only moved keeps its key. `shifts` holds how far each
// mask's content is moved.
std::uint64_t content_key(const Primitive& p, std::span<const Point> shifts,
                          std::span<const std::uint64_t> clips) {
    Hasher h;
    h.add(p.kind.index());
    const Point origin = shifts[p.mask];
    std::visit([&](const auto& kind) { hash_into(h, kind, Point{-origin.x, -origin.y}); }, p.kind);
    return h.add(clips[p.mask]).value();
}

// How far each mask's content is moved by the scroll layers it lies in
// (a mask comes after the mask around it).
void content_shifts(const Scene& scene, std::vector<Point>& shifts) {
    shifts.resize(scene.masks.size());
    for (std::size_t m = 0; m < scene.masks.size(); ++m) {
        const ContentMask& mask = scene.masks[m];
        shifts[m] = (m == 0 ? Point{} : shifts[mask.parent]) +
                    (mask.layer != 0 ? mask.layer_offset : Point{});
    }
}

// The outermost scroll layer each mask lies in (its own, or 0).
void outer_layers(const Scene& scene, std::vector<std::uint64_t>& layers) {
    layers.resize(scene.masks.size());
    for (std::size_t m = 0; m < scene.masks.size(); ++m) {
        const std::uint64_t around = m == 0 ? 0 : layers[scene.masks[m].parent];
        layers[m] = around != 0 ? around : scene.masks[m].layer;
    }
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

// Where a run's glyphs may reach, from its baseline's start.
Bounds glyph_reach(const GlyphRun& r) {
    return {{r.origin.x - 2, r.origin.y - r.size * 1.25f}, {r.width + 4, r.size * 1.75f}};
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
        Bounds operator()(const GlyphRun& r) const { return glyph_reach(r); }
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

int floor_div(int v, int by) {
    return v >= 0 ? v / by : -((-v + by - 1) / by);
}

// Sets bits `from` to `to` of `count` rows of `words` words each: the first
// and the last word of a row in part, those between whole.
void set_bits(std::uint64_t* first_row, std::size_t words, int count, int from, int to) {
    constexpr int BITS = 64;
    const int first = from / BITS;
    const int last = to / BITS;
    const std::uint64_t all = ~std::uint64_t{0};
    const std::uint64_t head = all << (from % BITS);
    const std::uint64_t tail = all >> (BITS - 1 - to % BITS);
    for (int y = 0; y < count; ++y) {
        std::uint64_t* row = first_row + static_cast<std::size_t>(y) * words;
        if (first == last) {
            row[first] |= head & tail;
            continue;
        }
        row[first] |= head;
        std::fill(row + first + 1, row + last, all);
        row[last] |= tail;
    }
}

// Which cells of a pass, squares of whole device pixels, opaque primitives
// cover in full. Marked from the top of the paint order down, they tell a
// large primitive under many others (the canvas under lanes of clips, a
// clip's body under its waveform) the few rectangles of it that still show.
class CoverCells {
public:
    void reset(const QRect& pass, int cell) {
        cell_ = cell;
        left_ = floor_div(pass.left(), cell);
        top_ = floor_div(pass.top(), cell);
        columns_ = floor_div(pass.right(), cell) - left_ + 1;
        rows_ = floor_div(pass.bottom(), cell) - top_ + 1;
        words_ = (columns_ + 63) / 64;
        marks_.assign(static_cast<std::size_t>(words_) * static_cast<std::size_t>(rows_), 0);
    }

    // Marks the cells wholly inside the rectangle.
    void cover(const QRect& r) {
        const int c0 = std::max(-floor_div(-r.left(), cell_) - left_, 0);
        const int c1 = std::min(floor_div(r.right() + 1, cell_) - left_, columns_);
        const int r0 = std::max(-floor_div(-r.top(), cell_) - top_, 0);
        const int r1 = std::min(floor_div(r.bottom() + 1, cell_) - top_, rows_);
        if (c1 <= c0 || r1 <= r0) {
            return;
        }
        set_bits(&marks_[static_cast<std::size_t>(r0) * words_], static_cast<std::size_t>(words_),
                 r1 - r0, c0, c1 - 1);
    }

    // The rectangles of `r` its marked cells leave, in rows of cells whose
    // runs are the same joined into one; false when there are more than
    // `most` (a fill each would cost more than the pixels left out).
    bool uncovered(const QRect& r, std::size_t most, std::vector<QRect>& out) {
        out.clear();
        open_.clear();
        const int c0 = std::max(floor_div(r.left(), cell_) - left_, 0);
        const int c1 = std::min(floor_div(r.right(), cell_) - left_ + 1, columns_);
        const int r0 = std::max(floor_div(r.top(), cell_) - top_, 0);
        const int r1 = std::min(floor_div(r.bottom(), cell_) - top_ + 1, rows_);
        auto close = [&](const Run& run, int end_row) {
            out.push_back(intersection(
                QRect(QPoint((left_ + run.c0) * cell_, (top_ + run.row) * cell_),
                      QPoint((left_ + run.c1) * cell_ - 1, (top_ + end_row) * cell_ - 1)),
                r));
        };
        for (int row = r0; row < r1 && out.size() <= most; ++row) {
            const std::uint64_t* line = &marks_[static_cast<std::size_t>(row) * words_];
            if (row > r0 && same_as_above(line, c0, c1)) {
                continue;  // its runs are the open rectangles', which go on
            }
            next_.clear();
            std::size_t o = 0;
            for (int c = next(line, c0, c1, Mark::Clear); c < c1;) {
                const int start = c;
                c = next(line, c, c1, Mark::Set);
                // Runs and open rectangles both go left to right: one that
                // starts before this run ends here.
                for (; o < open_.size() && open_[o].c0 < start; ++o) {
                    close(open_[o], row);
                }
                if (o < open_.size() && open_[o].c0 == start && open_[o].c1 == c) {
                    next_.push_back(open_[o++]);
                } else {
                    next_.push_back({start, c, row});
                }
                c = next(line, c, c1, Mark::Clear);
            }
            for (; o < open_.size(); ++o) {
                close(open_[o], row);
            }
            open_.swap(next_);
        }
        for (const Run& run : open_) {
            close(run, r1);
        }
        return out.size() <= most;
    }

private:
    enum class Mark : std::uint8_t { Clear, Set };
    // The first cell from `from` on, before `end`, that is so marked; `end`
    // when none is.
    int next(const std::uint64_t* line, int from, int end, Mark mark) const {
        if (from >= end) {
            return end;
        }
        int w = from / 64;
        std::uint64_t bits = mark == Mark::Set ? line[w] : ~line[w];
        bits &= ~std::uint64_t{0} << (from % 64);
        while (bits == 0) {
            if (++w * 64 >= end) {
                return end;
            }
            bits = mark == Mark::Set ? line[w] : ~line[w];
        }
        return std::min(w * 64 + std::countr_zero(bits), end);
    }
    // Whether the row's cells from `from` to before `end` are marked as
    // those of the row above.
    bool same_as_above(const std::uint64_t* line, int from, int end) const {
        if (from >= end) {
            return true;
        }
        const std::uint64_t* above = line - words_;
        const int first = from / 64;
        const int last = (end - 1) / 64;
        const std::uint64_t all = ~std::uint64_t{0};
        for (int w = first; w <= last; ++w) {
            std::uint64_t cells = all;
            if (w == first) {
                cells &= all << (from % 64);
            }
            if (w == last) {
                cells &= all >> (63 - (end - 1) % 64);
            }
            if (((line[w] ^ above[w]) & cells) != 0) {
                return false;
            }
        }
        return true;
    }
    // Unmarked cells of one row, and the row where their rectangle starts.
    struct Run {
        int c0, c1, row;
    };

    int cell_ = 1;
    int left_ = 0, top_ = 0;  // the pass's first cell
    int columns_ = 0, rows_ = 0;
    int words_ = 0;  // of a row
    std::vector<std::uint64_t> marks_;
    std::vector<Run> open_, next_;
};

// The largest opaque areas met so far, a few of them. Whether one holds a
// rectangle is asked of every primitive: their edges lie side by side, all
// asked at once, with no branch.
class LargestCovers {
public:
    LargestCovers() {
        lefts_.fill(INT_MAX);  // holds nothing
        tops_.fill(INT_MAX);
        rights_.fill(INT_MIN);
        bottoms_.fill(INT_MIN);
    }

    // Whether one of them holds `r`, which is not empty.
    bool hold(const QRect& r) const {
        unsigned held = 0;
        for (std::size_t k = 0; k < KEPT; ++k) {
            held |= static_cast<unsigned>(lefts_[k] <= r.left()) &
                    static_cast<unsigned>(tops_[k] <= r.top()) &
                    static_cast<unsigned>(rights_[k] >= r.right()) &
                    static_cast<unsigned>(bottoms_[k] >= r.bottom());
        }
        return held != 0;
    }

    // Keeps an area that is not empty while there is room, and then in
    // place of the smallest kept (the first of equal ones) when larger.
    void offer(const QRect& r) {
        if (used_ < KEPT) {
            put(used_++, r);
            if (used_ == KEPT) {
                smallest_ = smallest();
            }
        } else if (size_of(rects_[smallest_]) < size_of(r)) {
            put(smallest_, r);
            smallest_ = smallest();
        }
    }

private:
    static constexpr std::size_t KEPT = 8;
    static double size_of(const QRect& r) { return static_cast<double>(r.width()) * r.height(); }
    std::size_t smallest() const {
        return static_cast<std::size_t>(
            std::ranges::min_element(rects_, {}, [](const QRect& r) { return size_of(r); }) -
            rects_.begin());
    }
    void put(std::size_t k, const QRect& r) {
        rects_[k] = r;
        lefts_[k] = r.left();
        tops_[k] = r.top();
        rights_[k] = r.right();
        bottoms_[k] = r.bottom();
    }

    std::array<QRect, KEPT> rects_;
    std::array<int, KEPT> lefts_, tops_, rights_, bottoms_;
    std::size_t used_ = 0;
    std::size_t smallest_ = 0;  // once all are used
};

// Items listed by bucket, each list in the items' order.
class Buckets {
public:
    // `each(with)` calls `with(bucket, item)` for each bucket an item is in,
    // the items in order; it is called twice, to count and to fill.
    template <class Each>
    void fill(std::size_t buckets, Each each) {
        starts_.assign(buckets + 1, 0);
        each([&](std::size_t bucket, std::size_t) { ++starts_[bucket + 1]; });
        std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
        members_.resize(starts_.back());
        std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
        each([&](std::size_t bucket, std::size_t item) {
            members_[next[bucket]++] = static_cast<std::uint32_t>(item);
        });
    }

    std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    std::span<const std::uint32_t> of(std::size_t bucket) const {
        return std::span(members_).subspan(starts_[bucket], starts_[bucket + 1] - starts_[bucket]);
    }

private:
    std::vector<std::uint32_t> starts_;  // bucket b's from starts_[b] to starts_[b + 1]
    std::vector<std::uint32_t> members_;
};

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
        const std::size_t count = scene_.primitives.size();
        areas_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            areas_[i] =
                known_ != nullptr ? (*known_)[i].area : area_of(scene_.primitives[i], scene_);
        }
        mark_covered();
        if (!pass_covered_) {  // else an opaque box paints every pixel anyway
            painter_.setCompositionMode(QPainter::CompositionMode_Source);
            painter_.fillRect(region_bounds_, Qt::transparent);
        }
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_.setPen(Qt::NoPen);
        pixels_ = PixelTarget::of(painter_);
        pixel_clip_ = clip_pixels(QRectF(region_bounds_));
        for (std::size_t i = 0; i < count; ++i) {
            const QRect& area = areas_[i];
            if (area.isEmpty() || !overlaps(region_bounds_, area)) {
                continue;  // wholly clipped: nothing of it would show
            }
            if (covered_[i]) {
                ++owner_->stats_.covered;
                continue;
            }
            const Primitive& primitive = scene_.primitives[i];
            current_ = i;
            use_mask(primitive.mask);
            if (const Parts* shown = parts_of(i)) {
                draw_parts(std::get<Quad>(primitive.kind), shown->rects);
                ++owner_->stats_.partly_drawn;
            } else {
                std::visit([this](const auto& p) { draw(p); }, primitive.kind);
            }
            ++owner_->stats_.drawn;
        }
        painter_.restore();
    }

private:
    // The rectangles of device pixels a large box shows where opaque
    // primitives painted later leave it, by their tops. Of many, those that
    // reach into each band of BAND_ROWS rows from the first one's top are
    // listed too, so that a check looks only at the rows it asks about: the
    // canvas's gaps run the whole height of the view.
    struct Parts {
        static constexpr int BAND_ROWS = 64;
        static constexpr std::size_t LISTED_FROM = 16;

        explicit Parts(std::vector<QRect> sorted) : rects(std::move(sorted)) {
            if (rects.size() < LISTED_FROM) {
                return;
            }
            const int bottom = std::ranges::max(rects, {}, &QRect::bottom).bottom();
            bands.fill(static_cast<std::size_t>(band_of(bottom)) + 1, [&](auto with) {
                for (std::size_t i = 0; i < rects.size(); ++i) {
                    for (int b = band_of(rects[i].top()); b <= band_of(rects[i].bottom()); ++b) {
                        with(static_cast<std::size_t>(b), i);
                    }
                }
            });
        }

        // Calls `meet` once with each rectangle that may meet `target`.
        template <class Meet>
        void each_near(const QRect& target, Meet meet) const {
            if (bands.size() == 0) {
                for (const QRect& r : rects) {
                    if (r.top() > target.bottom()) {
                        break;
                    }
                    meet(r);
                }
                return;
            }
            const int first = std::max(band_of(target.top()), 0);
            const int last = std::min(band_of(target.bottom()), static_cast<int>(bands.size()) - 1);
            for (int b = first; b <= last; ++b) {
                for (const std::uint32_t member : bands.of(static_cast<std::size_t>(b))) {
                    const QRect& r = rects[member];
                    // Met once: in the band where it and the target first
                    // share a row.
                    if (band_of(std::max(r.top(), target.top())) == b) {
                        meet(r);
                    }
                }
            }
        }

        std::vector<QRect> rects;
        Buckets bands;

    private:
        int band_of(int y) const {
            const int from = y - rects.front().top();
            return from >= 0 ? from / BAND_ROWS : -1 - (-1 - from) / BAND_ROWS;
        }
    };

    // Where a primitive paints opaque pixels over all, inside its clip: an
    // opaque box's middle column and middle row (clear of its rounded
    // corners), or an opaque image; none for anything else.
    std::array<Bounds, 2> solid_parts(const Primitive& primitive) const {
        Bounds whole;
        float radius = 0;
        auto most = [](const Corners& r) {
            return std::max({r.top_left, r.top_right, r.bottom_right, r.bottom_left});
        };
        if (const Quad* quad = std::get_if<Quad>(&primitive.kind);
            quad != nullptr && quad->background && quad->background->a >= 1) {
            whole = quad->bounds;
            radius = most(quad->radii.clamped_to(quad->bounds.size));
        } else if (const ImagePrimitive* image = std::get_if<ImagePrimitive>(&primitive.kind);
                   image != nullptr && is_opaque(image->image.format()) && image->opacity >= 1 &&
                   !image->radii.any()) {
            whole = image->bounds;
        } else {
            return {};
        }
        Bounds clip = scene_.masks[primitive.mask].bounds;
        for (std::uint32_t m = primitive.mask; m != 0; m = scene_.masks[m].parent) {
            if (scene_.masks[m].radii.any()) {
                clip = clip.intersect(scene_.masks[m].own.dilated(-most(scene_.masks[m].radii)));
            }
        }
        const Bounds column{{whole.left() + radius, whole.top()},
                            {whole.width() - 2 * radius, whole.height()}};
        const Bounds row{{whole.left(), whole.top() + radius},
                         {whole.width(), whole.height() - 2 * radius}};
        return {column.intersect(clip), row.intersect(clip)};
    }

    // The whole pixels inside bounds, scaled by `scale`; empty when none.
    static QRect whole_pixels_inside(const Bounds& b, qreal scale) {
        if (b.empty()) {
            return {};
        }
        const int l = static_cast<int>(std::ceil(b.left() * scale));
        const int t = static_cast<int>(std::ceil(b.top() * scale));
        const int r = static_cast<int>(std::floor(b.right() * scale));
        const int bottom = static_cast<int>(std::floor(b.bottom() * scale));
        return r > l && bottom > t ? QRect(QPoint(l, t), QPoint(r - 1, bottom - 1)) : QRect();
    }

    // The whole pixels inside each solid part, scaled by `scale`.
    static std::array<QRect, 2> whole_parts(const std::array<Bounds, 2>& solid, qreal scale) {
        return {whole_pixels_inside(solid[0], scale), whole_pixels_inside(solid[1], scale)};
    }

    // The whole pixels an opaque primitive paints over in full, inside its
    // clip: the larger of its solid parts' (whole_parts() at scale one).
    // Empty for anything else.
    static QRect opaque_area(const std::array<QRect, 2>& parts) {
        QRect largest;
        for (const QRect& whole : parts) {
            if (static_cast<double>(whole.width()) * whole.height() >
                static_cast<double>(largest.width()) * largest.height()) {
                largest = whole;
            }
        }
        return largest;
    }

    QRect device_pixels(const QRect& logical) const {
        if (scale_ == 1) {
            return logical;  // what the aligned rectangle below gives, without Qt's call
        }
        return QRectF(logical.x() * scale_, logical.y() * scale_, logical.width() * scale_,
                      logical.height() * scale_)
            .toAlignedRect();
    }

    // An opaque square box without borders in a square clip: it fills its
    // pixels and nothing else.
    bool is_plain_box(const Primitive& primitive) const {
        const Quad& quad = std::get<Quad>(primitive.kind);
        const Edges<float>& w = quad.border_widths;
        bool square_clip = true;
        for (std::uint32_t m = primitive.mask; m != 0; m = scene_.masks[m].parent) {
            square_clip = square_clip && !scene_.masks[m].radii.any();
        }
        return !quad.radii.any() && std::max({w.top, w.right, w.bottom, w.left}) <= 0 &&
               square_clip;
    }

    // Whether a box is large enough to be drawn in parts, where opaque
    // primitives painted later leave it: a plain box that fills its area
    // (`cover` is its opaque area and `shown` its area), or a box drawn
    // from a kept image.
    bool drawn_in_parts(const Primitive& primitive, const QRect& cover, const QRect& shown) const {
        constexpr int smallest = 64;
        const Quad* quad = std::get_if<Quad>(&primitive.kind);
        if (quad == nullptr || shown.width() < smallest || shown.height() < smallest) {
            return false;
        }
        return kept_as_image(*quad) || (is_plain_box(primitive) && cover == shown);
    }

    // From the top down: what lies wholly under opaque primitives painted
    // later in this pass would not show. Of a large box partly under them,
    // only what they leave is drawn.
    void mark_covered() {
        covered_.assign(areas_.size(), false);
        parts_index_.assign(areas_.size(), NO_PARTS);
        parts_.clear();
        pass_covered_ = false;
        const QRect pass = device_pixels(region_bounds_);
        // Cells of four pixels of the scene: joined rows keep the rectangles
        // few, and a cell is as wide as a clip's rounded corner's half.
        cells_.reset(pass, std::max(static_cast<int>(std::ceil(4 * scale_)), 1));
        // A few of the largest opaque areas, exact to the pixel, take what
        // lies under them before the cells are asked.
        LargestCovers covers;
        constexpr std::size_t most_parts = 1024;
        // Parts are cut on the device's pixels: a painter that scales or
        // moves the scene itself (rather than by its device's pixel ratio)
        // would blend the seams.
        const bool in_device_pixels = painter_.worldTransform().isIdentity();
        for (std::size_t i = areas_.size(); i-- > 0;) {
            const QRect shown = intersection(areas_[i], region_bounds_);
            if (shown.isEmpty()) {
                continue;
            }
            if (covers.hold(shown)) {
                covered_[i] = true;
                continue;
            }
            const Primitive& primitive = scene_.primitives[i];
            const std::array<Bounds, 2> solid = solid_parts(primitive);
            // Most primitives have none: their parts are no pixels at any
            // scale.
            const bool opaque = !solid[0].empty() || !solid[1].empty();
            const std::array<QRect, 2> device_solid =
                opaque ? whole_parts(solid, scale_) : std::array<QRect, 2>{};
            // At scale one the device's pixels are the scene's.
            const QRect largest =
                !opaque ? QRect() : opaque_area(scale_ == 1 ? device_solid : whole_parts(solid, 1));
            const QRect cover = largest.isEmpty() ? QRect() : intersection(largest, region_bounds_);
            if (in_device_pixels && drawn_in_parts(primitive, cover, shown)) {
                const QRect device = intersection(device_pixels(shown), pass);
                std::vector<QRect>& parts = uncovered_;
                if (cells_.uncovered(device, most_parts, parts)) {
                    if (parts.empty()) {
                        covered_[i] = true;
                        continue;
                    }
                    if (parts.size() > 1 || parts.front() != device) {
                        std::ranges::sort(parts, {}, &QRect::top);
                        parts_index_[i] = static_cast<std::int32_t>(parts_.size());
                        parts_.emplace_back(parts);
                    }
                }
            }
            // A square box's two parts are one.
            for (std::size_t k = 0; k < device_solid.size(); ++k) {
                if (!device_solid[k].isEmpty() && (k == 0 || device_solid[k] != device_solid[0])) {
                    cells_.cover(intersection(device_solid[k], pass));
                }
            }
            if (cover.isEmpty()) {
                continue;
            }
            if (cover == region_bounds_) {
                pass_covered_ = true;
            }
            covers.offer(cover);
        }
    }

    // Whether the rectangle stays clear of the rounded corners of the mask.
    static bool inside_corners(const ContentMask& mask, const QRectF& rect) {
        const Corners& r = mask.radii;
        const float most = std::max({r.top_left, r.top_right, r.bottom_right, r.bottom_left});
        const QRectF own = qt_rect(mask.own);
        return own.adjusted(most, 0, -most, 0).contains(rect) ||
               own.adjusted(0, most, 0, -most).contains(rect);
    }

    // The painter's clip follows only when it draws (qt()): what is written
    // straight into the pixels is cut by pixel_clip_.
    // Each mask's is found once a pass: primitives go from one mask to
    // another and back (a clip's tile, its label).
    void use_mask(std::uint32_t mask) {
        if (mask == mask_) {
            return;
        }
        mask_ = mask;
        if (pixel_clips_.empty()) {
            pixel_clips_.resize(scene_.masks.size());
        }
        std::optional<std::optional<QRect>>& known = pixel_clips_[mask];
        if (!known) {
            known = pixel_clip_of(mask);
        }
        pixel_clip_ = *known;
    }

    std::optional<QRect> pixel_clip_of(std::uint32_t mask) const {
        const QRectF cut = mask_cut(mask);
        for (std::uint32_t m = mask; m != 0; m = scene_.masks[m].parent) {
            if (rounded_inside(scene_.masks[m], cut)) {
                return std::nullopt;  // a curve cuts it: only the painter can
            }
        }
        return clip_pixels(cut);
    }

    // The device pixels a clip of `cut` keeps: Qt rounds a rectangle's
    // edges to the nearest pixel edge.
    std::optional<QRect> clip_pixels(const QRectF& cut) const {
        if (!pixels_) {
            return std::nullopt;
        }
        const int left = qRound(cut.left() * scale_);
        const int top = qRound(cut.top() * scale_);
        return QRect(left, top, qRound(cut.right() * scale_) - left,
                     qRound(cut.bottom() * scale_) - top);
    }

    // One rectangle where it can be: the pass's, cut to the mask's.
    QRectF mask_cut(std::uint32_t mask) const {
        const QRectF pass(region_bounds_);
        return mask == 0 ? pass : pass.intersected(qt_rect(scene_.masks[mask].bounds));
    }

    // Rounded corners matter only where the pass reaches into them.
    static bool rounded_inside(const ContentMask& own, const QRectF& cut) {
        return own.radii.any() && !inside_corners(own, cut);
    }

    // The painter, its clip that of the current mask.
    QPainter& qt() {
        if (painter_clip_ != mask_) {
            painter_clip_ = mask_;
            const QRectF cut = mask_cut(mask_);
            painter_.setClipRect(cut);
            for (std::uint32_t m = mask_; m != 0; m = scene_.masks[m].parent) {
                const ContentMask& own = scene_.masks[m];
                if (rounded_inside(own, cut)) {
                    painter_.setClipPath(rounded_rect(own.own, own.radii), Qt::IntersectClip);
                }
            }
        }
        return painter_;
    }

    // The device pixels of a rectangle that lies on whole ones; none when
    // it does not, or when the painter alone draws.
    std::optional<QRect> whole_device_pixels(const QRectF& r) const {
        if (!pixels_) {
            return std::nullopt;
        }
        const QRectF d(r.x() * scale_, r.y() * scale_, r.width() * scale_, r.height() * scale_);
        // Each edge rounded once: to tell whether it is whole, and where.
        const long edges[4] = {std::lround(d.left()), std::lround(d.top()), std::lround(d.right()),
                               std::lround(d.bottom())};
        const qreal exact[4] = {d.left(), d.top(), d.right(), d.bottom()};
        for (int k = 0; k < 4; ++k) {
            if (!(std::abs(exact[k] - static_cast<qreal>(edges[k])) < 1e-3)) {
                return std::nullopt;
            }
        }
        if (d.isEmpty()) {
            return QRect();
        }
        return QRect(QPoint(static_cast<int>(edges[0]), static_cast<int>(edges[1])),
                     QPoint(static_cast<int>(edges[2]) - 1, static_cast<int>(edges[3]) - 1));
    }

    // A rectangle in an opaque colour: written straight into the pixels
    // when it lies on whole ones.
    void fill(const QRectF& logical, const QColor& colour) {
        if (pixel_clip_ && colour.alpha() == 255) {
            if (const std::optional<QRect> device = whole_device_pixels(logical)) {
                pixels_->fill(*device, colour.rgba(), *pixel_clip_);
                return;
            }
        }
        qt().fillRect(logical, colour);
    }

    // The pixels `from` of an image of device pixels, their top left at the
    // whole device pixel `at`: copied, not filtered.
    void copy(QPoint at, const QImage& image, const QRect& from) {
        if (pixel_clip_ && PixelTarget::draws(image)) {
            pixels_->draw(at, image, from, *pixel_clip_);
            return;
        }
        QPainter& painter = qt();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(QPointF(at) / scale_, QSizeF(from.size()) / scale_), image,
                          QRectF(from));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }

    // Rounded boxes come as images drawn once per look, size and sub-pixel
    // place: filling and stroking their curves each frame is what costs.
    static bool kept_as_image(const Quad& quad) {
        const Bounds& b = quad.bounds;
        return quad.radii.any() && quad.border_style == BorderStyle::Solid &&
               b.width() * b.height() <= 512 * 512;
    }

    void draw(const Quad& quad) {
        if (!kept_as_image(quad)) {
            if (quad.radii.any() || quad.border_style != BorderStyle::Solid) {
                paint_quad(qt(), quad);
                return;
            }
            if (quad.background) {
                fill(qt_rect(quad.bounds), qt_color(*quad.background));
            }
            if (has_border(quad)) {
                const QColor colour = qt_color(quad.border_color);
                for (const QRectF& side : square_border(quad)) {
                    fill(side, colour);
                }
            }
            return;
        }
        QPoint corner;
        const QImage image = quad_image(quad, corner);
        copy(corner, image, image.rect());
    }

    // A large box only where opaque primitives painted later leave it: the
    // device pixels of `parts`.
    void draw_parts(const Quad& quad, const std::vector<QRect>& parts) {
        auto logical = [this](const QRect& r) {
            return QRectF(r.x() / scale_, r.y() / scale_, r.width() / scale_, r.height() / scale_);
        };
        if (!kept_as_image(quad)) {
            const QColor colour = qt_color(*quad.background);
            for (const QRect& part : parts) {
                fill(logical(part), colour);
            }
            return;
        }
        QPoint corner;
        const QImage image = quad_image(quad, corner);
        const QRect extent(corner, image.size());
        for (const QRect& part : parts) {
            const QRect shown = intersection(part, extent);
            if (!shown.isEmpty()) {
                copy(shown.topLeft(), image, shown.translated(-corner));
            }
        }
    }

    // A rounded box's kept image, and the device pixel its top left lies on.
    QImage quad_image(const Quad& quad, QPoint& corner) {
        const Bounds& b = quad.bounds;
        const double x = b.left() * scale_;
        const double y = b.top() * scale_;
        const QPointF fraction(x - std::floor(x), y - std::floor(y));
        Hasher h;
        h.add(b.size).add(quad.radii).add(quad.background.has_value());
        h.add(quad.background.value_or(Hsla{})).add(quad.border_widths).add(quad.border_color);
        h.add(fraction.x()).add(fraction.y()).add(scale_);
        QImage image;
        if (ImageCache::Entry* kept = owner_->quads_.find(h.value(), owner_->frame_)) {
            image = kept->image;
        } else {
            image = QImage(static_cast<int>(std::ceil(b.width() * scale_ + fraction.x())) + 1,
                           static_cast<int>(std::ceil(b.height() * scale_ + fraction.y())) + 1,
                           QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.translate(fraction);
                painter.scale(scale_, scale_);
                Quad at_origin = quad;
                at_origin.bounds.origin = {};
                paint_quad(painter, at_origin);
            }
            image.setDevicePixelRatio(scale_);
            owner_->quads_.insert(h.value(), image, {}, owner_->frame_);
        }
        corner = QPoint(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
        return image;
    }

    static bool has_border(const Quad& quad) {
        const Edges<float>& w = quad.border_widths;
        return std::max({w.top, w.right, w.bottom, w.left}) > 0;
    }

    // A square box's border: its top, bottom, left and right sides.
    static std::array<QRectF, 4> square_border(const Quad& quad) {
        const Bounds& b = quad.bounds;
        const Edges<float>& w = quad.border_widths;
        const float middle = b.height() - w.top - w.bottom;
        return {QRectF(b.left(), b.top(), b.width(), w.top),
                QRectF(b.left(), b.bottom() - w.bottom, b.width(), w.bottom),
                QRectF(b.left(), b.top() + w.top, w.left, middle),
                QRectF(b.right() - w.right, b.top() + w.top, w.right, middle)};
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
        if (!has_border(quad)) {
            return;
        }
        const Edges<float>& w = quad.border_widths;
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
            for (const QRectF& side : square_border(quad)) {
                painter.fillRect(side, color);
            }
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
        QImage image;
        QPointF origin;
        if (ImageCache::Entry* kept = owner_->shadows_.find(h.value(), owner_->frame_)) {
            image = kept->image;
            origin = kept->origin;
        } else {
            image = shadow_image(key_size, s, origin);
            owner_->shadows_.insert(h.value(), image, origin, owner_->frame_);
        }
        const QPointF at = QPointF(s.box.left(), s.box.top()) + origin;
        QPainter& painter = qt();
        if (!sliced) {
            painter.drawImage(at, image);
            return;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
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
                    painter.drawImage(target, image, source);
                }
            }
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }

    void draw(const PathPrimitive& p) {
        Bounds b = path_bounds(p.path, p.stroke_width / 2 + 1);
        // Large paths (waveforms, an automation lane's line of a few points
        // across the view: stroking is what costs) that stay from one frame
        // to the next are drawn once into an image and kept; one shown in a
        // single frame is filled straight onto the target, once.
        if (b.width() * b.height() < 4096) {
            paint_path(qt(), p);
            return;
        }
        Hasher h;
        hash_into(h, p);
        h.add(scale_);
        const std::uint64_t key = h.value();
        const QRect device =
            QRectF(b.left() * scale_, b.top() * scale_, b.width() * scale_, b.height() * scale_)
                .toAlignedRect();
        const QPointF at(device.left() / scale_, device.top() / scale_);
        if (ImageCache::Entry* kept = owner_->paths_.find(key, owner_->frame_)) {
            blit(at, kept->image);
            return;
        }
        auto [seen, first] = owner_->paths_seen_.try_emplace(key, owner_->frame_);
        if (first || seen->second == owner_->frame_) {
            seen->second = owner_->frame_;
            ++owner_->stats_.paths_direct;
            paint_path(qt(), p);
            return;
        }
        owner_->paths_seen_.erase(seen);
        QImage image(device.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(-device.topLeft());
            painter.scale(scale_, scale_);
            paint_path(painter, p);
        }
        image.setDevicePixelRatio(scale_);
        ++owner_->stats_.paths_cached;
        owner_->paths_.insert(key, image, {}, owner_->frame_);
        blit(at, image);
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
            qt().save();
            painter_.setClipPath(rounded_rect(p.bounds, p.radii), Qt::IntersectClip);
        }
        QImage image = qt_image(p.image);
        const double x = p.bounds.left() * scale_;
        const double y = p.bounds.top() * scale_;
        auto whole = [](double v) { return std::abs(v - std::round(v)) < 0.01; };
        if (!rounded && p.opacity >= 1 && whole(x) && whole(y) &&
            std::abs(p.bounds.width() * scale_ - image.width()) < 0.01 &&
            std::abs(p.bounds.height() * scale_ - image.height()) < 0.01) {
            // Pixel for pixel (waveform tiles drawn at the device scale): a
            // blit, not a filtered scale.
            image.setDevicePixelRatio(scale_);
            blit(QPointF(std::round(x) / scale_, std::round(y) / scale_), image);
            return;
        }
        if (p.filter == ImageFilter::Nearest && !rounded && p.opacity >= 1 && pixel_clip_ &&
            PixelTarget::stretches(image)) {
            // A frame of stand-ins stretches most of the view: written
            // straight, eight pixels at a time, not one by one by Qt.
            pixels_->stretch(QRectF(x, y, p.bounds.width() * scale_, p.bounds.height() * scale_),
                             image, *pixel_clip_);
            return;
        }
        qt().setOpacity(p.opacity);
        if (p.filter == ImageFilter::Nearest) {
            // The raster engine's untransformed scaling blends each row from
            // the source pixel it lands in, without filtering; it scales an
            // indexed image by another path, which blends its edges.
            if (image.format() == QImage::Format_Indexed8) {
                image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            }
            painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter_.drawImage(qt_rect(p.bounds), image);
            painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
        } else {
            painter_.drawImage(qt_rect(p.bounds), image);
        }
        painter_.setOpacity(1);
        if (rounded) {
            painter_.restore();
        }
    }

    void draw(const MaskPrimitive& p) {
        Hasher h;
        h.add(p.mask.serial()).add(p.color);
        QImage image;
        if (ImageCache::Entry* kept = owner_->masks_.find(h.value(), owner_->frame_)) {
            image = kept->image;
        } else {
            image = tinted(qt_image(p.mask), qt_color(p.color));
            owner_->masks_.insert(h.value(), image, {}, owner_->frame_);
        }
        qt().drawImage(qt_rect(p.bounds), image);
    }

    // Whether a large box drawn only where later primitives leave it (it
    // may be missing under the rectangle this time and not the next) paints
    // all of the rectangle but what `hidden` (device pixels that opaque
    // primitives over it paint) holds; other primitives paint what they
    // reach.
    bool painted_under(std::size_t primitive, const QRect& rect, std::span<const QRect> hidden) {
        const Parts* shown = parts_of(primitive);
        return shown == nullptr || covered_by(device_pixels(rect), *shown, hidden);
    }

    // Whether the parts and the other rectangles together cover all of
    // `target` (a run's place, one line of text): marked row by row in a
    // bit map of its pixels.
    bool covered_by(const QRect& target, const Parts& parts, std::span<const QRect> more) {
        if (target.isEmpty()) {
            return true;
        }
        constexpr int BITS = 64;
        const int words = (target.width() + BITS - 1) / BITS;
        std::vector<std::uint64_t>& rows = coverage_;
        rows.assign(static_cast<std::size_t>(words) * static_cast<std::size_t>(target.height()), 0);
        auto mark = [&](const QRect& r) {
            const QRect met = intersection(r, target);
            if (met.isEmpty()) {
                return;
            }
            const std::size_t top = static_cast<std::size_t>(met.top() - target.top());
            set_bits(rows.data() + top * static_cast<std::size_t>(words),
                     static_cast<std::size_t>(words), met.height(), met.left() - target.left(),
                     met.right() - target.left());
        };
        parts.each_near(target, mark);
        for (const QRect& r : more) {
            mark(r);
        }
        const int tail = target.width() - (words - 1) * BITS;
        const std::uint64_t last =
            tail == BITS ? ~std::uint64_t{0} : (std::uint64_t{1} << tail) - 1;
        for (int y = 0; y < target.height(); ++y) {
            const std::uint64_t* row = rows.data() + static_cast<std::size_t>(y) * words;
            if (!std::all_of(row, row + words - 1,
                             [](std::uint64_t w) { return w == ~std::uint64_t{0}; }) ||
                row[words - 1] != last) {
                return false;
            }
        }
        return true;
    }

    // Where a run's image goes: the font's ascent and descent with a margin,
    // from a whole device pixel.
    struct RunPlace {
        Bounds area;       // in the scene's coordinates
        QPointF fraction;  // of a device pixel, where the area starts
        QSize size;        // device pixels
        QPointF at;        // the image's top left, on a whole device pixel
        QRect rect() const {
            // At scale one the place starts on a whole pixel: its aligned
            // rectangle is itself.
            return scale == 1 ? QRect(at.toPoint(), size)
                              : QRectF(at, QSizeF(size) / scale).toAlignedRect();
        }
        qreal scale;
    };
    RunPlace place_of(const GlyphRun& run) const {
        const float ascent = owner_->texts_->glyph_runs(run.text, run.font, run.size).ascent;
        const Bounds area{{run.origin.x - 2, run.origin.y - ascent - 2},
                          {run.width + 4, ascent + 0.35f * run.size + 4}};
        const QPointF device(area.left() * scale_, area.top() * scale_);
        const QPoint corner(static_cast<int>(std::floor(device.x())),
                            static_cast<int>(std::floor(device.y())));
        const QPointF fraction = device - QPointF(corner);
        const QSize size(static_cast<int>(std::ceil(area.width() * scale_ + fraction.x())) + 1,
                         static_cast<int>(std::ceil(area.height() * scale_ + fraction.y())) + 1);
        return {area, fraction, size, QPointF(corner.x() / scale_, corner.y() / scale_), scale_};
    }

    void draw(const GlyphRun& run) {
        if (owner_->texts_ == nullptr) {
            qt().setPen(qt_color(run.color));
            painter_.setFont(qt_font(run.font, run.size));
            painter_.drawText(QPointF(run.origin.x, run.origin.y),
                              QString::fromStdString(run.text));
            painter_.setPen(Qt::NoPen);
            return;
        }
        // A run that stays where it is over what lies below it is drawn
        // once into an image at its sub-pixel place, and then copied
        // wherever whole pixels move it: blending glyphs one by one is what
        // text costs. The glyphs are blended over the very pixels they land
        // on (an opaque box's colour, or a copy of the target), so the copy
        // looks as the text drawn anew.
        const RunPlace place = place_of(run);
        Hasher h;
        h.add(run.text).add(run.font.family.hash()).add(run.font.weight).add(run.size);
        h.add(run.color).add(run.width).add(place.fraction.x()).add(place.fraction.y());
        h.add(scale_);
        const QImage* kept = nullptr;
        const Below below = below_of(place);
        if (const std::optional<Hsla> backdrop = below.backdrop) {
            h.add(*backdrop);
            kept = kept_run(h.value(), [&] { return run_over_colour(run, place, *backdrop); });
        } else if (below.key) {
            h.add(std::uint8_t{1}).add(*below.key);
            kept = kept_run(h.value(), [&] { return run_over_target(run, place); });
        }
        if (kept != nullptr) {
            blit(place.at, *kept);
            ++owner_->stats_.texts_copied;
        } else {
            paint_run(qt(), run, {run.origin.x, run.origin.y});
        }
    }

    // The run's kept image; from the run's second frame on, `make` makes it
    // (a null image when it cannot be kept). None: draw the run itself.
    template <class Make>
    const QImage* kept_run(std::uint64_t key, Make make) {
        if (ImageCache::Entry* kept = owner_->texts_cache_.find(key, owner_->frame_)) {
            return &kept->image;
        }
        if (owner_->texts_refused_.contains(key)) {
            return nullptr;
        }
        auto [seen, first] = owner_->texts_seen_.try_emplace(key, owner_->frame_);
        if (first || seen->second == owner_->frame_) {
            seen->second = owner_->frame_;
            return nullptr;
        }
        owner_->texts_seen_.erase(seen);
        QImage image = make();
        if (image.isNull()) {
            owner_->texts_refused_.insert(key);
            return nullptr;
        }
        image.setDevicePixelRatio(scale_);
        ImageCache::Entry* entry =
            owner_->texts_cache_.insert(key, std::move(image), {}, owner_->frame_);
        return entry != nullptr ? &entry->image : nullptr;
    }

    // The run over an opaque colour, only its glyphs' pixels kept: the rest
    // leaves what neighbours painted there (the line above reaching down)
    // as it is.
    QImage run_over_colour(const GlyphRun& run, const RunPlace& place, Hsla backdrop) const {
        QImage image(place.size, QImage::Format_ARGB32_Premultiplied);
        const QColor behind = qt_color(backdrop);
        image.fill(behind);
        draw_run_into(image, run, place);
        const QRgb plain = behind.rgba();
        return glyph_pixels(std::move(image), [plain](int, int) { return plain; });
    }

    // The run over a copy of the target's pixels there, which is what the
    // key of the primitives below stands for; its glyphs' pixels kept when
    // they are opaque.
    QImage run_over_target(const GlyphRun& run, const RunPlace& place) const {
        const auto* target = dynamic_cast<const QImage*>(painter_.device());
        const QRect device(QPoint(static_cast<int>(std::lround(place.at.x() * scale_)),
                                  static_cast<int>(std::lround(place.at.y() * scale_))),
                           place.size);
        if (target == nullptr || !target->rect().contains(device)) {
            return {};
        }
        // Drawn in the target's own format, so that the glyphs blend as
        // there.
        QImage before = target->copy(device);
        before.setDevicePixelRatio(1);
        QImage image = before.copy();
        draw_run_into(image, run, place);
        const QImage old = before.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage kept = glyph_pixels(
            image.convertToFormat(QImage::Format_ARGB32_Premultiplied), [&old](int x, int y) {
                return reinterpret_cast<const QRgb*>(old.constScanLine(y))[x];
            });
        for (int y = 0; y < kept.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(kept.constScanLine(y));
            if (std::any_of(line, line + kept.width(),
                            [](QRgb c) { return c != 0 && qAlpha(c) != 255; })) {
                return {};  // copied over other pixels, it would not blend as drawn
            }
        }
        return kept;
    }

    void draw_run_into(QImage& image, const GlyphRun& run, const RunPlace& place) const {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(place.fraction);
        painter.scale(scale_, scale_);
        paint_run(painter, run,
                  {run.origin.x - place.area.left(), run.origin.y - place.area.top()});
    }

    // The pixels the glyphs changed from what `before(x, y)` gives, the
    // others transparent.
    template <class Before>
    static QImage glyph_pixels(QImage after, Before before) {
        for (int y = 0; y < after.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(after.scanLine(y));
            for (int x = 0; x < after.width(); ++x) {
                if (line[x] == before(x, y)) {
                    line[x] = 0;
                }
            }
        }
        return after;
    }

    // What lies under a run's place: the colour of the opaque box there
    // (backdrop_of()), or else a key of what the primitives painted before
    // the current one put under it, relative to that place, so that it
    // holds wherever whole device pixels move them all; no key when it
    // cannot be told (a path below, which is hashed where it lies, the
    // place outside the pass, or too much below).
    struct Below {
        std::optional<Hsla> backdrop;
        std::optional<std::uint64_t> key;
    };
    // One walk down for both: the backdrop is the first primitive below
    // that is not text, which the key's walk meets first too.
    Below below_of(const RunPlace& place) {
        const QRect rect = place.rect();
        if (!encloses(region_bounds_, rect)) {
            // The target outside the pass is last frame's.
            return {backdrop_of(rect), std::nullopt};
        }
        const Point by{static_cast<float>(-place.at.x()), static_cast<float>(-place.at.y())};
        const QRectF logical(place.at, QSizeF(place.size) / scale_);
        const Bounds within{
            {static_cast<float>(logical.left()), static_cast<float>(logical.top())},
            {static_cast<float>(logical.width()), static_cast<float>(logical.height())}};
        Hasher h;
        enum class Base : std::uint8_t { Cleared, Box, Unknown } base = Base::Cleared;
        // What the opaque primitives looked at paint in full: what lies under
        // them there does not show.
        std::vector<QRect>& hidden = hidden_;
        hidden.clear();
        const QRect rect_pixels = device_pixels(rect);
        std::optional<Hsla> backdrop;
        bool only_text_yet = true;
        const bool looked = each_below(rect, [&](std::size_t j) {
            const Primitive& below = scene_.primitives[j];
            std::optional<bool> box;  // whether it shows its background alone over the place
            if (only_text_yet && !std::holds_alternative<GlyphRun>(below.kind)) {
                only_text_yet = false;
                box = shows_background_over(below, rect);
                if (*box) {
                    backdrop = std::get<Quad>(below.kind).background;
                    return false;
                }
            }
            if (!painted_under(j, rect, hidden) ||
                std::holds_alternative<PathPrimitive>(below.kind)) {
                base = Base::Unknown;
                return false;
            }
            hash_shown(h, below, scene_, by, &within);
            if (box.has_value() ? *box : shows_background_over(below, rect)) {
                base = Base::Box;  // nothing under it shows
                return false;
            }
            const Parts* drawn = parts_of(j);
            for (const Bounds& part : solid_parts(below)) {
                const QRect whole = intersection(whole_pixels_inside(part, scale_), rect_pixels);
                if (whole.isEmpty()) {
                    continue;
                }
                if (drawn == nullptr) {
                    hidden.push_back(whole);
                    continue;
                }
                // Only the parts that may meet it: the canvas has many.
                drawn->each_near(whole, [&](const QRect& shown) {
                    if (const QRect painted = intersection(whole, shown); !painted.isEmpty()) {
                        hidden.push_back(painted);
                    }
                });
            }
            return true;
        });
        if (backdrop) {
            return {backdrop, std::nullopt};
        }
        // Down to the pass's cleared pixels, unless an opaque box stood for
        // them.
        if (!looked || base == Base::Unknown || (base == Base::Cleared && pass_covered_)) {
            return {};
        }
        return {std::nullopt, h.value()};
    }

    // Whether an opaque box shows its background alone over all of the
    // rectangle: inside its borders, clear of its rounded corners and of
    // its clip's.
    bool shows_background_over(const Primitive& primitive, const QRect& rect) const {
        const Quad* quad = std::get_if<Quad>(&primitive.kind);
        if (quad == nullptr || !quad->background || quad->background->a < 1) {
            return false;
        }
        auto most = [](const Corners& r) {
            return std::max({r.top_left, r.top_right, r.bottom_right, r.bottom_left});
        };
        const Edges<float>& w = quad->border_widths;
        const Bounds inner{
            {quad->bounds.left() + w.left, quad->bounds.top() + w.top},
            {quad->bounds.width() - w.left - w.right, quad->bounds.height() - w.top - w.bottom}};
        const float r = std::max(most(quad->radii.clamped_to(quad->bounds.size)) -
                                     std::min({w.top, w.right, w.bottom, w.left}),
                                 0.0f);
        Bounds clip = scene_.masks[primitive.mask].bounds;
        for (std::uint32_t m = primitive.mask; m != 0; m = scene_.masks[m].parent) {
            if (scene_.masks[m].radii.any()) {
                clip = clip.intersect(scene_.masks[m].own.dilated(-most(scene_.masks[m].radii)));
            }
        }
        // A rounded box is whole in the middle band of either axis; and it
        // is convex: it holds a rectangle whose four corners it holds.
        const Bounds bands[2] = {
            {{inner.left() + r, inner.top()}, {inner.width() - 2 * r, inner.height()}},
            {{inner.left(), inner.top() + r}, {inner.width(), inner.height() - 2 * r}}};
        const QRectF wanted(rect);
        if (std::ranges::any_of(bands, [&](const Bounds& band) {
                return qt_rect(band.intersect(clip)).contains(wanted);
            })) {
            return true;
        }
        if (inner.width() < 2 * r || inner.height() < 2 * r ||
            !qt_rect(inner.intersect(clip)).contains(wanted)) {
            return false;
        }
        const QPointF corners[4] = {wanted.topLeft(), wanted.topRight(), wanted.bottomLeft(),
                                    wanted.bottomRight()};
        return std::ranges::all_of(corners,
                                   [&](QPointF p) { return clear_of_curves(inner, r, p); });
    }

    // Whether a point inside a box is a pixel clear of the curves of its
    // corners of radius `r` (the painter draws them as polygons, which cut
    // a little inside them).
    static bool clear_of_curves(const Bounds& box, float r, QPointF p) {
        const double dx =
            p.x() - std::clamp(p.x(), double{box.left() + r}, double{box.right() - r});
        const double dy =
            p.y() - std::clamp(p.y(), double{box.top() + r}, double{box.bottom() - r});
        return dx == 0 || dy == 0 || std::hypot(dx, dy) <= r - 1;
    }

    // The colour under the rectangle when what was painted last there is an
    // opaque box whose background holds all of it; none otherwise.
    std::optional<Hsla> backdrop_of(const QRect& rect) {
        std::optional<Hsla> backdrop;
        each_below(rect, [&](std::size_t j) {
            // Text keeps to its glyphs' pixels (those of a run kept as an
            // image too): the box below a neighbouring line still shows.
            const Primitive& below = scene_.primitives[j];
            if (std::holds_alternative<GlyphRun>(below.kind)) {
                return true;
            }
            if (shows_background_over(below, rect)) {
                backdrop = std::get<Quad>(below.kind).background;
            }
            return false;
        });
        return backdrop;
    }

    // Calls `visit` with the primitives painted in this pass before the
    // current one whose areas meet the rectangle, the latest first, until
    // it returns false; false when it stopped for looking at too many.
    template <class Visit>
    bool each_below(const QRect& rect, Visit visit) {
        // A list's rows lie between its box and its last line's text.
        constexpr std::size_t looked_at = 2048;
        index_cells();
        const QRect shown = intersection(rect, region_bounds_);
        if (shown.isEmpty()) {
            return true;
        }
        // The cells' lists are in paint order: walked down together from
        // the current primitive, each primitive once.
        std::vector<std::pair<const std::uint32_t*, const std::uint32_t*>>& heads = heads_;
        heads.clear();
        const QRect cells = cells_of(shown);
        for (int row = cells.top(); row <= cells.bottom(); ++row) {
            for (int column = cells.left(); column <= cells.right(); ++column) {
                const std::span<const std::uint32_t> below =
                    cells_below_.of(static_cast<std::size_t>(row) * columns_ + column);
                heads.emplace_back(below.data(),
                                   std::lower_bound(below.data(), below.data() + below.size(),
                                                    static_cast<std::uint32_t>(current_)));
            }
        }
        for (std::size_t steps = 0;; ++steps) {
            std::optional<std::uint32_t> next;
            for (const auto& [begin, end] : heads) {
                if (end != begin && (!next || end[-1] > *next)) {
                    next = end[-1];
                }
            }
            if (!next) {
                return true;
            }
            if (steps == looked_at) {
                return false;
            }
            for (auto& [begin, end] : heads) {
                if (end != begin && end[-1] == *next) {
                    --end;
                }
            }
            if (overlaps(areas_[*next], rect) && !covered_[*next] && !visit(*next)) {
                return true;
            }
        }
    }

    // The pass in cells: a run asks only about what reaches into the few
    // cells it lies in, not about a whole row of a wide view.
    static constexpr int CELL_WIDTH = 128;
    static constexpr int CELL_HEIGHT = 64;
    // The cells a rectangle inside the pass reaches into, as columns and
    // rows.
    QRect cells_of(const QRect& r) const {
        const int left = (r.left() - region_bounds_.left()) / CELL_WIDTH;
        const int top = (r.top() - region_bounds_.top()) / CELL_HEIGHT;
        const int right = (r.right() - region_bounds_.left()) / CELL_WIDTH;
        const int bottom = (r.bottom() - region_bounds_.top()) / CELL_HEIGHT;
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }
    // The primitives that reach into each cell of the pass, in paint order,
    // listed when text first asks what lies below it.
    void index_cells() {
        if (indexed_) {
            return;
        }
        indexed_ = true;
        const QRect all = cells_of(region_bounds_);
        columns_ = static_cast<std::size_t>(all.width());
        // Each primitive's cells found once, for the count and the fill.
        std::vector<std::pair<std::uint32_t, QRect>>& reached = reached_;
        reached.clear();
        for (std::size_t i = 0; i < areas_.size(); ++i) {
            const QRect shown = intersection(areas_[i], region_bounds_);
            if (!shown.isEmpty()) {
                reached.emplace_back(static_cast<std::uint32_t>(i), cells_of(shown));
            }
        }
        cells_below_.fill(columns_ * static_cast<std::size_t>(all.height()), [&](auto with) {
            for (const auto& [i, cells] : reached) {
                for (int row = cells.top(); row <= cells.bottom(); ++row) {
                    for (int column = cells.left(); column <= cells.right(); ++column) {
                        with(static_cast<std::size_t>(row) * columns_ + column, i);
                    }
                }
            }
        });
    }

    void paint_run(QPainter& painter, const GlyphRun& run, Point origin) const {
        const ShapedRuns& shaped = owner_->texts_->glyph_runs(run.text, run.font, run.size);
        painter.setPen(qt_color(run.color));
        const QPointF top_left(origin.x, origin.y - shaped.ascent);
        for (const QGlyphRun& glyphs : shaped.runs) {
            painter.drawGlyphRun(top_left, glyphs);
        }
        painter.setPen(Qt::NoPen);
    }

    // An image of device pixels at a whole device pixel: copied, not
    // filtered.
    void blit(QPointF at, const QImage& image) {
        copy(QPoint(static_cast<int>(std::lround(at.x() * scale_)),
                    static_cast<int>(std::lround(at.y() * scale_))),
             image, image.rect());
    }

    ScenePainter* owner_;
    const std::vector<ScenePainter::Footprint>* known_;  // the areas, when damage() saw the scene
    const Scene& scene_;
    QPainter& painter_;
    QRect region_bounds_;  // the pass: everything outside it is clipped
    qreal scale_;
    std::vector<QRect> areas_;
    std::vector<bool> covered_;
    std::size_t current_ = 0;  // the primitive being drawn
    // Large boxes partly under opaque primitives: the rectangles of device
    // pixels they show.
    std::vector<Parts> parts_;
    static constexpr std::int32_t NO_PARTS = -1;
    std::vector<std::int32_t> parts_index_;  // by primitive, into parts_
    const Parts* parts_of(std::size_t primitive) const {
        const std::int32_t at = parts_index_[primitive];
        return at == NO_PARTS ? nullptr : &parts_[static_cast<std::size_t>(at)];
    }
    CoverCells cells_;
    std::vector<QRect> uncovered_;  // mark_covered's, kept for its capacity
    // below_of's and covered_by's, kept for their capacity
    std::vector<QRect> hidden_;
    std::vector<std::uint64_t> coverage_;
    bool pass_covered_ = false;
    std::uint32_t mask_ = 0;
    std::uint32_t painter_clip_ = 0;  // the mask whose clip the painter holds
    // The target's pixels, when fills and copies may be written there, and
    // the current mask's clip in its device pixels when it is a rectangle.
    std::optional<PixelTarget> pixels_;
    std::optional<QRect> pixel_clip_;
    std::vector<std::optional<std::optional<QRect>>> pixel_clips_;  // by mask, once asked
    // What lies in each cell of the pass (index_cells), and the walk's
    // cursors.
    std::size_t columns_ = 0;
    Buckets cells_below_;
    std::vector<std::pair<std::uint32_t, QRect>> reached_;  // index_cells', for its capacity
    std::vector<std::pair<const std::uint32_t*, const std::uint32_t*>> heads_;
    bool indexed_ = false;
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

namespace {
// The union of the rectangles, merged in halves: adding a rectangle at a
// time to a region of many bands costs the square of their number (a
// scrolled view changes a thousand pieces).
QRegion united(std::span<const QRect> rects) {
    constexpr std::size_t ONE_BY_ONE = 8;
    if (rects.size() <= ONE_BY_ONE) {
        QRegion region;
        for (const QRect& rect : rects) {
            region += rect;
        }
        return region;
    }
    const std::size_t half = rects.size() / 2;
    return united(rects.first(half)) | united(rects.subspan(half));
}
}  // namespace

namespace {

// The scroll layers of a scene, in mask order.
void layers_of(const Scene& scene, const std::vector<std::uint64_t>& outer,
               std::vector<ScenePainter::LayerState>& layers) {
    layers.clear();
    for (std::size_t m = 1; m < scene.masks.size(); ++m) {
        const ContentMask& mask = scene.masks[m];
        if (mask.layer != 0) {
            layers.push_back({mask.layer, mask.bounds, mask.layer_offset, outer[mask.parent] == 0});
        }
    }
    std::ranges::stable_sort(layers, {}, &ScenePainter::LayerState::id);
}

// Exactly: content moved by a shade more than whole pixels would not show
// the same pixels moved.
bool on_device_pixels(float logical, qreal scale) {
    const double device = logical * scale;
    return device == std::round(device);
}

// The whole pixels that hold any of the rectangle, and those wholly in it.
QRect outer_rect(const QRectF& r) {
    return r.toAlignedRect();
}
QRect inner_rect(const QRectF& r) {
    const int l = static_cast<int>(std::ceil(r.left()));
    const int t = static_cast<int>(std::ceil(r.top()));
    const int right = static_cast<int>(std::floor(r.right()));
    const int bottom = static_cast<int>(std::floor(r.bottom()));
    return right > l && bottom > t ? QRect(l, t, right - l, bottom - t) : QRect();
}

// Whether a layer's pixels can be moved: the same square bounds on whole
// device pixels, the offset changed by whole device pixels and by less than
// the layer's size.
bool movable(const ScenePainter::LayerState& was, const ScenePainter::LayerState& is, qreal scale) {
    const Bounds& b = is.bounds;
    const Point by = is.offset - was.offset;
    return was.outermost && is.outermost && was.bounds == b && !b.empty() &&
           on_device_pixels(b.left(), scale) && on_device_pixels(b.top(), scale) &&
           on_device_pixels(b.right(), scale) && on_device_pixels(b.bottom(), scale) &&
           on_device_pixels(by.x, scale) && on_device_pixels(by.y, scale) &&
           std::abs(by.x) < b.width() && std::abs(by.y) < b.height();
}

bool holds(const Bounds& outer, const Bounds& inner) {
    return outer.left() <= inner.left() && outer.top() <= inner.top() &&
           outer.right() >= inner.right() && outer.bottom() >= inner.bottom();
}

// An opaque square box with solid borders, in square clips, over all of
// the rectangle, its borders across the move's direction outside it: it
// looks the same wherever a layer's pixels move by `by` under it.
bool plain_cover(const Primitive& primitive, const Scene& scene, const Bounds& area, Point by) {
    const Quad* quad = std::get_if<Quad>(&primitive.kind);
    if (quad == nullptr || !quad->background || quad->background->a < 1 || quad->radii.any() ||
        quad->border_style != BorderStyle::Solid) {
        return false;
    }
    const Edges<float>& w = quad->border_widths;
    if (std::max({w.top, w.right, w.bottom, w.left}) > 0 && quad->border_color.a < 1) {
        return false;
    }
    for (std::uint32_t m = primitive.mask; m != 0; m = scene.masks[m].parent) {
        if (scene.masks[m].radii.any()) {
            return false;
        }
    }
    const Bounds& b = quad->bounds;
    const Bounds inner{{b.left() + (by.x != 0 ? w.left : 0), b.top() + (by.y != 0 ? w.top : 0)},
                       {b.width() - (by.x != 0 ? w.left + w.right : 0),
                        b.height() - (by.y != 0 ? w.top + w.bottom : 0)}};
    return holds(b.intersect(scene.masks[primitive.mask].bounds), area) && holds(inner, area);
}

// Whether a primitive may paint inside the rectangle: its exact reach, not
// its pixels' (a box that ends where a layer starts stays out of it).
bool reaches_into(const Primitive& primitive, const Scene& scene, const Bounds& area) {
    return reach(primitive).intersect(scene.masks[primitive.mask].bounds).intersects(area);
}

struct Moved {
    std::uint64_t id;
    Bounds bounds;
    QRect area;  // the whole pixels of the bounds
    Point by;
    // Where the pixels of `rect` went, inside the layer.
    QRect carried(const QRect& rect) const {
        return outer_rect(QRectF(rect).translated(by.x, by.y)).intersected(area);
    }
};

// The layers whose pixels move, and the bounds (in both frames) of those
// whose content moved otherwise: a layer whose offset changed by part of a
// device pixel, or one whose id is not alone in a frame.
void compare_layers(std::span<const ScenePainter::LayerState> was,
                    std::span<const ScenePainter::LayerState> is, qreal scale,
                    std::vector<Moved>& moved, std::vector<QRect>& changed) {
    auto bounds_of = [](const ScenePainter::LayerState& l) {
        return outer_rect(
            QRectF(l.bounds.left(), l.bounds.top(), l.bounds.width(), l.bounds.height()));
    };
    auto same = [](const ScenePainter::LayerState& a, const ScenePainter::LayerState& b) {
        return a.bounds == b.bounds && a.offset == b.offset && a.outermost == b.outermost;
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < was.size() || j < is.size()) {
        const std::uint64_t id = std::min(i < was.size() ? was[i].id : UINT64_MAX,
                                          j < is.size() ? is[j].id : UINT64_MAX);
        std::size_t i_end = i;
        while (i_end < was.size() && was[i_end].id == id) {
            ++i_end;
        }
        std::size_t j_end = j;
        while (j_end < is.size() && is[j_end].id == id) {
            ++j_end;
        }
        const auto old_ones = was.subspan(i, i_end - i);
        const auto new_ones = is.subspan(j, j_end - j);
        if (old_ones.size() == 1 && new_ones.size() == 1) {
            const auto& a = old_ones[0];
            const auto& b = new_ones[0];
            if (a.offset != b.offset) {
                if (movable(a, b, scale)) {
                    moved.push_back({id, b.bounds, bounds_of(b), b.offset - a.offset});
                } else {
                    changed.push_back(bounds_of(a));
                    changed.push_back(bounds_of(b));
                }
            }
        } else if (!old_ones.empty() && !new_ones.empty() &&
                   !std::ranges::equal(old_ones, new_ones, same)) {
            for (const auto& layer : old_ones) {
                changed.push_back(bounds_of(layer));
            }
            for (const auto& layer : new_ones) {
                changed.push_back(bounds_of(layer));
            }
        }
        i = i_end;
        j = j_end;
    }
    // Layers that overlap and move apart cannot both be moved.
    std::vector<bool> apart(moved.size(), false);
    for (std::size_t a = 0; a < moved.size(); ++a) {
        for (std::size_t b = a + 1; b < moved.size(); ++b) {
            if (moved[a].by != moved[b].by && moved[a].area.intersects(moved[b].area)) {
                apart[a] = apart[b] = true;
            }
        }
    }
    for (std::size_t k = moved.size(); k-- > 0;) {
        if (apart[k]) {
            changed.push_back(moved[k].area);
            moved.erase(moved.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
}

using Footprint = ScenePainter::Footprint;
constexpr std::uint32_t UNMATCHED = UINT32_MAX;

// How many primitives the two frames share at the start and at the end.
struct SharedEnds {
    std::size_t prefix = 0;
    std::size_t suffix = 0;
};

// Most frames change a few primitives in place: what the two frames share
// at the start and at the end matches one to one. `match` gets each
// primitive's match in the last frame, UNMATCHED for the others.
SharedEnds match_ends(std::span<const Footprint> last, std::span<const Footprint> next,
                      std::vector<std::uint32_t>& match) {
    match.assign(next.size(), UNMATCHED);
    SharedEnds ends;
    const std::size_t shorter = std::min(last.size(), next.size());
    while (ends.prefix < shorter && last[ends.prefix].key == next[ends.prefix].key) {
        match[ends.prefix] = static_cast<std::uint32_t>(ends.prefix);
        ++ends.prefix;
    }
    while (ends.suffix < shorter - ends.prefix &&
           last[last.size() - 1 - ends.suffix].key == next[next.size() - 1 - ends.suffix].key) {
        match[next.size() - 1 - ends.suffix] =
            static_cast<std::uint32_t>(last.size() - 1 - ends.suffix);
        ++ends.suffix;
    }
    return ends;
}

// The areas of the frame's primitives: those of the ends `kept` are the
// last frame's (an equal key is equal content in an equal clip), the
// others measured.
void take_areas(const Scene& scene, std::span<const Footprint> last, std::span<Footprint> next,
                SharedEnds kept) {
    for (std::size_t i = 0; i < kept.prefix; ++i) {
        next[i].area = last[i].area;
    }
    for (std::size_t k = 0; k < kept.suffix; ++k) {
        next[next.size() - 1 - k].area = last[last.size() - 1 - k].area;
    }
    for (std::size_t i = kept.prefix; i < next.size() - kept.suffix; ++i) {
        next[i].area = area_of(scene.primitives[i], scene);
    }
}

// In between the shared ends, each primitive matches the first unmatched
// equal one of the last frame. A match must come later in paint order than
// the match before it; one that does not changed places, and counts as
// changed. The last frame's keys are sorted once (into `olds`); each run
// of equal keys is taken from its front. Gives which primitives of the
// last frame were matched.
std::vector<bool> match_between(std::span<const Footprint> last, std::span<const Footprint> next,
                                SharedEnds ends,
                                std::vector<std::pair<std::uint64_t, std::uint32_t>>& olds,
                                std::vector<std::uint32_t>& taken,
                                std::vector<std::uint32_t>& match, std::vector<QRect>& changed) {
    olds.clear();
    for (std::size_t i = ends.prefix; i < last.size() - ends.suffix; ++i) {
        olds.emplace_back(last[i].key, static_cast<std::uint32_t>(i));
    }
    std::ranges::sort(olds);
    taken.assign(olds.size(), 0);
    std::vector<bool> matched(last.size(), false);
    for (std::size_t i = 0; i < ends.prefix; ++i) {
        matched[i] = true;
    }
    for (std::size_t k = 0; k < ends.suffix; ++k) {
        matched[last.size() - 1 - k] = true;
    }
    std::size_t next_old = 0;
    for (std::size_t i = ends.prefix; i < next.size() - ends.suffix; ++i) {
        const Footprint& f = next[i];
        auto group = std::ranges::lower_bound(olds, std::pair{f.key, std::uint32_t{0}});
        auto start = static_cast<std::size_t>(group - olds.begin());
        std::size_t candidate = start < olds.size() ? start + taken[start] : olds.size();
        if (candidate < olds.size() && olds[candidate].first == f.key &&
            olds[candidate].second >= next_old) {
            next_old = olds[candidate].second + 1;
            matched[olds[candidate].second] = true;
            match[i] = olds[candidate].second;
            ++taken[start];
        } else if (!f.area.isEmpty()) {
            changed.push_back(f.area);
        }
    }
    return matched;
}

// What the last frame had and this one lost: where it was, and where a
// moved layer carried its pixels.
void damage_lost(std::span<const Footprint> last, SharedEnds ends, const std::vector<bool>& matched,
                 std::span<const Moved> moved, std::vector<QRect>& changed) {
    for (std::size_t i = ends.prefix; i < last.size() - ends.suffix; ++i) {
        if (!matched[i] && !last[i].area.isEmpty()) {
            changed.push_back(last[i].area);
            for (const Moved& layer : moved) {
                if (last[i].area.intersects(layer.area)) {
                    changed.push_back(layer.carried(last[i].area));
                }
            }
        }
    }
}

// A moved layer: the strip its pixels left, and what lies over or under it
// without moving with it, where it was (and where the move carried its
// pixels) and where it is. A plain opaque fill under all of the layer looks
// the same after the move. Another layer that moved as far moves what it
// holds along, but for the strip where the move carried its pixels past its
// edges.
void damage_around_move(const Moved& layer, std::span<const Moved> moved, const Scene& scene,
                        std::span<const Footprint> last, std::span<const Footprint> next,
                        std::span<const std::uint32_t> match, std::vector<QRect>& changed) {
    const QRegion left = QRegion(layer.area) -
                         QRegion(inner_rect(QRectF(layer.area).translated(layer.by.x, layer.by.y)));
    changed.insert(changed.end(), left.begin(), left.end());
    for (const Moved& other : moved) {
        if (other.id != layer.id && other.by == layer.by) {
            const QRegion past = QRegion(layer.carried(other.area)) - QRegion(other.area);
            changed.insert(changed.end(), past.begin(), past.end());
        }
    }
    auto moves_along = [&](std::uint64_t id) {
        return id == layer.id || std::ranges::any_of(moved, [&](const Moved& other) {
                   return other.id == id && other.by == layer.by;
               });
    };
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (match[i] == UNMATCHED || (next[i].layer != 0 && moves_along(next[i].layer))) {
            continue;
        }
        const Primitive& primitive = scene.primitives[i];
        const QRect& was = last[match[i]].area;
        // What another layer moved otherwise was elsewhere before.
        const bool over = reaches_into(primitive, scene, layer.bounds) ||
                          (next[i].layer != 0 && was.intersects(layer.area));
        if (!over || plain_cover(primitive, scene, layer.bounds, layer.by)) {
            continue;
        }
        changed.push_back(was);
        changed.push_back(layer.carried(was));
        changed.push_back(next[i].area);
    }
}

// The union of the changed rectangles inside the window; none when most of
// the window changed, since one full repaint is cheaper than many pieces.
// A primitive that changed counts where it was and where it is, so the
// summed areas may reach twice the window before the union does.
std::optional<QRegion> part_of_window(std::vector<QRect>& changed, const QRect& whole) {
    const double window_area = static_cast<double>(whole.width()) * whole.height();
    double summed = 0;
    for (QRect& rect : changed) {
        summed += static_cast<double>(rect.width()) * rect.height();
        if (summed > 2 * window_area) {
            return std::nullopt;
        }
        rect = rect.intersected(whole);
    }
    QRegion region = united(changed);
    double area = 0;
    for (const QRect& rect : region) {
        area += static_cast<double>(rect.width()) * rect.height();
    }
    if (area > window_area / 2) {
        return std::nullopt;
    }
    return region;
}

// Layers that move as far move together, once: the pixels that stay inside
// their layer.
void gather_moves(std::span<const Moved> moved, std::vector<LayerMove>& moves) {
    for (const Moved& layer : moved) {
        const QRect kept =
            inner_rect(QRectF(layer.area).translated(-layer.by.x, -layer.by.y)) & layer.area;
        auto same = std::ranges::find(moves, layer.by, &LayerMove::by);
        if (same == moves.end()) {
            moves.push_back({QRegion(kept), layer.by});
        } else {
            same->area += kept;
        }
    }
}

}  // namespace

QRegion ScenePainter::damage(const Scene& scene, Repaint mode, qreal scale) {
    const QSize size(static_cast<int>(std::ceil(scene.viewport.width)),
                     static_cast<int>(std::ceil(scene.viewport.height)));
    const QRect whole(QPoint(0, 0), size);
    moves_.clear();
    // The frame before becomes `last`; its buffer is reused next time.
    std::swap(last_, previous_);
    std::swap(layers_, previous_layers_);
    std::vector<Footprint>& last = previous_;
    std::vector<Footprint>& next = last_;
    content_shifts(scene, shifts_);
    clip_keys(scene, shifts_, clip_keys_);
    outer_layers(scene, outer_);
    layers_of(scene, outer_, layers_);
    next.resize(scene.primitives.size());
    for (std::size_t i = 0; i < next.size(); ++i) {
        const Primitive& primitive = scene.primitives[i];
        next[i].key = content_key(primitive, shifts_, clip_keys_);
        next[i].layer = outer_[primitive.mask];
    }
    footprints_ready_ = true;
    const bool resized = std::exchange(last_size_, size) != size;
    if (mode == Repaint::Full || resized || last.empty()) {
        take_areas(scene, last, next, {});
        return whole;
    }
    std::vector<QRect> changed;
    std::vector<Moved> moved;
    compare_layers(previous_layers_, layers_, scale, moved, changed);
    const SharedEnds ends = match_ends(last, next, match_);
    // Content that scrolled keeps its key but not its place.
    const bool scrolled = !moved.empty() || !changed.empty();
    take_areas(scene, last, next, scrolled ? SharedEnds{} : ends);
    const std::vector<bool> matched =
        match_between(last, next, ends, sorted_, taken_, match_, changed);
    damage_lost(last, ends, matched, moved, changed);
    for (const Moved& layer : moved) {
        damage_around_move(layer, moved, scene, last, next, match_, changed);
    }
    const std::optional<QRegion> region = part_of_window(changed, whole);
    if (!region) {
        return whole;
    }
    gather_moves(moved, moves_);
    return *region;
}

namespace {
std::size_t bytes_of(const QImage& image) {
    return static_cast<std::size_t>(image.sizeInBytes());
}
}  // namespace

ImageCache::Entry* ImageCache::find(std::uint64_t key, std::uint64_t frame) {
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        return nullptr;
    }
    found->second.used = frame;
    return &found->second;
}

ImageCache::Entry* ImageCache::insert(std::uint64_t key, QImage image, QPointF origin,
                                      std::uint64_t frame) {
    const std::size_t size = bytes_of(image);
    if (size > budget_) {
        return nullptr;
    }
    if (auto old = entries_.find(key); old != entries_.end()) {
        bytes_ -= bytes_of(old->second.image);
        entries_.erase(old);
    }
    if (bytes_ + size > budget_) {
        drop_least_recent(bytes_ + size - budget_);
    }
    bytes_ += size;
    return &(entries_[key] = Entry{std::move(image), origin, frame});
}

void ImageCache::drop_least_recent(std::size_t needed) {
    // Oldest first; it runs only when the budget is reached, and frees at
    // least a quarter of it, so that a cache at its budget does not sort on
    // every insert.
    needed = std::max(needed, budget_ / 4);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> by_use;  // (used, key)
    by_use.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) {
        by_use.emplace_back(entry.used, key);
    }
    std::ranges::sort(by_use);
    std::size_t freed = 0;
    for (const auto& [used, key] : by_use) {
        if (freed >= needed) {
            break;
        }
        auto found = entries_.find(key);
        freed += bytes_of(found->second.image);
        entries_.erase(found);
    }
    bytes_ -= std::min(freed, bytes_);
}

void ImageCache::sweep(std::uint64_t frame) {
    constexpr std::uint64_t kept_frames = 60;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.used + kept_frames < frame) {
            bytes_ -= bytes_of(it->second.image);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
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
        for (ImageCache* cache : {&shadows_, &paths_, &masks_, &quads_, &texts_cache_}) {
            cache->sweep(frame_);
        }
        for (auto* seen : {&paths_seen_, &texts_seen_}) {
            std::erase_if(*seen, [this](const auto& entry) { return entry.second + 2 < frame_; });
        }
        texts_refused_.clear();
    }
    if (texts_ != nullptr) {
        texts_->end_frame();
    }
}

QImage qt_image(const Image& image) {
    // Opaque pixels as Qt's own opaque format, which the painter copies
    // rather than blends.
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    switch (image.format()) {
        case PixelFormat::Alpha8:
            format = QImage::Format_Alpha8;
            break;
        case PixelFormat::Bgra8:
            format = QImage::Format_ARGB32;
            break;
        case PixelFormat::Bgrx8:
            format = QImage::Format_RGB32;
            break;
        case PixelFormat::Indexed8:
            format = QImage::Format_Indexed8;
            break;
        case PixelFormat::Bgra8Premultiplied:
            break;
    }
    QImage made(image.pixels().data(), static_cast<int>(image.width()),
                static_cast<int>(image.height()),
                static_cast<qsizetype>(image.width() * image.bytes_per_pixel()), format);
    if (format == QImage::Format_Indexed8) {
        // Opaque colours: Qt's straight alpha and our premultiplied agree.
        made.setColorTable(QList<QRgb>(image.palette().begin(), image.palette().end()));
    }
    return made;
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
