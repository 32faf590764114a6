/*
 * Converts hue, saturation and lightness to RGB, and holds the fatal exit for text that is no
 * colour.
 */
#include "framework/view/color.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/core/error.hpp"

namespace fw {
namespace {

// One wrap is enough: the caller passes a hue in 0…1 shifted by at most a third.
float hue_to_channel(float p, float q, float t) {
    if (t < 0) {
        t += 1;
    }
    if (t > 1) {
        t -= 1;
    }
    if (t < 1.0f / 6) {
        return p + (q - p) * 6 * t;
    }
    if (t < 0.5f) {
        return q;
    }
    if (t < 2.0f / 3) {
        return p + (q - p) * (2.0f / 3 - t) * 6;
    }
    return p;
}

}  // namespace

Rgba Hsla::to_rgba() const {
    // Hue counts in turns and wraps: 1.25 and -0.75 both become 0.25.
    float hue = h - std::floor(h);
    if (s <= 0) {
        return {l, l, l, a};
    }
    // For h 0, s 1, l 0.5, q is 1 and p is 0, giving pure red.
    float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    float p = 2 * l - q;
    return {hue_to_channel(p, q, hue + 1.0f / 3), hue_to_channel(p, q, hue),
            hue_to_channel(p, q, hue - 1.0f / 3), a};
}

namespace detail {

void not_a_colour(std::string_view text) {
    FW_FATAL("not a colour: " + std::string(text));
}

}  // namespace detail

}  // namespace fw
