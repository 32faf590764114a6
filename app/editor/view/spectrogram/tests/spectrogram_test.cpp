/*
 * Checks the spectrogram view in three stages: the tables that turn rows into bins and levels into
 * colours, the bookkeeping that decides which tiles to ask for, and the images built from the
 * tiles that arrive. A State carries the stored tiles, the pending requests and the last image,
 * and most tests walk it through request_missing, receive and image. Helpers build uniform tiles
 * and read single pixels back, so that expected values can be written as plain colours. The last
 * tests run the real tile computation until a view has nothing more to ask for.
 */
#include "app/editor/view/spectrogram/spectrogram.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "sound/document/audio_data.hpp"

namespace sound_app::editor::view::spectrogram {
namespace {

// A tile whose bytes all hold one level, so that a pixel drawn from it has a known colour. Passing
// fewer rows than BINS gives a tile that lacks the upper bins.
dsp::SpectrogramTile flat_tile(std::uint16_t channel, std::uint64_t tile, std::uint8_t level,
                               std::uint64_t rows = BINS) {
    return {.channel = channel,
            .tile = tile,
            .bytes = std::vector<std::uint8_t>(HOPS_PER_TILE * rows, level),
            .first_column = tile * HOPS_PER_TILE,
            .columns = HOPS_PER_TILE,
            .rows = rows};
}

// The copy reads four bytes without an alignment requirement. On a little-endian machine the first
// byte, blue in Bgrx8, lands in the low bits, which is the layout packed() builds.
std::uint32_t pixel(const fw::Image& image, std::uint32_t x, std::uint32_t y) {
    std::uint32_t value = 0;
    std::memcpy(&value, image.pixels().data() + (std::size_t{y} * image.width() + x) * 4, 4);
    return value;
}

// Blue goes in the low byte, red in bits 16 to 23, and the top byte is full: {8, 10, 28} becomes
// 0xff080a1c.
std::uint32_t packed(Rgb c) {
    return std::uint32_t{c.b} | std::uint32_t{c.g} << 8 | std::uint32_t{c.r} << 16 | 0xff000000u;
}

// One hop a pixel: column x reads hop x.
View hop_per_pixel(float width, std::uint64_t frames) {
    return {.channel = 0,
            .scroll = 0,
            .zoom = static_cast<double>(HOP),
            .width = width,
            .height = 64,
            .frames = frames,
            .sample_rate = 48000};
}

TEST(SpectrogramRows, ReadTheBinOfEachRowsFrequency) {
    struct Case {
        std::uint32_t height;
        std::uint32_t rate;
        std::vector<std::uint16_t> bins;
    };
    // A row reads the bin at its centre on a logarithmic scale from half the sample rate down to
    // the floor. With four rows at 44100 the top centre lies an eighth of the way from 22050 Hz to
    // 40 Hz, about 10017 Hz, and 10017 / 22050 * 1024 rounds to 465.
    const Case cases[] = {
        {1, 48000, {42}},  // the geometric middle of 24000 and 40 Hz: 980 Hz
        {4, 44100, {465, 96, 20, 4}},
        {8, 48000, {687, 309, 139, 62, 28, 13, 6, 3}},
        {3, 100, {813, 512, 323}},  // 50 Hz down to a quarter of it, not 40 Hz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " rows at " << c.rate);
        EXPECT_EQ(row_bins(c.height, c.rate), c.bins);
    }
}

TEST(SpectrogramRows, SpanTheNyquistFrequencyToTheFloor) {
    // Ten thousand rows share about a thousand bins, so neighbours repeat a bin and the order
    // checked below is non-increasing, not strict.
    const std::vector<std::uint16_t> bins = row_bins(10000, 44100);
    EXPECT_EQ(bins.front(), 1024);                             // 22050 Hz
    EXPECT_EQ(bins.back(), std::lround(40.0 / 22050 * 1024));  // 40 Hz
    EXPECT_TRUE(std::ranges::is_sorted(bins, std::greater<>()));
}

TEST(SpectrogramColours, StopsAndMidpoints) {
    struct Case {
        float v;
        Rgb colour;
    };
    // Values between stops are averages: 0.125 lies halfway between the stops at 0 and 0.25, so
    // its red is (8 + 40) / 2 = 24. Inputs outside 0 to 1 take the colour of the nearer end.
    const Case cases[] = {
        {0.0f, {8, 10, 28}},     {0.125f, {24, 20, 69}},  {0.25f, {40, 30, 110}},
        {0.375f, {95, 35, 120}}, {0.5f, {150, 40, 130}},  {0.7f, {230, 90, 70}},
        {0.87f, {250, 190, 60}}, {1.0f, {255, 250, 220}}, {-1.0f, {8, 10, 28}},
        {2.0f, {255, 250, 220}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(colour_of(c.v), c.colour);
    }
    EXPECT_EQ(colour_table()[0], packed({8, 10, 28}));
    EXPECT_EQ(colour_table()[255], packed({255, 250, 220}));
    // The index is divided by 255, not 256, so that the last entry reaches the last stop exactly.
    EXPECT_EQ(colour_table()[128], packed(colour_of(128.0f / 255)));
}

TEST(SpectrogramRequests, AtMostEightAFrameNeverTwiceWhilePending) {
    State state;
    // The view is twenty tiles wide, so three calls ask for tiles 0 to 7, 8 to 15 and 16 to 19,
    // and a fourth finds each tile either stored or pending.
    const View view = hop_per_pixel(20 * HOPS_PER_TILE, 20 * HOPS_PER_TILE * HOP);
    const std::vector<TileRequest> first = request_missing(state, view);
    ASSERT_EQ(first.size(), MOST_REQUESTS);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].tile, i);
    }
    const std::vector<TileRequest> second = request_missing(state, view);
    ASSERT_EQ(second.size(), MOST_REQUESTS);
    EXPECT_EQ(second.front().tile, MOST_REQUESTS);
    EXPECT_EQ(state.pending.size(), 16u);

    // Receiving a tile moves it from pending to stored. The next request has to skip it on account
    // of the store, since pending no longer holds it.
    receive(state, {}, {flat_tile(0, 0, 200)});
    EXPECT_EQ(state.pending.size(), 15u);
    EXPECT_TRUE(state.tiles.contains({.channel = 0, .tile = 0}));
    const std::vector<TileRequest> third = request_missing(state, view);
    ASSERT_EQ(third.size(), 4u);  // tiles 16..19: the rest of the audio
    EXPECT_EQ(third.back().tile, 19u);
    EXPECT_TRUE(request_missing(state, view).empty());
}

TEST(SpectrogramRequests, OnlyTheVisibleTilesOfTheChannel) {
    State state;
    View view = hop_per_pixel(100, 1000 * HOPS_PER_TILE * HOP);
    view.channel = 1;
    // The view starts halfway into tile 3 and its hundred columns end before tile 4 begins, so one
    // request is due.
    view.scroll = 3.5 * HOPS_PER_TILE * HOP;
    const std::vector<TileRequest> requests = request_missing(state, view);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].channel, 1);
    EXPECT_EQ(requests[0].tile, 3u);
    // Past the end of the audio nothing is asked for.
    view.scroll = 2000.0 * HOPS_PER_TILE * HOP;
    EXPECT_TRUE(request_missing(state, view).empty());
}

TEST(SpectrogramRequests, ANewGenerationStartsOverAndDropsOldResults) {
    State state;
    const View view = hop_per_pixel(HOPS_PER_TILE, HOPS_PER_TILE * HOP);
    // The second value of the key goes from 1 to 2 further down while the first stays. That alone
    // has to discard the stored tiles, the pending request and the image.
    follow(state, {7, 1});
    ASSERT_EQ(request_missing(state, view).size(), 1u);
    receive(state, {7, 1}, {flat_tile(0, 0, 200)});
    std::vector<fw::Image> released;
    (void)image(state, view, released);

    follow(state, {7, 2});
    EXPECT_EQ(state.tiles.size(), 0u);
    EXPECT_FALSE(state.image);
    ASSERT_EQ(request_missing(state, view).size(), 1u);  // asked again
    // Results carry the key they were computed for, and a differing key drops them. The pending
    // entry has to survive that, or the tile would be asked for twice while its current
    // computation runs.
    receive(state, {7, 1}, {flat_tile(0, 0, 200)});      // the edit's old tiles
    EXPECT_EQ(state.tiles.size(), 0u);
    EXPECT_EQ(state.pending.size(), 1u);
}

TEST(SpectrogramRequests, AViewNeedingMoreThanTheBudgetAsksOnlyForWhatFits) {
    State state;
    // There is room for three tiles against a view of ten. Without a limit on the requests,
    // arriving tiles would evict one another and the view would go on asking for them.
    state.tiles = TileMap(3 * TILE_BYTES);
    const View view = hop_per_pixel(10 * HOPS_PER_TILE, 10 * HOPS_PER_TILE * HOP);
    EXPECT_EQ(request_missing(state, view).size(), 3u);
    receive(state, {}, {flat_tile(0, 0, 1), flat_tile(0, 1, 1), flat_tile(0, 2, 1)});
    // Every stored tile is in view: asking for more would push them out.
    EXPECT_TRUE(request_missing(state, view).empty());
    EXPECT_EQ(state.tiles.size(), 3u);
}

TEST(SpectrogramTileMap, LetsTheLeastRecentlyUsedGoPastItsBudget) {
    TileMap map(3 * TILE_BYTES);
    map.insert(flat_tile(0, 0, 1));
    map.insert(flat_tile(0, 1, 1));
    map.insert(flat_tile(0, 2, 1));
    // The touch makes tile 0 newer than tile 1, so the fourth insert evicts 1 although 0 went in
    // first.
    map.touch({.channel = 0, .tile = 0});
    const std::uint64_t revision = map.revision();
    map.insert(flat_tile(0, 3, 1));
    EXPECT_FALSE(map.contains({.channel = 0, .tile = 1}));
    EXPECT_TRUE(map.contains({.channel = 0, .tile = 0}));
    EXPECT_TRUE(map.contains({.channel = 0, .tile = 3}));
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.stored_bytes(), 3 * TILE_BYTES);
    EXPECT_NE(map.revision(), revision);  // same count, other tiles
}

TEST(SpectrogramImage, ColoursStoredColumnsAndLeavesTheRestBackground) {
    State state;
    const View view = hop_per_pixel(2 * HOPS_PER_TILE, 4 * HOPS_PER_TILE * HOP);
    std::vector<fw::Image> released;
    const fw::Image empty = image(state, view, released);
    EXPECT_EQ(empty.width(), 2 * HOPS_PER_TILE);
    EXPECT_EQ(empty.height(), 64u);
    EXPECT_EQ(empty.format(), fw::PixelFormat::Bgrx8);  // opaque: copied, not blended
    EXPECT_EQ(pixel(empty, 300, 10), packed(BACKGROUND));

    // This tile was not requested; receive stores it all the same, because its key matches the
    // state's.
    receive(state, {}, {flat_tile(0, 0, 255)});
    // The new tile changes what the view shows, so a new image is built and the replaced one is
    // handed to the caller through `released`.
    const fw::Image drawn = image(state, view, released);
    EXPECT_EQ(pixel(drawn, 0, 0), packed({255, 250, 220}));
    EXPECT_EQ(pixel(drawn, HOPS_PER_TILE - 1, 63), packed({255, 250, 220}));
    EXPECT_EQ(pixel(drawn, HOPS_PER_TILE, 0), packed(BACKGROUND));  // tile 1 not here yet
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], empty);

    EXPECT_EQ(image(state, view, released), drawn);  // same key: the same image
    EXPECT_EQ(released.size(), 1u);
}

TEST(SpectrogramImage, BinsPastATilesRowsReadSilence) {
    State state;
    receive(state, {}, {flat_tile(0, 0, 255, 100)});  // bins 0..99 only
    View view = hop_per_pixel(8, HOPS_PER_TILE * HOP);
    view.height = 8;
    std::vector<fw::Image> released;
    const fw::Image drawn = image(state, view, released);
    // The eight bins are 687, 309, 139, 62, 28, 13, 6 and 3. With bins 0 to 99 in the tile, rows 0
    // to 2 read silence and rows 3 to 7 the full level.
    const std::vector<std::uint16_t> bins = row_bins(8, 48000);
    for (std::uint32_t j = 0; j < 8; ++j) {
        EXPECT_EQ(pixel(drawn, 3, j), bins[j] < 100 ? packed({255, 250, 220}) : colour_table()[0]);
    }
}

TEST(SpectrogramImage, ASineLightsTheRowOfItsFrequency) {
    constexpr std::uint32_t rate = 48000;
    std::vector<float> samples(rate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / rate));
    }
    const auto audio = *session::document::AudioData::create(rate, {samples});
    State state;
    View view = hop_per_pixel(64, samples.size());
    view.height = 200;
    const std::vector<TileRequest> requests = request_missing(state, view);
    receive(state, {}, jobs::spectrogram_tiles(requests, audio->buffer()));
    std::vector<fw::Image> released;
    const fw::Image drawn = image(state, view, released);
    const std::vector<std::uint16_t> bins = row_bins(200, rate);
    std::uint32_t brightest = 0;
    std::uint32_t best = 0;
    for (std::uint32_t j = 0; j < 200; ++j) {
        // Red rises from stop to stop of the colour scale, from 8 to 255, so it can stand for the
        // level.
        const std::uint32_t red = pixel(drawn, 40, j) >> 16 & 0xff;
        if (red > best) {
            best = red;
            brightest = j;
        }
    }
    // A bin spans 24000 / 1024, about 23.4 Hz, which puts 1000 Hz between bins 42 and 43. Rows
    // near it lie about 32 Hz apart, and the tolerance of 40 Hz allows for both.
    const double hz = bins[brightest] * 24000.0 / 1024;
    EXPECT_NEAR(hz, 1000.0, 40.0);
    EXPECT_GT(best, 200u);
}

TEST(SpectrogramImage, AScrollByWholeColumnsShowsWhatARebuildWould) {
    State state;
    // Random levels make neighbouring columns differ, so a shift by a wrong number of columns
    // would show. The fixed seed keeps the runs repeatable.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> level(0, 255);
    for (const std::uint64_t t : {0u, 1u, 3u}) {  // tile 2 not here: background columns
        dsp::SpectrogramTile tile = flat_tile(0, t, 0);
        for (std::uint8_t& b : tile.bytes) {
            b = static_cast<std::uint8_t>(level(random));
        }
        receive(state, {}, {std::move(tile)});
    }
    View view = hop_per_pixel(300, 8 * HOPS_PER_TILE * HOP);
    view.zoom = 1500;
    view.scroll = 40 * 1500;
    std::vector<fw::Image> released;
    (void)image(state, view, released);
    // Counted in columns, the view starts at 40 and goes to 43, 38, 55, 55.5, -243.5 and 156.5.
    // That covers small moves both ways, a half column, a move that leaves one of the 300 columns
    // shared, a start before the audio, and a move that shares none.
    for (const double columns : {3.0, -5.0, 17.0, 0.5, -299.0, 400.0}) {
        SCOPED_TRACE(columns);
        view.scroll += columns * view.zoom;
        const fw::Image moved = image(state, view, released);
        // A copy without its image has no pixels to reuse and must draw every column from the same
        // tiles, which gives the reference for the moved image.
        State fresh = state;
        fresh.image.reset();
        EXPECT_EQ(moved.pixels(), image(fresh, view, released).pixels());
    }
}

// An hour of two channels of noise: ten seconds shared 360 times over.
audio::AudioBuffer an_hour_of_noise() {
    constexpr std::uint32_t rate = 48000;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    std::vector<std::vector<float>> piece(2, std::vector<float>(10 * rate));
    for (auto& channel : piece) {
        for (float& sample : channel) {
            sample = noise(random);
        }
    }
    audio::AudioBuffer hour = *audio::AudioBuffer::create(rate, piece);
    for (int i = 1; i < 360; ++i) {
        // The replaced range is empty and lies at the end, so each pass appends the first ten
        // seconds: 1 + 359 pieces make 3600 seconds.
        hour = *hour.spliced(hour.frames(), hour.frames(), hour.slice(0, std::uint64_t{10} * rate));
    }
    return hour;
}

// Frames of the view as the waveform view runs them, the background
// computing what each asks for, until nothing more is asked for; the image
// of the last.
struct Settled {
    fw::Image image;
    int frames = 0;
};

// The count covers the rounds that computed tiles, not the last one that found nothing to ask for.
// The limit of 1000 ends the loop should the requests not run dry.
Settled settle(State& state, const View& view, const audio::AudioBuffer& audio) {
    std::vector<fw::Image> released;
    int frames = 0;
    for (; frames < 1000; ++frames) {
        const std::vector<TileRequest> requests = request_missing(state, view);
        if (requests.empty()) {
            break;
        }
        receive(state, {}, jobs::spectrogram_tiles(requests, audio));
    }
    return {image(state, view, released), frames};
}

// Noise lights every bin, so a column in the background colour was never
// drawn.
std::uint32_t background_columns(const fw::Image& image) {
    std::uint32_t count = 0;
    for (std::uint32_t x = 0; x < image.width(); ++x) {
        count += pixel(image, x, image.height() / 2) == packed(BACKGROUND) ? 1 : 0;
    }
    return count;
}

TEST(SpectrogramCompletion, AnHourAtZoomAllCompletesAndZoomingLeavesNoHoles) {
    const audio::AudioBuffer audio = an_hour_of_noise();
    // The hour holds 172.8 million frames, so one of the 1400 pixels covers about 123429 of them.
    const View all{.channel = 1,
                   .scroll = 0,
                   .zoom = static_cast<double>(audio.frames()) / 1400,
                   .width = 1400,
                   .height = 120,
                   .frames = audio.frames(),
                   .sample_rate = audio.sample_rate()};
    State state;
    const Settled whole = settle(state, all, audio);
    EXPECT_EQ(background_columns(whole.image), 0u);
    EXPECT_TRUE(is_complete(state, all));
    EXPECT_LE(whole.frames, 3);  // eight tiles a frame

    for (const double at : {0.1, 0.5, 0.93}) {
        SCOPED_TRACE(at);
        // The state carries over from the whole view, so coarse tiles are already stored when the
        // close view is first drawn. They fill every column, yet is_complete stays false until
        // tiles fine enough for this zoom are there.
        View close = all;
        close.zoom = HOP / 2.0;
        close.scroll = at * static_cast<double>(audio.frames());
        // Before its own tiles come, the coarse ones stand in.
        std::vector<fw::Image> released;
        EXPECT_EQ(background_columns(image(state, close, released)), 0u);
        EXPECT_FALSE(is_complete(state, close));
        const Settled zoomed = settle(state, close, audio);
        EXPECT_EQ(background_columns(zoomed.image), 0u);
        EXPECT_TRUE(is_complete(state, close));
    }
    const Settled again = settle(state, all, audio);
    EXPECT_EQ(background_columns(again.image), 0u);
    EXPECT_TRUE(is_complete(state, all));
    EXPECT_LE(state.tiles.stored_bytes(), TILE_MAP_BUDGET);
}

// A column of a coarse level is the same transform as that column at the
// finest, so a finer tile holding it completes a coarser view.
TEST(SpectrogramCompletion, FinerTilesServeCoarserViewsExactly) {
    const auto audio =
        *session::document::AudioData::create(48000, {std::vector<float>(48000 * 20, 0.1f)});
    // Level 2 steps four hops a column, so its column c is column 4 * c of level 0. One level 0
    // tile therefore holds a quarter of the columns of a level 2 tile.
    const std::vector<TileRequest> requests = {{.channel = 0, .tile = 0, .level = 0},
                                               {.channel = 0, .tile = 0, .level = 2}};
    const auto tiles = jobs::spectrogram_tiles(requests, audio->buffer());
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[1].level, 2);
    ASSERT_EQ(tiles[1].columns, HOPS_PER_TILE);
    for (std::uint64_t c = 0; c < HOPS_PER_TILE / 4; ++c) {
        ASSERT_TRUE(std::equal(tiles[1].bytes.begin() + c * BINS,
                               tiles[1].bytes.begin() + (c + 1) * BINS,
                               tiles[0].bytes.begin() + 4 * c * BINS))
            << c;
    }
    State state;
    receive(state, {}, {tiles[0]});
    // A quarter tile of pixels at four hops each covers just the hops of the level 0 tile stored,
    // so nothing is left to request.
    View view = hop_per_pixel(HOPS_PER_TILE / 4, audio->buffer().frames());
    view.zoom = 4 * HOP;
    EXPECT_EQ(level_of(view), 2);
    EXPECT_TRUE(is_complete(state, view));
    EXPECT_TRUE(request_missing(state, view).empty());
}

}  // namespace
}  // namespace sound_app::editor::view::spectrogram
