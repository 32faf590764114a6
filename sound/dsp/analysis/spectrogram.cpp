/*
 * Turns audio into tiles of byte levels, one column per hop. The tile functions work out which
 * columns a tile holds, then leave the transforms to spectrogram_columns, where each column writes
 * only its own slice of the bytes. For an audio buffer, only the samples within reach are copied
 * out, and the column number is shifted by the copy's first column so that frames still line up
 * with the channel's. Coarser levels copy one such window per column, as their columns lie 2^level
 * apart.
 */
#include "sound/dsp/analysis/spectrogram.hpp"

#include <algorithm>
#include <cmath>

#include "base/par.hpp"

namespace dsp {
namespace {

// Maps floor_db..0 dB onto 0..255, so floor_db must be negative. With a floor of -110, a level of
// -55 dB gives 127.5, cut to 127. The fixed -160 keeps a zero magnitude away from the logarithm,
// and the upper limit comes before the cast because converting a float out of the byte's range is
// undefined.
std::uint8_t level_byte(float magnitude, float floor_db) {
    const float db = magnitude <= 1e-8f ? -160.0f : 20.0f * std::log10(magnitude);
    const float byte = (db - floor_db) / -floor_db * 255.0f;
    if (!(byte > 0.0f)) {
        return 0;  // also a level that is not a number
    }
    return static_cast<std::uint8_t>(std::min(byte, 255.0f));
}

}  // namespace

std::uint64_t spectrogram_column_count(std::uint64_t samples) {
    // 1025 samples give 3 + 1 = 4 columns; no samples still give one.
    return (samples + SPECTROGRAM_HOP - 1) / SPECTROGRAM_HOP + 1;
}

ColumnRange spectrogram_tile_columns(std::uint64_t total, std::uint64_t tile) {
    // The tile number is compared before it is multiplied, so a huge one cannot overflow. With 600
    // columns, tile 2 starts at 512 and holds 88, while tile 3 starts at 600 and holds none.
    const std::uint64_t first = tile > total / SPECTROGRAM_TILE_WIDTH
                                    ? total
                                    : std::min(tile * SPECTROGRAM_TILE_WIDTH, total);
    return {.first = first, .count = std::min(total - first, SPECTROGRAM_TILE_WIDTH)};
}

void spectrogram_columns(std::span<std::uint8_t> bytes, std::uint64_t rows,
                         std::uint64_t first_column, const Stft& stft,
                         std::span<const float> samples, float scale, float floor_db) {
    if (rows == 0) {
        return;
    }
    const std::uint64_t columns = bytes.size() / rows;
    base::par::for_chunks(0, columns, [&](std::size_t first, std::size_t last) {
        // One set of buffers per chunk: analyse writes into them, so chunks running at once must
        // not share them.
        auto buffers = stft.make_buffers();
        for (std::size_t c = first; c < last; ++c) {
            const auto column = bytes.subspan(c * rows, rows);
            // Cleared first, so that a column whose analysis fails stays at 0, as do rows beyond
            // the transform's bins.
            std::ranges::fill(column, std::uint8_t{0});
            if (!stft.analyse(samples, first_column + c, buffers)) {
                continue;
            }
            const std::size_t filled = std::min<std::size_t>(rows, buffers.bins.size());
            for (std::size_t k = 0; k < filled; ++k) {
                const Complex bin = buffers.bins[k];
                column[k] = level_byte(std::hypot(bin.real(), bin.imag()) * scale, floor_db);
            }
        }
    });
}

namespace {

// Tile `tile` of a channel of `columns` columns, from `samples`, which start
// at the first sample of column `samples_column`.
SpectrogramTile tile_of(const Stft& stft, std::span<const float> samples,
                        std::uint64_t samples_column, std::uint64_t columns, std::uint16_t channel,
                        std::uint64_t tile) {
    const ColumnRange range = spectrogram_tile_columns(columns, tile);
    SpectrogramTile result{
        .channel = channel,
        .tile = tile,
        .bytes = std::vector<std::uint8_t>(range.count * SPECTROGRAM_ROWS, 0),
        .first_column = range.first,
        .columns = range.count,
        .rows = SPECTROGRAM_ROWS,
    };
    // samples_column must not exceed range.first, or the unsigned difference wraps.
    spectrogram_columns(result.bytes, SPECTROGRAM_ROWS, range.first - samples_column, stft, samples,
                        SPECTROGRAM_SCALE, SPECTROGRAM_FLOOR_DB);
    return result;
}

}  // namespace

SpectrogramTile spectrogram_tile(const Stft& stft, std::span<const float> samples,
                                 std::uint16_t channel, std::uint64_t tile) {
    return tile_of(stft, samples, 0, spectrogram_column_count(samples.size()), channel, tile);
}

namespace {

// The samples columns first..first + count of a channel reach, and the
// column the first of them starts; a column reaches half a frame either
// side of its centre, and starting on a column's centre keeps the window's
// columns those of the channel.
struct Reached {
    std::vector<float> samples;
    std::uint64_t first_column = 0;
};

// Copies the stretch of audio that the given columns need. The reach is 1024 / 512 = 2 columns, so
// column 10 alone starts the copy at column 8, sample 4096, and ends it at sample 6656 or the end
// of the audio. Columns 0 to 2 start it at 0.
Reached samples_reached(const audio::AudioBuffer& audio, std::uint16_t channel, std::uint64_t first,
                        std::uint64_t count) {
    const std::uint64_t reach = SPECTROGRAM_SIZE / 2 / SPECTROGRAM_HOP;
    const std::uint64_t start = first > reach ? first - reach : 0;
    const std::uint64_t from = start * SPECTROGRAM_HOP;
    const std::uint64_t to =
        std::min(audio.frames(), (first + count) * SPECTROGRAM_HOP + SPECTROGRAM_SIZE / 2);
    // The comparison keeps the unsigned length from wrapping should the start lie past the end.
    Reached reached{std::vector<float>(static_cast<std::size_t>(to > from ? to - from : 0)), start};
    audio.read(channel, from, reached.samples);
    return reached;
}

}  // namespace

SpectrogramTile spectrogram_tile(const Stft& stft, const audio::AudioBuffer& audio,
                                 std::uint16_t channel, std::uint64_t tile) {
    // Counted from the whole buffer, not from the copied window, because tile_of needs the
    // channel's own total to find the same range again.
    const std::uint64_t columns = spectrogram_column_count(audio.frames());
    const ColumnRange range = spectrogram_tile_columns(columns, tile);
    const Reached reached = samples_reached(audio, channel, range.first, range.count);
    return tile_of(stft, reached.samples, reached.first_column, columns, channel, tile);
}

std::uint64_t spectrogram_level_columns(std::uint64_t columns, std::uint8_t level) {
    // A 64-bit shift by 64 or more is undefined, and at such levels only column 0 is a multiple of
    // the step.
    if (level >= 64) {
        return columns > 0 ? 1 : 0;
    }
    // Division by 2^level, rounded up without a sum that could overflow: at level 3, 1000 columns
    // give 125 and 1001 give 126, the last being column 1000.
    return (columns >> level) + ((columns & ((std::uint64_t{1} << level) - 1)) != 0 ? 1 : 0);
}

SpectrogramTile spectrogram_level_tile(const Stft& stft, const audio::AudioBuffer& audio,
                                       std::uint16_t channel, std::uint64_t tile,
                                       std::uint8_t level) {
    if (level == 0) {
        return spectrogram_tile(stft, audio, channel, tile);
    }
    const std::uint64_t total = spectrogram_column_count(audio.frames());
    const ColumnRange range =
        spectrogram_tile_columns(spectrogram_level_columns(total, level), tile);
    SpectrogramTile result{
        .channel = channel,
        .level = level,
        .tile = tile,
        .bytes = std::vector<std::uint8_t>(range.count * SPECTROGRAM_ROWS, 0),
        .first_column = range.first,
        .columns = range.count,
        .rows = SPECTROGRAM_ROWS,
    };
    base::par::for_chunks(0, range.count, [&](std::size_t first, std::size_t last) {
        for (std::size_t c = first; c < last; ++c) {
            // Back from the level's steps to the channel's columns: tile 1 at level 3 begins at
            // step 256, which is column 2048.
            const std::uint64_t column = (range.first + c) << level;
            const Reached reached = samples_reached(audio, channel, column, 1);
            // Each call fills a single column, so the parallel work comes from the loop over
            // chunks outside.
            spectrogram_columns(
                std::span(result.bytes).subspan(c * SPECTROGRAM_ROWS, SPECTROGRAM_ROWS),
                SPECTROGRAM_ROWS, column - reached.first_column, stft, reached.samples,
                SPECTROGRAM_SCALE, SPECTROGRAM_FLOOR_DB);
        }
    });
    return result;
}

}  // namespace dsp
