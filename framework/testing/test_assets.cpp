/*
 * Serves assets from a sorted in-memory map and fills solid images for SVG text without parsing
 * it. The sole check is that the text begins with exactly "<svg", so leading whitespace or an XML
 * declaration makes it yield nothing.
 */
#include "framework/testing/test_assets.hpp"

namespace fw::testing {

std::optional<std::string> MemoryAssets::load(std::string_view path) const {
    auto found = files_.find(path);
    return found != files_.end() ? std::optional(found->second) : std::nullopt;
}

// Paths come back sorted, as the map keeps them; an empty prefix lists them all.
std::vector<std::string> MemoryAssets::list(std::string_view prefix) const {
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : files_) {
        if (path.starts_with(prefix)) {
            paths.push_back(path);
        }
    }
    return paths;
}

std::optional<Image> SolidSvgRenderer::render(std::string_view svg, std::uint32_t width,
                                              std::uint32_t height) {
    if (!svg.starts_with("<svg")) {
        return std::nullopt;
    }
    // Counted only once the text is accepted; render_colors shares the counter, and drawing_size
    // leaves it alone.
    ++renders_;
    return Image::from_pixels(width, height, PixelFormat::Alpha8,
                              std::vector<std::uint8_t>(std::size_t{width} * height, 255));
}

std::optional<Image> SolidSvgRenderer::render_colors(std::string_view svg, std::uint32_t width,
                                                     std::uint32_t height) {
    if (!svg.starts_with("<svg")) {
        return std::nullopt;
    }
    ++renders_;
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 0);
    // Alpha is the fourth byte of each BGRA pixel, so every pixel becomes 0, 0, 0, 255.
    for (std::size_t alpha = 3; alpha < pixels.size(); alpha += 4) {
        pixels[alpha] = 255;
    }
    return Image::from_pixels(width, height, PixelFormat::Bgra8Premultiplied, std::move(pixels));
}

std::optional<Size> SolidSvgRenderer::drawing_size(std::string_view svg) {
    if (!svg.starts_with("<svg")) {
        return std::nullopt;
    }
    return Size{1, 1};
}

}  // namespace fw::testing
