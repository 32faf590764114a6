#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/hex.hpp"

namespace fw {

// Red, green, blue and alpha, each 0 to 1, not premultiplied.
struct Rgba {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Hue in turns (0 to 1), saturation, lightness and alpha (0 to 1).
struct Hsla {
    float h = 0;
    float s = 0;
    float l = 0;
    float a = 0;

    // The colour with its alpha multiplied by `factor`.
    Hsla opacity(float factor) const { return {h, s, l, a * factor}; }
    bool transparent() const { return a <= 0; }
    Rgba to_rgba() const;
    static constexpr Hsla from_rgba(Rgba c);

    friend bool operator==(const Hsla&, const Hsla&) = default;
};

constexpr Hsla hsla(float h, float s, float l, float a) {
    return {h, s, l, a};
}
constexpr Hsla Hsla::from_rgba(Rgba c) {
    float most = std::max({c.r, c.g, c.b});
    float least = std::min({c.r, c.g, c.b});
    float l = (most + least) / 2;
    if (most == least) {
        return {0, 0, l, c.a};
    }
    float d = most - least;
    float s = l > 0.5f ? d / (2 - most - least) : d / (most + least);
    float h = 0;
    if (most == c.r) {
        h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    } else if (most == c.g) {
        h = (c.b - c.r) / d + 2;
    } else {
        h = (c.r - c.g) / d + 4;
    }
    return {h / 6, s, l, c.a};
}

// 0xRRGGBBAA.
constexpr Hsla rgba(std::uint32_t rrggbbaa) {
    auto channel = [&](int shift) { return static_cast<float>((rrggbbaa >> shift) & 0xFF) / 255; };
    return Hsla::from_rgba({channel(24), channel(16), channel(8), channel(0)});
}
// 0xRRGGBB, opaque.
constexpr Hsla rgb(std::uint32_t rrggbb) {
    return rgba((rrggbb << 8) | 0xFF);
}

// "#RGB", "#RRGGBB" or "#RRGGBBAA"; none for anything else. In the header
// and constexpr: a colour written in code is parsed as it compiles, not
// each time an element is built with it.
constexpr std::optional<Hsla> parse_hex(std::string_view text) {
    if (text.empty() || text.front() != '#') {
        return std::nullopt;
    }
    text.remove_prefix(1);
    if (text.size() != 3 && text.size() != 6 && text.size() != 8) {
        return std::nullopt;
    }
    // "#RGB" stands for "#RRGGBB": each of its digits counts twice.
    const int repeats = text.size() == 3 ? 2 : 1;
    std::uint32_t value = 0;
    for (char c : text) {
        const auto d = base::hex_digit(c);
        if (!d) {
            return std::nullopt;
        }
        for (int i = 0; i < repeats; ++i) {
            value = value << 4 | *d;
        }
    }
    const bool has_alpha = text.size() == 8;
    return rgba(has_alpha ? value : (value << 8 | 0xFF));
}

namespace detail {
[[noreturn]] void not_a_colour(std::string_view text);
}  // namespace detail

// Like parse_hex, for colours written in code: a bad text is fatal.
constexpr Hsla hex(std::string_view text) {
    if (auto colour = parse_hex(text)) {
        return *colour;
    }
    detail::not_a_colour(text);
}

constexpr Hsla black() {
    return {0, 0, 0, 1};
}
constexpr Hsla white() {
    return {0, 0, 1, 1};
}
constexpr Hsla transparent_black() {
    return {0, 0, 0, 0};
}

}  // namespace fw
