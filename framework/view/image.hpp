#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fw {

enum class PixelFormat : std::uint8_t {
    Bgra8Premultiplied,
    Bgra8,   // straight alpha
    Bgrx8,   // opaque: premultiplied bytes whose alpha is 255 in every pixel
    Alpha8,  // a mask: one coverage byte per pixel
    // Opaque: one byte per pixel, the index of its colour in the image's
    // palette. An image of few colours (a waveform's) takes a quarter of
    // the memory, and of the reads that cost when it is drawn.
    Indexed8,
};

// Whether every pixel of the format is opaque.
inline bool is_opaque(PixelFormat format) {
    return format == PixelFormat::Bgrx8 || format == PixelFormat::Indexed8;
}

// Immutable pixels shared by handle. Each image has a serial number of its
// own, so caches key on it, never on an address.
class Image {
public:
    // `pixels` holds width × height pixels of the format, rows top first.
    static Image from_pixels(std::uint32_t width, std::uint32_t height, PixelFormat format,
                             std::vector<std::uint8_t> pixels);
    // An Indexed8 image: `palette` holds 1 to 256 opaque colours
    // (0xAARRGGBB, alpha 255) and `indices` width × height of them, each
    // below the palette's size.
    static Image from_indices(std::uint32_t width, std::uint32_t height,
                              std::vector<std::uint32_t> palette,
                              std::vector<std::uint8_t> indices);

    std::uint32_t width() const { return data_->width; }
    std::uint32_t height() const { return data_->height; }
    PixelFormat format() const { return data_->format; }
    std::uint64_t serial() const { return data_->serial; }
    const std::vector<std::uint8_t>& pixels() const { return data_->pixels; }
    // The colours of an Indexed8 image; empty for the other formats.
    const std::vector<std::uint32_t>& palette() const { return data_->palette; }
    std::size_t bytes_per_pixel() const { return bytes_per_pixel(data_->format); }
    static std::size_t bytes_per_pixel(PixelFormat format) {
        return format == PixelFormat::Alpha8 || format == PixelFormat::Indexed8 ? 1 : 4;
    }

    friend bool operator==(const Image& a, const Image& b) { return a.serial() == b.serial(); }

private:
    struct Data {
        std::uint32_t width;
        std::uint32_t height;
        PixelFormat format;
        std::uint64_t serial;
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint32_t> palette;
    };
    explicit Image(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    std::shared_ptr<const Data> data_;
};

}  // namespace fw
