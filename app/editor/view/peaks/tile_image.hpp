#pragma once
// A column set's tile as the image the painter takes, one way for every
// view that draws waveform tiles.

#include <cstdint>
#include <span>

#include "app/editor/view/peaks/peaks.hpp"
#include "framework/view/image.hpp"

namespace sound_app::editor::view::peaks {

// render_tile()'s tile as an image. Over an opaque `ground_colour` it is
// opaque, made straight as the indices of its three colours: the painter
// copies it rather than blending it, paints nothing of what it covers, and
// reads a quarter of the bytes.
fw::Image tile_image(std::span<const Column> columns, std::uint32_t rows, std::uint32_t bar_colour,
                     std::uint32_t centre_colour, float gain, std::uint32_t ground_colour = 0);

}  // namespace sound_app::editor::view::peaks
