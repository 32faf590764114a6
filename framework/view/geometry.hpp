/*
 * Holds one value per side or corner of a box, compared member by member, and cuts corner radii
 * down to what a given size can hold.
 */
#pragma once

#include <algorithm>

#include "framework/core/geometry.hpp"

namespace fw {

template <class T>
struct Edges {
    T top{};
    T right{};
    T bottom{};
    T left{};

    static constexpr Edges all(T v) { return {v, v, v, v}; }
    friend bool operator==(const Edges&, const Edges&) = default;
};

struct Corners {
    float top_left = 0;
    float top_right = 0;
    float bottom_right = 0;
    float bottom_left = 0;

    static Corners all(float r) { return {r, r, r, r}; }
    bool any() const {
        return top_left > 0 || top_right > 0 || bottom_right > 0 || bottom_left > 0;
    }
    // Radii that fit the size: 9999 means fully round.
    Corners clamped_to(Size size) const {
        // A 100 x 40 size gives 20, so 9999 becomes 20 while 8 stays 8. The outer max turns a
        // negative size into radius 0.
        float most = std::max(std::min(size.width, size.height) / 2, 0.0f);
        return {std::min(top_left, most), std::min(top_right, most), std::min(bottom_right, most),
                std::min(bottom_left, most)};
    }
    friend bool operator==(const Corners&, const Corners&) = default;
};

}  // namespace fw
