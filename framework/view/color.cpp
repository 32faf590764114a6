#include "framework/view/color.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/hex.hpp"
#include "framework/core/error.hpp"

namespace fw {
namespace {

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
    float hue = h - std::floor(h);
    if (s <= 0) {
        return {l, l, l, a};
    }
    float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    float p = 2 * l - q;
    return {hue_to_channel(p, q, hue + 1.0f / 3), hue_to_channel(p, q, hue),
            hue_to_channel(p, q, hue - 1.0f / 3), a};
}

Hsla Hsla::from_rgba(Rgba c) {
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

Hsla rgb(std::uint32_t rrggbb) {
    return rgba((rrggbb << 8) | 0xFF);
}

Hsla rgba(std::uint32_t rrggbbaa) {
    auto channel = [&](int shift) { return static_cast<float>((rrggbbaa >> shift) & 0xFF) / 255; };
    return Hsla::from_rgba({channel(24), channel(16), channel(8), channel(0)});
}

std::optional<Hsla> parse_hex(std::string_view text) {
    if (text.empty() || text.front() != '#') {
        return std::nullopt;
    }
    text.remove_prefix(1);
    std::string digits;
    if (text.size() == 3) {
        for (char c : text) {
            digits += {c, c};
        }
    } else if (text.size() == 6 || text.size() == 8) {
        digits = text;
    } else {
        return std::nullopt;
    }
    if (digits.size() == 6) {
        digits += "ff";
    }
    std::uint32_t value = 0;
    for (char c : digits) {
        const auto d = base::hex_digit(c);
        if (!d) {
            return std::nullopt;
        }
        value = value << 4 | *d;
    }
    return rgba(value);
}

Hsla hex(std::string_view text) {
    if (auto colour = parse_hex(text)) {
        return *colour;
    }
    FW_FATAL("not a colour: " + std::string(text));
}

}  // namespace fw
