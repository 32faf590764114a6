#include "framework/view/image.hpp"

#include <atomic>
#include <string>

#include "framework/core/error.hpp"

namespace fw {
namespace {
std::atomic<std::uint64_t> next_serial{1};
}

Image Image::from_pixels(std::uint32_t width, std::uint32_t height, PixelFormat format,
                         std::vector<std::uint8_t> pixels) {
    std::size_t per_pixel = format == PixelFormat::Alpha8 ? 1 : 4;
    if (pixels.size() != std::size_t{width} * height * per_pixel) {
        FW_FATAL("image of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels given " + std::to_string(pixels.size()) + " bytes");
    }
    return Image(std::make_shared<const Data>(
        Data{width, height, format, next_serial.fetch_add(1, std::memory_order_relaxed),
             std::move(pixels)}));
}

}  // namespace fw
