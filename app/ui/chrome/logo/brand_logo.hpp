#pragma once
// The product logo as a square image of a given logical size. The logo is
// SVG text, installed once at start-up; the element never draws vectors
// itself but shows a bitmap made for the exact device-pixel size it needs,
// once per size, kept for the rest of the process.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "framework/view/elements.hpp"
#include "framework/view/image.hpp"

namespace ui::logo {

// The logo's source for this app: the first installed text wins; without
// one the built-in drawing stands in.
void install_source(fw::App& app, std::string svg);

// The device-pixel size of a logo of `size` logical px at `scale`: rounded
// half away from zero, at least 1 (not a number counts as 1), saturating.
std::uint32_t device_size(float size, float scale);

// Each device-pixel size made, or failed, once (an app global).
struct LogoCache {
    std::unordered_map<std::uint32_t, std::optional<fw::Image>> images;
    // Images made so far, failed sizes not counted.
    std::uint32_t made = 0;
};

struct BrandLogo {
    float size;

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

}  // namespace ui::logo
