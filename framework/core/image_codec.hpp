#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framework/core/error.hpp"

namespace fw {

enum class AlphaMode : std::uint8_t { Premultiplied, Straight };

// Pixels as bytes B, G, R, A, row after row without padding.
struct Bitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgra;
    AlphaMode alpha = AlphaMode::Premultiplied;

    friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

// Image files to pixels and back; usable from any thread and without a
// display.
class ImageCodec {
public:
    virtual ~ImageCodec() = default;

    // PNG or JPEG data, decoded premultiplied.
    virtual Result<Bitmap> decode(std::span<const std::uint8_t> data) const = 0;
    // Smoothly scaled to width × height; the alpha mode is kept.
    virtual Bitmap scale(const Bitmap& bitmap, std::uint32_t width, std::uint32_t height) const = 0;
    virtual Result<std::vector<std::uint8_t>> encode_png(const Bitmap& bitmap) const = 0;
};

}  // namespace fw
