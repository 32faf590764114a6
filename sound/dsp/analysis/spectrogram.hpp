#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sound/buffer/sample_buffer.hpp"
#include "sound/dsp/fft/stft.hpp"

namespace dsp {

// The spectrogram's shape: frames of 2048 samples every 512, at most 256
// columns a tile, levels from -110 dB (byte 0) to 0 dB (byte 255) with the
// amplitude scale 2 / (2048 / 2).
inline constexpr std::uint64_t SPECTROGRAM_SIZE = 2048;
inline constexpr std::uint64_t SPECTROGRAM_HOP = 512;
inline constexpr std::uint64_t SPECTROGRAM_ROWS = SPECTROGRAM_SIZE / 2 + 1;
inline constexpr std::uint64_t SPECTROGRAM_TILE_WIDTH = 256;
inline constexpr float SPECTROGRAM_SCALE = 0.001953125f;
inline constexpr float SPECTROGRAM_FLOOR_DB = -110.0f;

// One tile of one channel's spectrogram. Bytes are column-major: byte
// [col * rows + row] is the level of bin `row` (0 = DC, rows - 1 = Nyquist)
// in the tile's column `col`. A tile of level L holds every 2^L-th column
// of the channel: its column `col` is the channel's column
// (first_column + col) << L, and `first_column` and `columns` count in
// those steps; level 0 holds them all.
struct SpectrogramTile {
    std::uint16_t channel = 0;
    std::uint8_t level = 0;
    std::uint64_t tile = 0;
    std::vector<std::uint8_t> bytes;
    std::uint64_t first_column = 0;
    std::uint64_t columns = 0;
    std::uint64_t rows = 0;
};

struct ColumnRange {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// Columns of a channel of `samples` samples: ceil(samples / 512) + 1, column
// c centred on sample c * 512.
std::uint64_t spectrogram_column_count(std::uint64_t samples);

// The columns of tile `tile` out of `total`: none past the end.
ColumnRange spectrogram_tile_columns(std::uint64_t total, std::uint64_t tile);

// Fills `bytes` (a whole number of columns of `rows` bytes) with the levels
// of the columns from `first_column` on: frame g of `stft` over `samples`,
// each bin's magnitude times `scale` in dB, mapped from `floor_db` (byte 0)
// to 0 dB (byte 255). Rows past the transform's bins are 0. Columns run in
// parallel on the pool.
void spectrogram_columns(std::span<std::uint8_t> bytes, std::uint64_t rows,
                         std::uint64_t first_column, const Stft& stft,
                         std::span<const float> samples, float scale, float floor_db);

// The columns of level `level` of a channel of `columns` columns: those
// whose index is a multiple of 2^level.
std::uint64_t spectrogram_level_columns(std::uint64_t columns, std::uint8_t level);

// Tile `tile` of level `level` of one channel of a buffer (level 0 is
// `spectrogram_tile`), each column transformed from the frames it reaches
// only; columns run in parallel on the pool.
SpectrogramTile spectrogram_level_tile(const Stft& stft, const audio::AudioBuffer& audio,
                                       std::uint16_t channel, std::uint64_t tile,
                                       std::uint8_t level);

// Tile `tile` of one channel's samples with the shape above; `stft` must be
// 2048 points with hop 512.
SpectrogramTile spectrogram_tile(const Stft& stft, std::span<const float> samples,
                                 std::uint16_t channel, std::uint64_t tile);
// The same tile of one channel of a buffer, reading only the frames the
// tile's columns reach.
SpectrogramTile spectrogram_tile(const Stft& stft, const audio::AudioBuffer& audio,
                                 std::uint16_t channel, std::uint64_t tile);

}  // namespace dsp
