#pragma once

#include <map>
#include <string>

#include "framework/view/assets.hpp"

namespace fw::testing {

// Assets the test puts in by hand.
class MemoryAssets final : public AssetSource {
public:
    void add(std::string path, std::string bytes) { files_[std::move(path)] = std::move(bytes); }
    std::optional<std::string> load(std::string_view path) const override;
    std::vector<std::string> list(std::string_view prefix) const override;

private:
    std::map<std::string, std::string, std::less<>> files_;
};

// Renders any text that starts with "<svg" as a fully covered square of the
// asked size (opaque black in colour), so tests see where icons go without
// a real renderer.
class SolidSvgRenderer final : public SvgRenderer {
public:
    std::optional<Image> render(std::string_view svg, std::uint32_t width,
                                std::uint32_t height) override;
    std::optional<Image> render_colors(std::string_view svg, std::uint32_t width,
                                       std::uint32_t height) override;
    // A square of 1 px for anything that starts like an SVG.
    std::optional<Size> drawing_size(std::string_view svg) override;
    int renders() const { return renders_; }

private:
    int renders_ = 0;
};

}  // namespace fw::testing
