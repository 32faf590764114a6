#include "app/ui/chrome/logo/brand_logo.hpp"

#include <cmath>
#include <limits>

#include "base/log.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::logo {
namespace {

using fw::App;
using fw::Window;

constexpr std::string_view log_target = "ui::logo";

// Stands in when nothing was installed: a neutral rounded square.
constexpr std::string_view BUILT_IN_LOGO =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024">)svg"
    R"svg(<rect width="1024" height="1024" rx="230" fill="#6b6b74"/>)svg"
    R"svg(<g fill="#ffffff">)svg"
    R"svg(<rect x="342" y="277" width="84" height="470" rx="42"/>)svg"
    R"svg(<rect x="470" y="192" width="84" height="640" rx="42"/>)svg"
    R"svg(<rect x="598" y="312" width="84" height="400" rx="42"/>)svg"
    R"svg(</g></svg>)svg";

struct LogoSource {
    std::string svg;
};

const std::string& source_of(App& app) {
    static const std::string built_in(BUILT_IN_LOGO);
    const LogoSource* source = app.try_global<LogoSource>();
    return source != nullptr ? source->svg : built_in;
}

// Straight-alpha BGRA from premultiplied BGRA.
fw::Image straight_image(const fw::Image& premultiplied) {
    std::vector<std::uint8_t> pixels = premultiplied.pixels();
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const unsigned alpha = pixels[i + 3];
        if (alpha == 255) {
            continue;
        }
        for (std::size_t c = 0; c < 3; ++c) {
            const double v = alpha == 0 ? 0 : pixels[i + c] * 255.0 / alpha + 0.5;
            pixels[i + c] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    }
    return fw::Image::from_pixels(premultiplied.width(), premultiplied.height(),
                                  fw::PixelFormat::Bgra8, std::move(pixels));
}

std::optional<fw::Image> make_image(std::uint32_t n, App& app) {
    const fw::WindowServices* services = app.try_global<fw::WindowServices>();
    if (services == nullptr || services->svg == nullptr) {
        base::log::warn(log_target, "brand logo: logo.svg: no SVG renderer");
        return std::nullopt;
    }
    std::optional<fw::Image> drawn = services->svg->render_colors(source_of(app), n, n);
    if (!drawn) {
        base::log::warn(log_target, "brand logo: logo.svg: not a drawing");
        return std::nullopt;
    }
    return straight_image(*drawn);
}

}  // namespace

void install_source(App& app, std::string svg) {
    if (app.try_global<LogoSource>() == nullptr) {
        app.set_global(LogoSource{std::move(svg)});
    }
}

std::uint32_t device_size(float size, float scale) {
    const double n = std::round(static_cast<double>(size) * scale);
    if (std::isnan(n) || n < 1) {
        return 1;
    }
    if (n >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(n);
}

fw::AnyElement BrandLogo::render(Window& window, App& app) && {
    const std::uint32_t n = device_size(size, window.scale_factor());
    LogoCache& cache = app.default_global<LogoCache>();
    auto found = cache.images.find(n);
    if (found == cache.images.end()) {
        std::optional<fw::Image> image = make_image(n, app);
        cache.made += image ? 1 : 0;
        found = cache.images.emplace(n, std::move(image)).first;
    }
    if (!found->second) {
        return fw::into_any_element(fw::div().size(size).flex_shrink_0());
    }
    return fw::into_any_element(fw::img(*found->second).size(size).flex_shrink_0());
}

}  // namespace ui::logo
