/*
 * Float value types for positions, sizes and rectangles, compared member by member with exact
 * equality.
 */
#pragma once

#include <algorithm>

namespace fw {

// Logical pixels.
struct Point {
    float x = 0;
    float y = 0;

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

    // `size` cut to `area` and centred in it.
    static Bounds centered(Size size, const Bounds& area) {
        // A size of 800 × 600 in a 1000 × 500 area at (0, 0) is cut to 800 × 500 and placed at
        // (100, 0).
        Size cut{std::min(size.width, area.size.width), std::min(size.height, area.size.height)};
        return {{area.origin.x + (area.size.width - cut.width) / 2,
                 area.origin.y + (area.size.height - cut.height) / 2},
                cut};
    }

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace fw
