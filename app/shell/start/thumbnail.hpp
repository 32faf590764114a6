#pragma once
// The pictures of the start screen's cards: PNG and JPEG images turned into
// display-ready pictures of at most 480 × 480 pixels, and the thumbnail of a
// project file. Every limit is tested before the memory it guards is taken;
// a refusal is no picture, never an error the user sees.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "framework/view/image.hpp"

namespace shell::home {

// The limits of `make_thumbnail`.
struct PictureLimits {
    std::size_t input_bytes;
    std::uint32_t side;
    std::uint64_t decoded_bytes;
    std::uint32_t box;

    static const PictureLimits STANDARD;
};

// A picture of straight-alpha blue, green, red and alpha bytes, at most
// `box` pixels a side, with a new image serial; none for input over the
// limits, in another format than PNG or JPEG (known by its first bytes), or
// that does not decode.
std::optional<fw::Image> make_thumbnail(std::span<const std::byte> encoded,
                                        const PictureLimits& limits = PictureLimits::STANDARD);

// The size a picture of `width` × `height` takes in a square box of `box`:
// unchanged when it fits, else scaled to fit with its proportions kept,
// each side rounded and at least 1.
struct PictureSize {
    std::uint32_t width;
    std::uint32_t height;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};
PictureSize fitted_size(std::uint32_t width, std::uint32_t height, std::uint32_t box);

// Scales 4-byte pixels down by area averaging: each target pixel is the
// rounded mean of the source pixels its area covers, channel by channel.
std::vector<std::uint8_t> scale_area_average(std::span<const std::uint8_t> pixels,
                                             std::uint32_t width, std::uint32_t height,
                                             PictureSize target);

// The bytes of the "thumbnail.png" entry of the project file at `path`;
// none when the path is not a regular file (it is opened without blocking,
// so a FIFO or a device in its place is refused, never waited on), is no
// project container, has no thumbnail or breaks a limit of the container
// reader.
std::optional<std::vector<std::byte>> read_project_thumbnail(const std::filesystem::path& path);

}  // namespace shell::home
