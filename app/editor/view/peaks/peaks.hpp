#pragma once
// Audio turned into waveform pictures: one minimum and maximum per pixel
// column of a stretch of one channel, read from the samples or, for long
// columns, from the peaks cache; and a column set rasterised into a small
// premultiplied BGRA tile, one bar per column over a centre line, or over
// an opaque ground into the indices of its three colours (tile_image.hpp
// makes either into the image the painter takes). All are pure, so they
// may run on any thread.

#include <cstdint>
#include <span>
#include <vector>

#include "sound/buffer/sample_buffer.hpp"

namespace sound_app::editor::view::peaks {

// The least and greatest sample of a block of frames as sample × 32767.
struct Block {
    std::int16_t min = 0;
    std::int16_t max = 0;
    friend bool operator==(const Block&, const Block&) = default;
};

// The block of frames whose least and greatest samples are `min` and `max`.
Block block_of(float min, float max);

// One level of the peaks cache: blocks of `block_size` frames (never 0),
// per channel.
struct Level {
    std::uint64_t block_size = 0;
    std::vector<std::vector<Block>> channels;
};

// Levels with increasing block size.
using Cache = std::vector<Level>;

// The block sizes of the cache `build_cache` makes: each level combines 16
// blocks of the one below.
inline constexpr std::uint64_t CACHE_BLOCK_SIZES[] = {256, 4096, 65536};

// The three levels of `audio`, channels side by side on the pool; a sample
// that is not a number is passed over, a block of nothing else reads as
// silence.
Cache build_cache(const audio::AudioBuffer& audio);
// The cache whose finest level is `finest` (blocks of 256 frames), with the
// coarser levels combined from it.
Cache with_coarser_levels(Level finest);

// An absent column draws nothing.
struct Column {
    bool present = false;
    float min = 0.0f;
    float max = 0.0f;
    friend bool operator==(const Column&, const Column&) = default;
};

// Column i covers frames start + i × step up to start + (i + 1) × step of
// channel `channel` (the last one when past it). A column of 256 frames or
// more reads the cache's best fitting level when there is one.
std::vector<Column> columns(const audio::AudioBuffer& audio, const Cache* cache,
                            std::size_t channel, double start, double step, std::uint64_t count);

// Row-major from the top row, 4 bytes a pixel: blue, green, red, alpha,
// premultiplied.
struct Tile {
    std::vector<std::uint8_t> bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Colours are packed R | G << 8 | B << 16 | A << 24. The tile is
// max(columns, 1) wide and max(rows, 2) high; each present column paints a
// bar of at least one pixel, scaled by `gain` and held within the tile.
// The bars and the centre line lie over `ground_colour`, which fills the
// rest (0 leaves it clear; an opaque ground makes the whole tile opaque).
Tile render_tile(std::span<const Column> columns, std::uint32_t rows, std::uint32_t bar_colour,
                 std::uint32_t centre_colour, float gain, std::uint32_t ground_colour = 0);

// A tile as the index of each pixel's colour in its palette (0xAARRGGBB
// words).
struct IndexedTile {
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> indices;  // row-major from the top row
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// render_tile()'s tile over an opaque `ground_colour` as indices, made
// straight away: the ground (index 0), the bars (1) and the centre line
// (2), each laid over the ground. A quarter of the bytes to write, and to
// read each time it is drawn.
IndexedTile render_indexed_tile(std::span<const Column> columns, std::uint32_t rows,
                                std::uint32_t bar_colour, std::uint32_t centre_colour, float gain,
                                std::uint32_t ground_colour);

}  // namespace sound_app::editor::view::peaks
