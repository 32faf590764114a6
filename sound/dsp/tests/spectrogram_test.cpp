/*
 * Checks how a channel is divided into spectrogram tiles and what the bytes in them mean. Tones,
 * silence and an impulse fix the scale and the position of columns, while noise is used to compare
 * different routes to the same columns: joined samples against a buffer of pieces, and coarser
 * levels against level 0. Bytes lie column after column, so a bin is found at column * rows + bin,
 * counted from the first column of the tile.
 */
#include "sound/dsp/analysis/spectrogram.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

Stft spectrogram_stft() {
    return *Stft::create(SPECTROGRAM_SIZE, SPECTROGRAM_HOP);
}

TEST(Spectrogram, TileGeometry) {
    struct Case {
        std::uint64_t samples;
        std::uint64_t tile;
        std::uint64_t first;
        std::uint64_t count;
    };
    // The columns number samples / 512 rounded up, plus one: 1000 samples give 3, 131072 give 257,
    // and none still give 1. A tile past the end starts at the column count and is empty, even for
    // the largest tile number, where multiplying by the tile width would overflow.
    for (const auto [samples, tile, first, count] :
         {Case{1000, 0, 0, 3}, Case{1000, 1, 3, 0}, Case{131072, 0, 0, 256},
          Case{131072, 1, 256, 1}, Case{0, 0, 0, 1}, Case{1000, ~0ull, 3, 0}}) {
        SCOPED_TRACE(samples);
        const auto range = spectrogram_tile_columns(spectrogram_column_count(samples), tile);
        EXPECT_EQ(range.first, first);
        EXPECT_EQ(range.count, count);
    }
}

TEST(Spectrogram, BytesMapLevelsFromTheFloorToFullScale) {
    const Stft stft = spectrogram_stft();
    // A full-scale sine at the centre of bin 100 reads 0 dB there.
    const auto tone = sine(100.0 * 48000.0 / 2048.0, 1.0f, 20000);
    // A plain run of samples holds a single channel, so the 1 passed here shows up only as the
    // tile's channel number.
    const SpectrogramTile tile = spectrogram_tile(stft, tone, 1, 0);
    EXPECT_EQ(tile.channel, 1);
    EXPECT_EQ(tile.rows, 1025u);
    EXPECT_EQ(tile.columns, 41u);
    ASSERT_EQ(tile.bytes.size(), 41u * 1025u);
    // Column 20 is centred on sample 10240, so its window of 2048 lies well inside the tone and
    // sees neither end.
    const std::size_t middle = 20 * tile.rows;
    EXPECT_EQ(tile.bytes[middle + 100], 255);
    // Bin 600 is far from the tone, so its level falls below the floor and is held at 0.
    EXPECT_EQ(tile.bytes[middle + 600], 0);

    const std::vector<float> silence(5000, 0.0f);
    const SpectrogramTile quiet = spectrogram_tile(stft, silence, 0, 0);
    EXPECT_EQ(quiet.bytes, std::vector<std::uint8_t>(quiet.bytes.size(), 0));

    // -55 dB (half the range) gives 127.
    const auto soft = sine(100.0 * 48000.0 / 2048.0, std::pow(10.0f, -55.0f / 20.0f), 20000);
    EXPECT_EQ(spectrogram_tile(stft, soft, 0, 0).bytes[middle + 100], 127);
}

TEST(Spectrogram, ColumnsAreTheFramesCentredOnTheirSamples) {
    // An impulse at sample 10 * 512 lies at the centre of column 10 only
    // (and within the windows of its neighbours).
    const Stft stft = spectrogram_stft();
    const auto click = impulse(10 * 512, 1.0f, 20 * 512);
    const SpectrogramTile tile = spectrogram_tile(stft, click, 0, 0);
    // An impulse has equal energy at all frequencies, so row 7 stands for the others.
    const auto level = [&](std::uint64_t column) { return tile.bytes[column * tile.rows + 7]; };
    EXPECT_GT(level(10), level(9));
    EXPECT_GT(level(9), level(8));
    // Both centres are 512 samples from the impulse, on opposite sides, so a symmetric window
    // weighs it equally.
    EXPECT_EQ(level(9), level(11));
    // Column 5 is centred 2560 samples away, beyond the 1024 that the window reaches to each side.
    EXPECT_EQ(level(5), 0);
    EXPECT_EQ(level(15), 0);
}

TEST(Spectrogram, TilesOfABufferOfPiecesEqualThoseOfItsJoinedSamples) {
    const Stft stft = spectrogram_stft();
    // Noise over about three tiles, split at a point inside a column's reach.
    std::vector<float> noise(3 * 256 * 512 + 777);
    std::uint32_t state = 12345;
    for (float& sample : noise) {
        // The unsigned state wraps at 2^32 by definition. Its top 24 bits fit a float exactly and
        // become values from -0.5 up to just below 0.5.
        state = state * 1664525u + 1013904223u;
        sample = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    const auto whole = audio::AudioBuffer::create(48000, {noise}).value();
    // The cut at sample 131372 lies within 1024 samples of the centres of columns 255 and 256, so
    // both tile 0 and tile 1 have a window that spans the join.
    const std::uint64_t cut = 256 * 512 + 300;
    const auto pieces = whole.slice(0, cut).spliced(cut, cut, whole.slice(cut, noise.size()));
    ASSERT_TRUE(pieces);
    ASSERT_GT(pieces->piece_count(), 1u);
    // The 393993 samples make 771 columns: three full tiles, a fourth of 3 columns, and an empty
    // fifth.
    for (std::uint64_t tile = 0; tile < 5; ++tile) {
        SCOPED_TRACE(tile);
        const SpectrogramTile expected = spectrogram_tile(stft, noise, 0, tile);
        const SpectrogramTile got = spectrogram_tile(stft, *pieces, 0, tile);
        EXPECT_EQ(got.first_column, expected.first_column);
        EXPECT_EQ(got.columns, expected.columns);
        EXPECT_EQ(got.bytes, expected.bytes);
    }
}

// A tile of level L is every 2^L-th column of the channel, each the same
// transform as at level 0, the last tile short, none past the end.
TEST(Spectrogram, LevelTilesHoldEveryStepOfTheFullColumns) {
    const Stft stft = spectrogram_stft();
    const auto samples = noise(600 * 512 + 100, 9);
    const auto audio = audio::AudioBuffer::create(48000, {samples}).value();
    const std::uint64_t columns = spectrogram_column_count(samples.size());  // 602
    struct Case {
        std::uint8_t level;
        std::uint64_t tile;
        std::uint64_t first;
        std::uint64_t count;
    };
    // Level 1 takes columns 0, 2 and so on up to 600, which makes 301, or 256 and 45. Level 3
    // leaves 76, and at level 12 the step of 4096 leaves only column 0.
    const Case cases[] = {{0, 2, 512, 90}, {1, 0, 0, 256}, {1, 1, 256, 45},
                          {3, 0, 0, 76},   {3, 1, 76, 0},  {12, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << int{c.level} << " tile " << c.tile);
        const SpectrogramTile tile = spectrogram_level_tile(stft, audio, 0, c.tile, c.level);
        EXPECT_EQ(tile.level, c.level);
        EXPECT_EQ(tile.first_column, c.first);
        ASSERT_EQ(tile.columns, c.count);
        ASSERT_EQ(tile.bytes.size(), c.count * SPECTROGRAM_ROWS);
        // Comparing one column in seven keeps the test short, as a full tile is computed for each.
        for (std::uint64_t k = 0; k < c.count; k += 7) {
            // For level 1, tile 1 and k = 7 this is column 263 * 2 = 526, found in full tile 2 at
            // offset 526 - 512 = 14.
            const std::uint64_t column = (c.first + k) << c.level;
            ASSERT_LT(column, columns);
            const SpectrogramTile full =
                spectrogram_tile(stft, samples, 0, column / SPECTROGRAM_TILE_WIDTH);
            const auto at = (column - full.first_column) * SPECTROGRAM_ROWS;
            EXPECT_TRUE(std::equal(tile.bytes.begin() + k * SPECTROGRAM_ROWS,
                                   tile.bytes.begin() + (k + 1) * SPECTROGRAM_ROWS,
                                   full.bytes.begin() + at))
                << k;
        }
    }
}

}  // namespace
}  // namespace dsp
