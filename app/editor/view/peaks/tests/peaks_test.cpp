// Peak columns against a plain scan of the samples, the cache levels they
// read for long columns, and the pixels of rendered tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "app/editor/view/peaks/peaks.hpp"
#include "app/editor/view/peaks/tile_image.hpp"

namespace sound_app::editor::view::peaks {
namespace {

constexpr float QUIET_NAN = std::numeric_limits<float>::quiet_NaN();

constexpr std::size_t LONG_ENOUGH = 200000;  // for pieces that are not joined

// Samples that are whole multiples of 1/32767 on the left, so the cache
// holds them exactly, in a buffer of several pieces.
audio::AudioBuffer pieced_audio(std::size_t frames) {
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < frames; ++i) {
        x = x * 1103515245u + 12345u;
        left[i] = static_cast<float>(static_cast<int>(x >> 16) % 65535 - 32767) / 32767.0f;
        right[i] = std::sin(static_cast<float>(i) * 0.01f) * 0.5f;
    }
    audio::AudioBuffer whole = *audio::AudioBuffer::create(48000, {left, right});
    // Each part a store of its own, so that the buffer keeps three pieces.
    const auto part = [&](std::size_t from, std::size_t to) {
        const auto at = [&](const std::vector<float>& c) {
            return std::vector<float>(c.begin() + static_cast<std::ptrdiff_t>(from),
                                      c.begin() + static_cast<std::ptrdiff_t>(to));
        };
        return *audio::AudioBuffer::create(48000, {at(left), at(right)});
    };
    audio::AudioBuffer pieced = part(0, frames / 3);
    EXPECT_TRUE(pieced.splice(pieced.frames(), pieced.frames(), part(frames / 3, frames / 2)));
    EXPECT_TRUE(pieced.splice(pieced.frames(), pieced.frames(), part(frames / 2, frames)));
    EXPECT_GE(pieced.piece_count(), 2u);
    EXPECT_TRUE(pieced == whole);
    return pieced;
}

// What a column is by definition: the least and greatest of the frames it
// touches, or the one frame under its start.
Column plain(const std::vector<float>& samples, double first, double end) {
    const auto frames = static_cast<double>(samples.size());
    if (first >= frames || end <= 0) {
        return {};
    }
    Column column{true, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    bool any = false;
    const auto from = static_cast<std::size_t>(std::max(first - 1, 0.0));
    const auto to = static_cast<std::size_t>(std::min(end + 1, frames));
    for (std::size_t k = from; k < to; ++k) {
        const double at = static_cast<double>(k);
        if (at + 1 > first && at < end) {
            any = true;
            if (!std::isnan(samples[k])) {
                column.min = std::min(column.min, samples[k]);
                column.max = std::max(column.max, samples[k]);
            }
        }
    }
    if (!any) {
        const auto k = static_cast<std::size_t>(std::max(first, 0.0));
        column.min = column.max = samples[k];
    }
    return column;
}

TEST(Columns, TheSamplesScanMatchesAPlainScanAtEveryZoom) {
    const audio::AudioBuffer audio = pieced_audio(LONG_ENOUGH);
    const std::vector<float>& left = audio.channels()[0];
    struct Case {
        double start;
        double step;
        std::uint64_t count;
    };
    const Case cases[] = {
        {0, 0.5, 40},
        {3, 1, 50},
        {-2.5, 3.7, 60},
        {0, 255.9, 80},
        {-100, 256, 80},
        {17, 300, 70},
        {0, 1000, 25},
        {123.4, 5000, 5},
        {LONG_ENOUGH - 10, 7, 3},
        {LONG_ENOUGH / 3 - 50, 3.7, 40},
        {-1e9, 1e8, 12},
    };
    for (const Case& c : cases) {
        const std::vector<Column> found = columns(audio, nullptr, 0, c.start, c.step, c.count);
        ASSERT_EQ(found.size(), c.count);
        for (std::uint64_t i = 0; i < c.count; ++i) {
            const double first = c.start + static_cast<double>(i) * c.step;
            EXPECT_EQ(found[i], plain(left, first, first + c.step))
                << "start " << c.start << " step " << c.step << " column " << i;
        }
    }
}

TEST(Columns, TheCacheGivesTheSameColumnsAsTheSamplesOnItsBlocks) {
    const audio::AudioBuffer audio = pieced_audio(LONG_ENOUGH);
    const Cache cache = build_cache(audio);
    // Columns on the blocks of the level they read; others read the whole
    // blocks they touch.
    for (const double step : {256.0, 512.0, 4096.0, 65536.0, 131072.0}) {
        const std::vector<Column> cached = columns(audio, &cache, 0, 0, step, 8);
        const std::vector<Column> scanned = columns(audio, nullptr, 0, 0, step, 8);
        EXPECT_EQ(cached, scanned) << step;
    }
}

// A cache whose levels say which one was read: every block of level k
// holds k + 1 (over 32767).
Cache marked_cache(std::uint64_t frames) {
    Cache cache;
    for (std::size_t k = 0; k < std::size(CACHE_BLOCK_SIZES); ++k) {
        const std::uint64_t m = CACHE_BLOCK_SIZES[k];
        const auto value = static_cast<std::int16_t>(k + 1);
        cache.push_back({m, {std::vector<Block>((frames + m - 1) / m, Block{value, value})}});
    }
    return cache;
}

float level_read(const Column& column) {
    return std::round(column.max * 32767.0f) - 1;
}

TEST(Columns, LongColumnsReadTheCoarsestLevelThatFits) {
    const audio::AudioBuffer audio = audio::AudioBuffer::silent(48000, 1, 300000);
    const Cache cache = marked_cache(audio.frames());
    EXPECT_EQ(columns(audio, &cache, 0, 0, 255.9, 1)[0], (Column{true, 0, 0}));  // samples
    EXPECT_EQ(level_read(columns(audio, &cache, 0, 0, 256, 1)[0]), 0);
    EXPECT_EQ(level_read(columns(audio, &cache, 0, 0, 5000, 1)[0]), 1);
    EXPECT_EQ(level_read(columns(audio, &cache, 0, 0, 70000, 1)[0]), 2);
    // Steps of 300 frames: the last column covers the 100 frames before the
    // end, where no level fits, so the finest is read.
    const audio::AudioBuffer short_audio = audio::AudioBuffer::silent(48000, 1, 1000);
    const std::vector<Column> last = columns(short_audio, &cache, 0, 0, 300, 4);
    EXPECT_EQ(level_read(last[3]), 0);
}

TEST(Columns, ACacheWithoutTheChannelOrLevelsFallsBackToTheSamples) {
    const audio::AudioBuffer audio = audio::AudioBuffer::silent(48000, 2, 4096);
    const Cache none;
    EXPECT_EQ(columns(audio, &none, 0, 0, 1024, 1)[0], (Column{true, 0, 0}));
    Cache one_channel = marked_cache(audio.frames());
    EXPECT_EQ(columns(audio, &one_channel, 1, 0, 1024, 1)[0], (Column{true, 0, 0}));
    // Blocks past the cache's end give nothing to read either.
    one_channel[0].channels[0].resize(2);
    EXPECT_EQ(columns(audio, &one_channel, 0, 1024, 256, 1)[0], (Column{true, 0, 0}));
}

TEST(Columns, EdgesAndSamplesThatAreNotNumbers) {
    const audio::AudioBuffer audio =
        *audio::AudioBuffer::create(48000, {{0.5f, QUIET_NAN, -0.25f, QUIET_NAN, QUIET_NAN,
                                             QUIET_NAN, QUIET_NAN, QUIET_NAN, QUIET_NAN, 1}});
    // Before frame 0 but reaching past it: present, from frame 0.
    EXPECT_EQ(columns(audio, nullptr, 0, -1.5, 2, 1)[0], (Column{true, 0.5f, 0.5f}));
    EXPECT_EQ(columns(audio, nullptr, 0, -2, 2, 1)[0], Column{});  // ends at 0
    EXPECT_EQ(columns(audio, nullptr, 0, 10, 2, 1)[0], Column{});  // starts at the end
    EXPECT_EQ(columns(audio, nullptr, 0, 0, 3, 1)[0], (Column{true, -0.25f, 0.5f}));
    // Only not-a-number samples: present with min above max.
    const Column only_nan = columns(audio, nullptr, 0, 3, 5, 1)[0];
    EXPECT_TRUE(only_nan.present);
    EXPECT_GT(only_nan.min, only_nan.max);
    // A channel past the last reads the last; NaN positions are absent.
    EXPECT_EQ(columns(audio, nullptr, 7, 9, 1, 1)[0], (Column{true, 1, 1}));
    EXPECT_EQ(columns(audio, nullptr, 0, QUIET_NAN, 1, 1)[0], Column{});
    EXPECT_EQ(columns(audio::AudioBuffer(), nullptr, 0, 0, 1, 2), std::vector<Column>(2));
}

TEST(BuildCache, LevelsOf256And4096And65536FramesPerBlock) {
    const audio::AudioBuffer audio = pieced_audio(LONG_ENOUGH);
    const Cache cache = build_cache(audio);
    ASSERT_EQ(cache.size(), 3u);
    const std::size_t counts[] = {782, 49, 4};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(cache[k].block_size, CACHE_BLOCK_SIZES[k]);
        ASSERT_EQ(cache[k].channels.size(), 2u);
        ASSERT_EQ(cache[k].channels[1].size(), counts[k]);
        for (std::size_t b = 0; b < counts[k]; ++b) {
            const double first = static_cast<double>(b * CACHE_BLOCK_SIZES[k]);
            const Column want = plain(audio.channels()[1], first, first + CACHE_BLOCK_SIZES[k]);
            const Block block = cache[k].channels[1][b];
            EXPECT_EQ(block.min, static_cast<std::int16_t>(std::round(want.min * 32767))) << k;
            EXPECT_EQ(block.max, static_cast<std::int16_t>(std::round(want.max * 32767))) << k;
        }
    }
}

// The rows of column x that are `pixel` in the tile.
std::vector<std::uint32_t> painted_rows(const Tile& tile, std::uint32_t x,
                                        std::array<std::uint8_t, 4> pixel) {
    std::vector<std::uint32_t> rows;
    for (std::uint32_t y = 0; y < tile.height; ++y) {
        const std::uint8_t* at = tile.bytes.data() + (y * tile.width + x) * 4;
        if (std::equal(pixel.begin(), pixel.end(), at)) {
            rows.push_back(y);
        }
    }
    return rows;
}

constexpr std::uint32_t GREEN = 0xff5aa522;  // #22A55A opaque, packed R | G << 8 | B << 16
constexpr std::array<std::uint8_t, 4> GREEN_BYTES = {0x5a, 0xa5, 0x22, 0xff};

TEST(RenderTile, BarsOverTheCentreLine) {
    const Column set[] = {{true, 0.5f, 0.5f}, {true, -1, 1},         {},
                          {true, 0, 0},       {true, -0.25f, 0.75f}, {true, -3, 3}};
    const std::uint32_t centre = 0x80ffffff;  // white at alpha 128
    const Tile tile = render_tile(set, 28, GREEN, centre, 1);
    ASSERT_EQ(tile.width, 6u);
    ASSERT_EQ(tile.height, 28u);
    ASSERT_EQ(tile.bytes.size(), 6u * 28 * 4);
    const std::array<std::uint8_t, 4> half_white = {0x80, 0x80, 0x80, 0x80};
    // half 14, scale 13: 0.5 gives top floor(7.5) = 7 and bottom ceil(7.5) = 8.
    EXPECT_EQ(painted_rows(tile, 0, GREEN_BYTES), (std::vector<std::uint32_t>{7, 8}));
    EXPECT_EQ(painted_rows(tile, 0, half_white), std::vector<std::uint32_t>{14});
    std::vector<std::uint32_t> full;
    for (std::uint32_t y = 1; y <= 27; ++y) {
        full.push_back(y);
    }
    EXPECT_EQ(painted_rows(tile, 1, GREEN_BYTES), full);
    EXPECT_EQ(painted_rows(tile, 2, GREEN_BYTES), std::vector<std::uint32_t>{});
    EXPECT_EQ(painted_rows(tile, 2, half_white), std::vector<std::uint32_t>{14});
    EXPECT_EQ(painted_rows(tile, 3, GREEN_BYTES), std::vector<std::uint32_t>{14});
    std::vector<std::uint32_t> part;  // top floor(14 - 9.75) = 4, bottom ceil(14 + 3.25) = 18
    for (std::uint32_t y = 4; y <= 18; ++y) {
        part.push_back(y);
    }
    EXPECT_EQ(painted_rows(tile, 4, GREEN_BYTES), part);
    EXPECT_EQ(painted_rows(tile, 5, GREEN_BYTES), full);  // held to full scale
    // Everything else is transparent.
    std::size_t clear = 0;
    for (std::size_t i = 0; i < tile.bytes.size(); i += 4) {
        clear += tile.bytes[i + 3] == 0 ? 1 : 0;
    }
    EXPECT_EQ(clear, 6u * 28 - (2 + 1) - 27 - 1 - 1 - 15 - 27);
}

// Over an opaque ground every pixel is opaque: the ground where nothing is
// drawn, and the bars and the centre line laid over it.
TEST(RenderTile, OverAnOpaqueGroundEveryPixelIsOpaque) {
    const Column set[] = {{true, -1, 1}, {}, {true, 0.6f, 0.6f}};
    constexpr std::uint32_t GROUND = 0xffe0d0c0;  // #C0D0E0 opaque
    const std::array<std::uint8_t, 4> ground = {0xe0, 0xd0, 0xc0, 0xff};
    const Tile tile = render_tile(set, 10, GREEN, 0x80ffffff, 1, GROUND);
    // Half white over the ground: 128 + ground × 127 / 255, rounded.
    const std::array<std::uint8_t, 4> centre = {0xf0, 0xe8, 0xe0, 0xff};
    EXPECT_EQ(painted_rows(tile, 0, GREEN_BYTES).size(), 9u);
    EXPECT_EQ(painted_rows(tile, 1, centre), std::vector<std::uint32_t>{5});
    EXPECT_EQ(painted_rows(tile, 1, ground).size(), 9u);
    EXPECT_EQ(painted_rows(tile, 2, GREEN_BYTES), (std::vector<std::uint32_t>{2, 3}));
    for (std::size_t i = 3; i < tile.bytes.size(); i += 4) {
        ASSERT_EQ(tile.bytes[i], 0xff) << "pixel " << i / 4;
    }
    // A translucent bar is laid over the ground too.
    const Tile faded = render_tile(set, 10, 0x805aa522, 0, 1, GROUND);
    EXPECT_EQ(painted_rows(faded, 0, {0x9d, 0xba, 0x71, 0xff}).size(), 9u);
}

TEST(RenderTile, GainSizesAndColours) {
    const Column quiet[] = {{true, -0.25f, 0.25f}};
    EXPECT_EQ(painted_rows(render_tile(quiet, 28, GREEN, 0, 4), 0, GREEN_BYTES).size(), 27u);
    // A silent column with an odd row count paints the centre row and the
    // one below it.
    const Column silent[] = {{true, 0, 0}};
    EXPECT_EQ(painted_rows(render_tile(silent, 9, GREEN, 0, 1), 0, GREEN_BYTES),
              (std::vector<std::uint32_t>{4, 5}));
    // Rows 0 and 1 make two rows; with one row the centre is row 0.
    const Tile tiny = render_tile({}, 1, GREEN, 0xff0000ff, 1);
    EXPECT_EQ(tiny.width, 1u);
    EXPECT_EQ(tiny.height, 2u);
    EXPECT_EQ(painted_rows(tiny, 0, {0, 0, 0xff, 0xff}), std::vector<std::uint32_t>{0});
    EXPECT_EQ(render_tile(silent, 0, GREEN, 0, 1).height, 2u);
    // Alpha 128 halves the colour bytes, rounding down.
    const Tile faded = render_tile(silent, 2, 0x805aa522, 0, 1);
    EXPECT_EQ(painted_rows(faded, 0, {0x2d, 0x52, 0x11, 0x80}), std::vector<std::uint32_t>{1});
    // A gain that is not a number draws the column as silence.
    EXPECT_EQ(painted_rows(render_tile(quiet, 9, GREEN, 0, QUIET_NAN), 0, GREEN_BYTES),
              (std::vector<std::uint32_t>{4, 5}));
}

// Made straight as indices over an opaque ground, a tile's colours at its
// indices are render_tile()'s pixels, whatever the bars, the gain, the
// rows, the translucency of bar and centre line (laid over the ground as
// the painter lays a pixel over another, a little off x / 255 at 152 x 26
// / 255: 136, not 137).
TEST(RenderIndexedTile, ItsColoursAreTheTilesPixels) {
    const Column set[] = {{true, -1, 1}, {}, {true, 0.6f, 0.6f}, {true, -0.2f, 0.1f}, {true, 0, 0}};
    struct Case {
        std::uint32_t rows, bar, centre, ground;
        float gain;
    };
    const Case cases[] = {{12, GREEN, 0xff0000ff, 0xffe0d0c0, 1},
                          {9, 0x805aa522, 0x80ffffff, 0xff202428, 1},
                          {28, GREEN, 0x1a000000, 0xff989898, 3},
                          {1, GREEN, 0, 0xffffffff, 1},
                          {40, 0x335aa522, 0xff333333, 0xff111111, QUIET_NAN}};
    for (const Case& c : cases) {
        const Tile pixels = render_tile(set, c.rows, c.bar, c.centre, c.gain, c.ground);
        const IndexedTile indexed =
            render_indexed_tile(set, c.rows, c.bar, c.centre, c.gain, c.ground);
        ASSERT_EQ(indexed.width, pixels.width);
        ASSERT_EQ(indexed.height, pixels.height);
        ASSERT_EQ(indexed.indices.size(), std::size_t{pixels.width} * pixels.height);
        for (std::size_t i = 0; i < indexed.indices.size(); ++i) {
            std::uint32_t word = 0;
            std::memcpy(&word, &pixels.bytes[i * 4], 4);
            ASSERT_EQ(indexed.palette.at(indexed.indices[i]), word) << c.rows << " pixel " << i;
        }
    }
    // Black at alpha 26 over grey 152: 152 x 229 / 255 = 136.50, which the
    // painter gives as 136.
    const Column silent[] = {{true, 0, 0}};
    const IndexedTile grey = render_indexed_tile(silent, 4, GREEN, 0x1a000000, 1, 0xff989898);
    EXPECT_EQ(grey.palette[2], 0xff888888u);
}

// The image of a tile over an opaque ground is indexed, any other one
// premultiplied; either way it shows render_tile()'s pixels, gain and
// translucent colours included.
TEST(TileImage, ShowsTheTilesPixelsIndexedOnlyOverAnOpaqueGround) {
    const Column set[] = {{true, -1, 1}, {}, {true, 0.6f, 0.6f}, {true, -0.2f, 0.1f}, {true, 0, 0}};
    struct Case {
        std::uint32_t ground;
        float gain;
        fw::PixelFormat format;
    };
    const Case cases[] = {{0xffe0d0c0, 0.5f, fw::PixelFormat::Indexed8},
                          {0xff202428, 3, fw::PixelFormat::Indexed8},
                          {0, 0.5f, fw::PixelFormat::Bgra8Premultiplied},
                          {0xfee0d0c0, 3, fw::PixelFormat::Bgra8Premultiplied}};
    for (const Case& c : cases) {
        const Tile pixels = render_tile(set, 14, 0x805aa522, 0x80ffffff, c.gain, c.ground);
        const fw::Image image = tile_image(set, 14, 0x805aa522, 0x80ffffff, c.gain, c.ground);
        ASSERT_EQ(image.format(), c.format) << std::hex << c.ground;
        ASSERT_EQ(image.width(), pixels.width);
        ASSERT_EQ(image.height(), pixels.height);
        if (c.format == fw::PixelFormat::Bgra8Premultiplied) {
            EXPECT_EQ(image.pixels(), pixels.bytes);
            continue;
        }
        ASSERT_EQ(image.pixels().size(), std::size_t{pixels.width} * pixels.height);
        for (std::size_t i = 0; i < image.pixels().size(); ++i) {
            std::uint32_t word = 0;
            std::memcpy(&word, &pixels.bytes[i * 4], 4);
            ASSERT_EQ(image.palette().at(image.pixels()[i]), word)
                << std::hex << c.ground << " pixel " << i;
        }
    }
}

}  // namespace
}  // namespace sound_app::editor::view::peaks
