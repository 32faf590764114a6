/*
 * Recognizes JPEG and PNG data by its first bytes and makes a picture only from data it
 * recognizes, so the format always comes from the bytes themselves.
 */
#include "sound/document/picture.hpp"

#include <algorithm>
#include <array>

namespace session::document {

std::optional<PictureFormat> picture_format(std::span<const std::byte> bytes) {
    constexpr std::array<std::uint8_t, 3> jpeg{0xFF, 0xD8, 0xFF};
    constexpr std::array<std::uint8_t, 8> png{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // Three bytes are enough for the JPEG signature only; the lambda checks the length again, so
    // the first five bytes of a PNG file give no format.
    if (bytes.size() < jpeg.size() || bytes.size() > PICTURE_LIMIT) {
        return std::nullopt;
    }
    const auto begins_with = [bytes](std::span<const std::uint8_t> signature) {
        return bytes.size() >= signature.size() &&
               std::equal(signature.begin(), signature.end(), bytes.begin(),
                          [](std::uint8_t a, std::byte b) { return std::byte{a} == b; });
    };
    if (begins_with(jpeg)) {
        return PictureFormat::Jpeg;
    }
    if (begins_with(png)) {
        return PictureFormat::Png;
    }
    return std::nullopt;
}

std::optional<Picture> Picture::from_bytes(session::package::SharedBytes bytes) {
    const auto format = bytes ? picture_format(*bytes) : std::nullopt;
    if (!format) {
        return std::nullopt;
    }
    return Picture{std::move(bytes), *format};
}

bool operator==(const Picture& a, const Picture& b) {
    // Pictures that share one buffer are equal without a look at the bytes, which are compared
    // only when the handles differ.
    return a.format == b.format && (a.bytes == b.bytes || *a.bytes == *b.bytes);
}

}  // namespace session::document
