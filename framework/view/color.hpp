#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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
    static Hsla from_rgba(Rgba c);

    friend bool operator==(const Hsla&, const Hsla&) = default;
};

constexpr Hsla hsla(float h, float s, float l, float a) {
    return {h, s, l, a};
}
// 0xRRGGBB, opaque.
Hsla rgb(std::uint32_t rrggbb);
// 0xRRGGBBAA.
Hsla rgba(std::uint32_t rrggbbaa);
// "#RGB", "#RRGGBB" or "#RRGGBBAA"; none for anything else.
std::optional<Hsla> parse_hex(std::string_view text);
// Like parse_hex, for colours written in code: a bad text is fatal.
Hsla hex(std::string_view text);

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
