/*
 * Renders waveform columns to an image by one of two routes, chosen by the ground colour's alpha:
 * four-byte premultiplied pixels, or palette indices.
 */
#include "app/editor/view/peaks/tile_image.hpp"

#include <utility>

namespace sound_app::editor::view::peaks {

fw::Image tile_image(std::span<const Column> columns, std::uint32_t rows, std::uint32_t bar_colour,
                     std::uint32_t centre_colour, float gain, std::uint32_t ground_colour) {
    // The top byte is the alpha: the default ground of 0 takes the premultiplied route, 0xff202020
    // the indexed one.
    if (ground_colour >> 24 != 0xff) {
        Tile tile = render_tile(columns, rows, bar_colour, centre_colour, gain, ground_colour);
        return fw::Image::from_pixels(tile.width, tile.height, fw::PixelFormat::Bgra8Premultiplied,
                                      std::move(tile.bytes));
    }
    IndexedTile tile =
        render_indexed_tile(columns, rows, bar_colour, centre_colour, gain, ground_colour);
    return fw::Image::from_indices(tile.width, tile.height, std::move(tile.palette),
                                   std::move(tile.indices));
}

}  // namespace sound_app::editor::view::peaks
