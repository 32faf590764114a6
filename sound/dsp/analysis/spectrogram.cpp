#include "sound/dsp/analysis/spectrogram.hpp"

#include <algorithm>
#include <cmath>

#include "base/par.hpp"

namespace dsp {
namespace {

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
    return (samples + spectrogram_hop - 1) / spectrogram_hop + 1;
}

ColumnRange spectrogram_tile_columns(std::uint64_t total, std::uint64_t tile) {
    const std::uint64_t first = tile > total / spectrogram_tile_width
                                    ? total
                                    : std::min(tile * spectrogram_tile_width, total);
    return {.first = first, .count = std::min(total - first, spectrogram_tile_width)};
}

void spectrogram_columns(std::span<std::uint8_t> bytes, std::uint64_t rows,
                         std::uint64_t first_column, const Stft& stft,
                         std::span<const float> samples, float scale, float floor_db) {
    if (rows == 0) {
        return;
    }
    const std::uint64_t columns = bytes.size() / rows;
    base::par::for_chunks(0, columns, [&](std::size_t first, std::size_t last) {
        auto buffers = stft.make_buffers();
        for (std::size_t c = first; c < last; ++c) {
            const auto column = bytes.subspan(c * rows, rows);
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

SpectrogramTile spectrogram_tile(const Stft& stft, std::span<const float> samples,
                                 std::uint16_t channel, std::uint64_t tile) {
    const ColumnRange range =
        spectrogram_tile_columns(spectrogram_column_count(samples.size()), tile);
    SpectrogramTile result{
        .channel = channel,
        .tile = tile,
        .bytes = std::vector<std::uint8_t>(range.count * spectrogram_rows, 0),
        .first_column = range.first,
        .columns = range.count,
        .rows = spectrogram_rows,
    };
    spectrogram_columns(result.bytes, spectrogram_rows, range.first, stft, samples,
                        spectrogram_scale, spectrogram_floor_db);
    return result;
}

}  // namespace dsp
