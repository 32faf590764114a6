#pragma once

#include <algorithm>
#include <cmath>

namespace fw {

// Logical pixels, f32, window coordinates unless said otherwise.
struct Point {
    float x = 0;
    float y = 0;

    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend bool operator==(Point, Point) = default;
};

struct Size {
    float width = 0;
    float height = 0;

    friend bool operator==(Size, Size) = default;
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

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

template <class T>
struct Edges {
    T top{};
    T right{};
    T bottom{};
    T left{};

    static Edges all(T v) { return {v, v, v, v}; }
    friend bool operator==(const Edges&, const Edges&) = default;
};

struct Corners {
    float top_left = 0;
    float top_right = 0;
    float bottom_right = 0;
    float bottom_left = 0;

    static Corners all(float r) { return {r, r, r, r}; }
    bool any() const { return top_left > 0 || top_right > 0 || bottom_right > 0 || bottom_left > 0; }
    // Radii that fit the size: 9999 means fully round.
    Corners clamped_to(Size size) const {
        float most = std::max(std::min(size.width, size.height) / 2, 0.0f);
        return {std::min(top_left, most), std::min(top_right, most), std::min(bottom_right, most),
                std::min(bottom_left, most)};
    }
    friend bool operator==(const Corners&, const Corners&) = default;
};

}  // namespace fw
