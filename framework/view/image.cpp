/*
 * Builds images: both factories check their input, then move the vectors into one const block that
 * copies of the handle share. Each takes its serial from the same counter, so two images built
 * from equal pixels still compare unequal.
 */
#include "framework/view/image.hpp"

#include <algorithm>
#include <atomic>
#include <string>

#include "framework/core/error.hpp"

namespace fw {
namespace {
// Relaxed increments are enough: they still give distinct numbers, and no other data is ordered by
// them.
std::atomic<std::uint64_t> next_serial{1};
}

Image Image::from_pixels(std::uint32_t width, std::uint32_t height, PixelFormat format,
                         std::vector<std::uint8_t> pixels) {
    // The size check below would let Indexed8 through at one byte per pixel, leaving its palette
    // empty.
    if (format == PixelFormat::Indexed8) {
        FW_FATAL("an indexed image is made with its palette");
    }
    // Rows have no padding: 3 x 2 in Bgra8 is 24 bytes. Widening the width first keeps the product
    // out of 32-bit arithmetic.
    if (pixels.size() != std::size_t{width} * height * bytes_per_pixel(format)) {
        FW_FATAL("image of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels given " + std::to_string(pixels.size()) + " bytes");
    }
    return Image(
        std::make_shared<const Data>(Data{width,
                                          height,
                                          format,
                                          next_serial.fetch_add(1, std::memory_order_relaxed),
                                          std::move(pixels),
                                          {}}));
}

Image Image::from_indices(std::uint32_t width, std::uint32_t height,
                          std::vector<std::uint32_t> palette, std::vector<std::uint8_t> indices) {
    if (indices.size() != std::size_t{width} * height) {
        FW_FATAL("indexed image of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels given " + std::to_string(indices.size()) + " indices");
    }
    // The painters look colours up unchecked.
    const bool opaque =
        std::ranges::all_of(palette, [](std::uint32_t colour) { return colour >> 24 == 0xff; });
    // The largest index, in a loop the compiler makes wide: a tile's are
    // hundreds of thousands.
    std::uint8_t largest = 0;
    for (const std::uint8_t index : indices) {
        largest = std::max(largest, index);
    }
    // With 4 colours, index 3 passes and 4 fails. An empty palette counts as opaque above, so it
    // has its own test.
    if (palette.empty() || palette.size() > 256 || !opaque || largest >= palette.size()) {
        FW_FATAL("indexed image whose palette is empty, too long, translucent or too short");
    }
    return Image(std::make_shared<const Data>(Data{
        width, height, PixelFormat::Indexed8, next_serial.fetch_add(1, std::memory_order_relaxed),
        std::move(indices), std::move(palette)}));
}

}  // namespace fw
