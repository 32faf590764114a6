#pragma once

#include "framework/view/assets.hpp"

namespace fw::qt {

// Renders SVG with QtSvg, into an alpha mask or in its own colours.
class QtSvgRenderer final : public SvgRenderer {
public:
    QtSvgRenderer();
    std::optional<Image> render(std::string_view svg, std::uint32_t width,
                                std::uint32_t height) override;
    std::optional<Image> render_colors(std::string_view svg, std::uint32_t width,
                                       std::uint32_t height) override;
    std::optional<Size> drawing_size(std::string_view svg) override;
};

}  // namespace fw::qt
