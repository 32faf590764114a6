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
};

// Immutable pixels shared by handle. Each image has a serial number of its
// own, so caches key on it, never on an address.
class Image {
public:
    // `pixels` holds width × height pixels of the format, rows top first.
    static Image from_pixels(std::uint32_t width, std::uint32_t height, PixelFormat format,
                             std::vector<std::uint8_t> pixels);

    std::uint32_t width() const { return data_->width; }
    std::uint32_t height() const { return data_->height; }
    PixelFormat format() const { return data_->format; }
    std::uint64_t serial() const { return data_->serial; }
    const std::vector<std::uint8_t>& pixels() const { return data_->pixels; }
    std::size_t bytes_per_pixel() const { return data_->format == PixelFormat::Alpha8 ? 1 : 4; }

    friend bool operator==(const Image& a, const Image& b) { return a.serial() == b.serial(); }

private:
    struct Data {
        std::uint32_t width;
        std::uint32_t height;
        PixelFormat format;
        std::uint64_t serial;
        std::vector<std::uint8_t> pixels;
    };
    explicit Image(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    std::shared_ptr<const Data> data_;
};

}  // namespace fw
