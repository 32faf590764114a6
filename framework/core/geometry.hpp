#pragma once

#include <algorithm>

namespace fw {

// Logical pixels.
struct Point {
    float x = 0;
    float y = 0;

    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    float width = 0;
    float height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct Bounds {
    Point origin;
    Size size;

    float left() const { return origin.x; }
    float top() const { return origin.y; }
    float right() const { return origin.x + size.width; }
    float bottom() const { return origin.y + size.height; }
    float width() const { return size.width; }
    float height() const { return size.height; }
    bool empty() const { return size.width <= 0 || size.height <= 0; }

    bool contains(Point p) const {
        return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom();
    }
    // The point at fractions (fx, fy) of the size from the origin.
    Point at(float fx, float fy) const {
        return {origin.x + fx * size.width, origin.y + fy * size.height};
    }
    Bounds intersect(const Bounds& other) const {
        float l = std::max(left(), other.left());
        float t = std::max(top(), other.top());
        float r = std::min(right(), other.right());
        float b = std::min(bottom(), other.bottom());
        return {{l, t}, {std::max(r - l, 0.0f), std::max(b - t, 0.0f)}};
    }
    bool intersects(const Bounds& other) const { return !intersect(other).empty(); }
    Bounds translated(Point by) const { return {origin + by, size}; }
    // Grows (or with negative amounts shrinks) every side.
    Bounds dilated(float by) const {
        return {{origin.x - by, origin.y - by},
                {std::max(size.width + 2 * by, 0.0f), std::max(size.height + 2 * by, 0.0f)}};
    }

    // `size` cut to `area` and centred in it.
    static Bounds centered(Size size, const Bounds& area) {
        Size cut{std::min(size.width, area.size.width), std::min(size.height, area.size.height)};
        return {{area.origin.x + (area.size.width - cut.width) / 2,
                 area.origin.y + (area.size.height - cut.height) / 2},
                cut};
    }

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace fw
