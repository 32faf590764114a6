#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace codec {

enum class PictureFormat : std::uint8_t { Jpeg = 0, Png = 1 };

// A document's cover picture: its encoded image bytes, shared by reference.
struct Picture {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    PictureFormat format = PictureFormat::Jpeg;
};

}  // namespace codec
