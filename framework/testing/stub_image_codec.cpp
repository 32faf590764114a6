/*
 * Answers decoding and encoding with an error and does real work only in scale, which copies whole
 * four-byte pixels.
 */
#include "framework/testing/stub_image_codec.hpp"

#include <cstddef>
#include <cstring>

namespace fw::testing {

Result<Bitmap> StubImageCodec::decode(std::span<const std::uint8_t>) const {
    return std::unexpected(Error::platform(
        "the test platform decodes no image files (see TestServices::image_codec)"));
}

Bitmap StubImageCodec::scale(const Bitmap& bitmap, std::uint32_t width,
                             std::uint32_t height) const {
    Bitmap scaled{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4),
                  bitmap.alpha};
    // An empty source has no pixel to copy, so the result keeps the asked size with every byte
    // zero.
    if (bitmap.width == 0 || bitmap.height == 0) {
        return scaled;
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        // Division rounds down, which keeps the row inside the source: from 2 rows to 5, rows 0 to
        // 4 read 0, 0, 0, 1, 1. Widening first keeps the product from overflowing 32 bits.
        std::size_t from_y = std::size_t{y} * bitmap.height / height;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::size_t from_x = std::size_t{x} * bitmap.width / width;
            std::memcpy(&scaled.bgra[(std::size_t{y} * width + x) * 4],
                        &bitmap.bgra[(from_y * bitmap.width + from_x) * 4], 4);
        }
    }
    return scaled;
}

Result<std::vector<std::uint8_t>> StubImageCodec::encode_png(const Bitmap&) const {
    return std::unexpected(Error::platform(
        "the test platform encodes no image files (see TestServices::image_codec)"));
}

}  // namespace fw::testing
