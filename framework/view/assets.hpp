#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/view/geometry.hpp"
#include "framework/view/image.hpp"

namespace fw {

// Where icons and other bundled files come from, by path ("icons/mic.svg").
class AssetSource {
public:
    virtual ~AssetSource() = default;
    virtual std::optional<std::string> load(std::string_view path) const = 0;
    // The paths that start with `prefix`, sorted.
    virtual std::vector<std::string> list(std::string_view prefix) const = 0;
};

// How an SVG is drawn: as a mask that paints in the text colour (icons), or
// in its own colours (a logo, a picture).
enum class SvgColors : std::uint8_t { Mask, Own };

// Turns SVG bytes into an image of the given device-pixel size. None when
// the bytes are not a usable SVG.
class SvgRenderer {
public:
    virtual ~SvgRenderer() = default;
    // An alpha mask; icons are tinted when painted.
    virtual std::optional<Image> render(std::string_view svg, std::uint32_t width,
                                        std::uint32_t height) = 0;
    // In the SVG's own colours, premultiplied BGRA.
    virtual std::optional<Image> render_colors(std::string_view svg, std::uint32_t width,
                                               std::uint32_t height) = 0;
    // The drawing's own size (its view box, else its width and height);
    // none when the bytes are not a usable SVG.
    virtual std::optional<Size> drawing_size(std::string_view svg) = 0;
};

}  // namespace fw
