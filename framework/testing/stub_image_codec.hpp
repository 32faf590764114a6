#pragma once

#include "framework/core/image_codec.hpp"

namespace fw::testing {

// The test platform's codec without Qt: it decodes and encodes no files
// (a readable error says so) and scales to the nearest pixel. A test that
// needs real files sets TestServices::image_codec to fw::qt::QtImageCodec
// (fw_qt, `ui` tests only).
class StubImageCodec final : public ImageCodec {
public:
    Result<Bitmap> decode(std::span<const std::uint8_t> data) const override;
    Bitmap scale(const Bitmap& bitmap, std::uint32_t width, std::uint32_t height) const override;
    Result<std::vector<std::uint8_t>> encode_png(const Bitmap& bitmap) const override;
};

}  // namespace fw::testing
