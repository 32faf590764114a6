#pragma once
// A document's cover picture: the encoded bytes of a JPEG or PNG image,
// shared read-only between the document, its chunks and the decoders that
// find one in an audio file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "sound/document/package.hpp"

namespace session::document {

inline constexpr std::uint64_t PICTURE_LIMIT = 8388608;  // bytes

enum class PictureFormat : std::uint8_t { Jpeg, Png };

// The format of encoded image bytes told by their signature; none for fewer
// than 3 or more than PICTURE_LIMIT bytes, and for anything that does not
// begin like a JPEG or a PNG file.
std::optional<PictureFormat> picture_format(std::span<const std::byte> bytes);

struct Picture {
    session::package::SharedBytes bytes;  // the encoded image; never null
    PictureFormat format = PictureFormat::Jpeg;

    // None for null bytes and for those `picture_format` has no format for.
    static std::optional<Picture> from_bytes(session::package::SharedBytes bytes);

    friend bool operator==(const Picture& a, const Picture& b);
};

}  // namespace session::document
