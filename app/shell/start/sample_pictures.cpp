/*
 * Draws the sample cards' pictures in code: a vertical gradient in the sample's hue with a row of
 * bars mirrored about the middle. The first sample_picture call draws and encodes every row of
 * PICTURES and keeps the results; later calls only look them up. Pixels pass from `draw` to
 * encode_jpeg as packed RGB bytes, and they come from fixed formulas, without random numbers.
 */
#include "app/shell/start/sample_pictures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace shell::home {

namespace {

constexpr std::uint32_t WIDTH = 480;
constexpr std::uint32_t HEIGHT = 300;
constexpr std::uint32_t BARS = 60;

enum class Shape : std::uint8_t { Speech, Session, Music, Birds };

// Each sample's colour (hue in turns) and the shape its bars take.
struct PictureRow {
    std::string_view id;
    float hue;
    Shape shape;
};

constexpr std::array<PictureRow, 6> PICTURES = {{
    {"two-voices", 0.58f, Shape::Speech},
    {"podcast", 0.75f, Shape::Session},
    {"voiceover", 0.08f, Shape::Speech},
    {"lecture", 0.47f, Shape::Speech},
    {"piano", 0.92f, Shape::Music},
    {"birds", 0.30f, Shape::Birds},
}};

struct Rgb {
    float r, g, b;
};

// `c` is the strongest channel's share, `x` the second's, and `m` lifts all three to the
// lightness. Hue 0.58, saturation 0.45 and lightness 0.94 give c = 0.054, h = 3.48 and x = 0.028,
// so sector 3 yields about (0.913, 0.941, 0.967). The hue must not be negative: fmod keeps the
// sign, and the sector index would be invalid.
Rgb from_hsl(float hue, float saturation, float lightness) {
    const float c = (1.0f - std::fabs(2.0f * lightness - 1.0f)) * saturation;
    const float h = std::fmod(hue, 1.0f) * 6.0f;
    const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    const float m = lightness - c / 2.0f;
    const std::array<Rgb, 6> sectors = {
        {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}}};
    const Rgb base = sectors[std::min<std::size_t>(static_cast<std::size_t>(h), 5)];
    return {base.r + m, base.g + m, base.b + m};
}

// The height of bar `i` (0 to 1) for a shape, the same on every run.
float bar_height(Shape shape, std::uint32_t i) {
    const float t = static_cast<float>(i) / static_cast<float>(BARS);
    // The product of sine and cosine lies between -1 and 1, so `wobble` stays between 0 and 1 and
    // the heights below stay in range.
    const float wobble = 0.5f + 0.5f * std::sin(static_cast<float>(i) * 2.3f) *
                                    std::cos(static_cast<float>(i) * 0.7f);
    switch (shape) {
        case Shape::Speech:
            // Words with pauses between them.
            return (i % 12 < 9) ? 0.25f + 0.7f * wobble : 0.05f;
        case Shape::Session:
            return 0.2f + 0.35f * wobble + 0.3f * std::fabs(std::sin(t * 9.0f));
        case Shape::Music:
            // The sine runs through four half waves over the 60 bars, so the row swells and falls
            // every 15 bars, between 0.3 and 0.9.
            return 0.3f + 0.6f * std::fabs(std::sin(t * std::numbers::pi_v<float> * 4.0f)) *
                              (0.6f + 0.4f * wobble);
        case Shape::Birds:
            // As 7 and 11 share no factor, the test holds just for multiples of 11: bars 0, 11,
            // 22, 33, 44 and 55 may stand tall, and the others stay at 0.13 or below.
            return (i * 7 % 11 == 0) ? 0.9f * wobble + 0.1f : 0.08f + 0.05f * wobble;
    }
    return 0.0f;
}

std::uint8_t byte_of(float value) {
    // Adding 0.5 rounds to the nearest byte, and the clamp keeps the cast in range: 1.0 becomes
    // 255.5 and is cut to 255.
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// A gradient in the sample's colour with a row of rounded bars across it.
std::vector<std::uint8_t> draw(const PictureRow& row) {
    std::vector<std::uint8_t> pixels(std::size_t{WIDTH} * HEIGHT * 3);
    const Rgb bar = from_hsl(row.hue, 0.45f, 0.94f);
    // A margin of 30 px on each side leaves 420 px, so each of the 60 bars has a step of 7 px.
    constexpr float BAR_STEP = static_cast<float>(WIDTH - 60) / BARS;
    for (std::uint32_t y = 0; y < HEIGHT; ++y) {
        const float v = static_cast<float>(y) / HEIGHT;
        const Rgb back = from_hsl(row.hue + 0.04f * v, 0.55f, 0.42f - 0.12f * v);
        // The distance from the middle row in units of 108 px, comparable with a bar's height: a
        // height of 0.5 reaches 54 px up and 54 px down.
        const float dy = std::fabs(static_cast<float>(y) - HEIGHT / 2.0f) / (HEIGHT * 0.36f);
        for (std::uint32_t x = 0; x < WIDTH; ++x) {
            Rgb colour = back;
            const float into = (static_cast<float>(x) - 30.0f) / BAR_STEP;
            if (into >= 0.0f && into < BARS) {
                const auto index = static_cast<std::uint32_t>(into);
                const float within = into - static_cast<float>(index);
                // The outer fifths of each step stay background, which leaves 4 of its 7 px for
                // the bar. At x = 103, `into` is 10.43, inside bar 10; at x = 100 it is 10.0, in
                // the gap.
                if (within > 0.2f && within < 0.8f && dy <= bar_height(row.shape, index)) {
                    colour = bar;
                }
            }
            std::uint8_t* pixel = &pixels[(std::size_t{y} * WIDTH + x) * 3];
            pixel[0] = byte_of(colour.r);
            pixel[1] = byte_of(colour.g);
            pixel[2] = byte_of(colour.b);
        }
    }
    return pixels;
}

using Pictures = std::map<std::string_view, std::vector<std::byte>>;

const Pictures& pictures() {
    // A local static is built once, even when several threads arrive together. The map is not
    // changed afterwards, so the spans that sample_picture returns stay valid until the program
    // ends.
    static const Pictures MADE = [] {
        Pictures all;
        for (const PictureRow& row : PICTURES) {
            all.emplace(row.id, encode_jpeg(WIDTH, HEIGHT, draw(row), 88));
        }
        return all;
    }();
    return MADE;
}

}  // namespace

std::vector<std::byte> encode_jpeg(std::uint32_t width, std::uint32_t height,
                                   std::span<const std::uint8_t> rgb, int quality) {
    // Dividing avoids the overflow that multiplying the three sizes could cause, and the zero
    // tests must come first because `width` is a divisor. For 2 × 2 pixels, 11 bytes give 11 / 3 /
    // 2 = 1 row, too few, while 12 give 2.
    if (width == 0 || height == 0 || rgb.size() / 3 / width < height) {
        return {};
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer and size 0 makes libjpeg allocate the output and enlarge it as
    // needed; it then belongs to this function.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before; they also reset the
    // quantisation tables, so the quality comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        // libjpeg reads the rows without changing them.
        auto* line = const_cast<unsigned char*>(&rgb[std::size_t{info.next_scanline} * width * 3]);
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // `buffer` and `size` are final only after jpeg_finish_compress. Destroying the compressor
    // does not release the buffer, so it is copied here and then freed.
    std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(buffer),
                                 reinterpret_cast<const std::byte*>(buffer) + size);
    std::free(buffer);
    return bytes;
}

std::span<const std::byte> sample_picture(std::string_view id) {
    const Pictures& all = pictures();
    const auto found = all.find(id);
    return found == all.end() ? std::span<const std::byte>() : std::span(found->second);
}

}  // namespace shell::home
