#pragma once
// The pictures of the sample cards: a JPEG per built-in sample, drawn by the
// program the first time one is asked for and kept for the whole run.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace shell::home {

// The JPEG picture of the sample with this id; empty for an unknown id.
std::span<const std::byte> sample_picture(std::string_view id);

// A JPEG of width × height RGB pixels, three bytes each, row by row, at a
// quality of 1 to 100; empty when `rgb` holds fewer pixels.
std::vector<std::byte> encode_jpeg(std::uint32_t width, std::uint32_t height,
                                   std::span<const std::uint8_t> rgb, int quality);

}  // namespace shell::home
