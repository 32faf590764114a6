#pragma once
// The product logo as a square image of a given logical size. The logo is
// SVG text, installed once at start-up; the element never draws vectors
// itself but shows a bitmap made for the exact device-pixel size it needs,
// once per size, kept for the rest of the process. Sizes up to 1024 px come
// from one 1024 px master raster through a three-lobe Lanczos filter, the
// smallest ones sharpened; larger sizes are drawn from the SVG directly.
//
// Bitmaps here are premultiplied, in the byte order blue, green, red,
// alpha; every channel is treated alike.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/view/assets.hpp"
#include "framework/view/elements.hpp"
#include "framework/view/image.hpp"

namespace ui::chrome::logo {

inline constexpr std::uint32_t MASTER_SIZE = 1024;
// Larger bitmaps are refused: nothing shows a logo that big.
inline constexpr std::uint32_t MAX_ICON_SIZE = 8192;

// The logo's source for this app: the first installed text wins; without
// one the built-in drawing stands in.
void install_source(fw::App& app, std::string svg);

// The device-pixel size of a logo of `size` logical px at `scale`: rounded
// half away from zero, at least 1 (not a number counts as 1), saturating.
std::uint32_t device_size(float size, float scale);

// The logo as the SVG reader accepted it, with its drawing's size.
struct ParsedLogo {
    std::string svg;
    fw::Size size;
};
std::expected<ParsedLogo, std::string> parse_logo(std::string_view svg, fw::SvgRenderer& reader);

// An n × n premultiplied bitmap, 8 bits a channel.
struct Bitmap {
    std::uint32_t size = 0;
    std::vector<std::uint8_t> pixels;
};
// The logo fitted into an n × n square, centred, its aspect kept.
std::expected<Bitmap, std::string> render_icon(const ParsedLogo& logo, std::uint32_t n,
                                               fw::SvgRenderer& renderer);

// The smallest rectangle of master pixels whose alpha is at least 128.
struct ContentBox {
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const ContentBox&, const ContentBox&) = default;
};
struct MasterRaster {
    std::vector<float> pixels;  // MASTER_SIZE² × 4 channels, 0 to 255
    ContentBox box;
};
std::expected<MasterRaster, std::string> make_master(const ParsedLogo& logo,
                                                     fw::SvgRenderer& renderer);

// How the master maps onto an n px square, per axis.
struct Framing {
    double scale_x;
    double scale_y;
    double offset_x;
    double offset_y;
};
// A full-bleed tile (a content box of at least 90 % each way, opaque at
// its five probes) with a thin margin is cropped to its box and stretched;
// anything else is scaled whole.
Framing framing_of(const MasterRaster& master, std::uint32_t n);

struct Tap {
    std::uint32_t index;
    float weight;
};
// For each of the n output pixels, its source taps (Lanczos, three lobes,
// normalised by the total over every source index the support covers).
std::vector<std::vector<Tap>> resample_weights(std::uint32_t n, double scale, double offset);

// The master resampled to n × n (n ≤ MASTER_SIZE), sharpened up to 32 px.
Bitmap from_master(const MasterRaster& master, std::uint32_t n);

// The framework image of a bitmap: straight alpha.
fw::Image straight_image(const Bitmap& bitmap);

// What the process made of the logo (an app global): the parsed source,
// the master raster, and each device-pixel size made or failed once.
struct LogoCache {
    std::optional<ParsedLogo> tree;
    std::optional<std::expected<MasterRaster, std::string>> master;
    std::unordered_map<std::uint32_t, std::optional<fw::Image>> images;
    // Sizes made into images so far.
    std::uint32_t made = 0;
};

// The image for a device-pixel size, made on first use: none when it
// failed (logged once at warning level).
std::optional<fw::Image> image_for(std::uint32_t n, fw::App& app);

struct BrandLogo {
    float size;

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

}  // namespace ui::chrome::logo
