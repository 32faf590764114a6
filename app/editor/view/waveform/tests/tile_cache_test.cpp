// The tile cache: hits by every key field, least recently used eviction
// within the budget, replacement under an equal key. The converted peaks
// kept per owner stay within their budget over a session of many media.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/editor/view/waveform/tile_cache.hpp"

namespace sound_app::editor::view::waveform {
namespace {

fw::Image image(std::uint32_t width, std::uint32_t height) {
    return fw::Image::from_pixels(width, height, fw::PixelFormat::Bgra8Premultiplied,
                                  std::vector<std::uint8_t>(width * height * 4));
}

TileKey key(std::uint64_t tile) {
    return {.owner = 1,
            .audio_serial = 7,
            .generation = 3,
            .channel = 0,
            .tile = tile,
            .zoom = 256,
            .height = 10,
            .colour = 0xff00ff00,
            .gain = 1};
}

TEST(TileCache, EveryFieldOfTheKeyNamesAnotherPicture) {
    TileCache cache;
    const fw::Image stored = image(256, 10);
    EXPECT_TRUE(cache.insert(key(0), stored).empty());
    EXPECT_EQ(cache.find(key(0)), stored);
    std::vector<TileKey> others(11, key(0));
    others[0].owner = 2;
    others[1].audio_serial = 8;
    others[2].generation = 4;
    others[3].channel = OVERVIEW_CHANNEL;
    others[4].tile = 1;
    others[5].zoom = 512;
    others[6].height = 11;
    others[7].colour = 0xff0000ff;
    others[8].gain = 2;
    others[9].ground = 0xfff4f5f7;
    others[10].centre = 0xff3d3a3a;
    for (const TileKey& other : others) {
        EXPECT_EQ(cache.find(other), std::nullopt);
    }
    EXPECT_EQ(cache.stored_bytes(), 256u * 10 * 4);
}

TEST(TileCache, TheLeastRecentlyUsedGoFirstUntilTheNewOneFits) {
    TileCache cache(3 * 1000 * 4);  // room for three images of 1000 pixels
    const fw::Image a = image(100, 10);
    const fw::Image b = image(100, 10);
    const fw::Image c = image(100, 10);
    (void)cache.insert(key(0), a);
    (void)cache.insert(key(1), b);
    (void)cache.insert(key(2), c);
    EXPECT_TRUE(cache.find(key(0)));  // a is now the most recent
    const std::vector<fw::Image> evicted = cache.insert(key(3), image(100, 10));
    EXPECT_EQ(evicted, std::vector<fw::Image>{b});
    EXPECT_TRUE(cache.find(key(0)));
    EXPECT_FALSE(cache.find(key(1)));
    // An image larger than the budget empties the cache and stays alone.
    const std::vector<fw::Image> all = cache.insert(key(9), image(100, 40));
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.stored_bytes(), 100u * 40 * 4);
}

TEST(TileCache, AnEqualKeyReplacesTheEntry) {
    TileCache cache;
    const fw::Image first = image(4, 4);
    const fw::Image second = image(4, 4);
    (void)cache.insert(key(0), first);
    EXPECT_EQ(cache.insert(key(0), second), std::vector<fw::Image>{first});
    EXPECT_EQ(cache.find(key(0)), second);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.stored_bytes(), 4u * 4 * 4);
    // A zoom or gain of -0 is the same as 0.
    TileKey silent = key(5);
    silent.gain = 0;
    (void)cache.insert(silent, first);
    silent.gain = -0.0f;
    EXPECT_EQ(cache.find(silent), first);
}

// The cache grows through many tiles and keeps finding them, the least
// recently used going first.
TEST(TileCache, ManyTilesStayFoundAndTheOldestGoFirst) {
    constexpr std::uint64_t tiles = 3000;
    TileCache cache(tiles * 16 * 4);
    for (std::uint64_t t = 0; t < tiles; ++t) {
        ASSERT_TRUE(cache.insert(key(t), image(4, 4)).empty());
    }
    for (std::uint64_t t = 0; t < tiles; t += 2) {
        ASSERT_TRUE(cache.find(key(t))) << t;  // the even tiles are now the most recent
    }
    for (std::uint64_t t = 0; t < tiles / 2; ++t) {
        ASSERT_EQ(cache.insert(key(tiles + t), image(4, 4)).size(), 1u);
    }
    for (std::uint64_t t = 0; t < tiles; ++t) {
        EXPECT_EQ(cache.find(key(t)).has_value(), t % 2 == 0) << t;
    }
    EXPECT_EQ(cache.size(), tiles);
}

// Peaks of `blocks` blocks in one channel at one level.
peaks::Cache peaks_of(std::size_t blocks) {
    return {peaks::Level{256, {std::vector<peaks::Block>(blocks)}}};
}

TEST(OwnedPeaksStore, ASessionOfManyMediaStaysWithinTheBudget) {
    // 1 KiB of peaks per media, room for eight.
    constexpr std::uint64_t BUDGET = 8 * 1024;
    OwnedPeaksStore store(BUDGET);
    std::vector<std::shared_ptr<const void>> made_of;
    for (int media = 0; media < 1000; ++media) {
        made_of.push_back(std::make_shared<int>(media));
    }
    int conversions = 0;
    auto show = [&](std::uint64_t media) {
        return store.get(media, made_of[media], [&] {
            ++conversions;
            return peaks_of(256);
        });
    };
    // A render shows four media; the session scrolls through a thousand.
    for (std::uint64_t first = 0; first + 4 <= made_of.size(); first += 2) {
        store.trim();
        for (std::uint64_t media = first; media < first + 4; ++media) {
            EXPECT_EQ(show(media)[0].channels[0].size(), 256u);
        }
        ASSERT_LE(store.stored_bytes(), BUDGET + 4 * 1024) << "after media " << first;
    }
    store.trim();
    EXPECT_LE(store.stored_bytes(), BUDGET);
    EXPECT_LE(store.size(), 8u);
    // The media last shown were kept: showing them again converts nothing.
    const int before = conversions;
    for (std::uint64_t media = 996; media < 1000; ++media) {
        (void)show(media);
    }
    EXPECT_EQ(conversions, before);
    // Peaks made anew for a media replace its old ones.
    const auto newer = std::make_shared<int>(0);
    (void)store.get(999, newer, [] { return peaks_of(512); });
    EXPECT_EQ(store.get(999, newer, [] { return peaks_of(1); })[0].channels[0].size(), 512u);
}

// A closed document's peaks go at the next trim, within the budget too.
TEST(OwnedPeaksStore, PeaksWhoseSourceWentAreLetGoAtTheNextTrim) {
    OwnedPeaksStore store;
    auto kept = std::make_shared<int>(1);
    auto closed = std::make_shared<int>(2);
    (void)store.get(1, kept, [] { return peaks_of(100); });
    (void)store.get(2, closed, [] { return peaks_of(300); });
    EXPECT_EQ(store.stored_bytes(), 400 * sizeof(peaks::Block));
    closed.reset();
    store.trim();
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(store.stored_bytes(), 100 * sizeof(peaks::Block));
    kept.reset();
    store.trim();
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(store.stored_bytes(), 0u);
}

// A media's peaks freed and made again are new peaks, even where the
// allocator puts them at the freed ones' address.
TEST(OwnedPeaksStore, PeaksMadeAgainAfterTheOldOnesWentAreConverted) {
    OwnedPeaksStore store;
    for (int round = 0; round < 4; ++round) {
        auto made = std::make_shared<int>(round);
        const auto blocks = static_cast<std::size_t>(round + 1);
        EXPECT_EQ(store.get(7, made, [&] { return peaks_of(blocks); })[0].channels[0].size(),
                  blocks)
            << "round " << round;
    }
}

}  // namespace
}  // namespace sound_app::editor::view::waveform
