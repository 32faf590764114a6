#pragma once

#include "framework/core/image_codec.hpp"

namespace fw::qt {

// Decodes and encodes with QImage, which needs no display.
class QtImageCodec final : public ImageCodec {
public:
    Result<Bitmap> decode(std::span<const std::uint8_t> data) const override;
    Bitmap scale(const Bitmap& bitmap, std::uint32_t width, std::uint32_t height) const override;
    Result<std::vector<std::uint8_t>> encode_png(const Bitmap& bitmap) const override;
};

}  // namespace fw::qt
