#include "sound/document/media_cache.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace session {
namespace {

SharedBuffer buffer_of(std::uint32_t rate) {
    return std::make_shared<audio::AudioBuffer>(audio::AudioBuffer::silent(rate, 1, 10));
}

TEST(MediaCache, InsertKeepsProcessedCopiesAndPutDropsThoseOfTheMedia) {
    MediaCache cache;
    EXPECT_EQ(cache.insert(1, buffer_of(44100)), nullptr);
    const DerivedKey of_one{1, 1.5, 48000, 0.0f};
    const DerivedKey of_two{2, 1.5, 48000, 0.0f};
    cache.store_derived(of_one, buffer_of(48000));
    cache.store_derived(of_two, buffer_of(48000));

    const SharedBuffer replaced = *cache.find(1);
    EXPECT_EQ(cache.insert(1, buffer_of(22050)), replaced);
    EXPECT_NE(cache.find_derived(of_one), nullptr);

    cache.put(1, buffer_of(8000));
    EXPECT_EQ(cache.find_derived(of_one), nullptr);
    EXPECT_NE(cache.find_derived(of_two), nullptr);
    EXPECT_EQ((*cache.find(1))->sample_rate(), 8000u);
    EXPECT_EQ(cache.find(3), nullptr);
}

TEST(MediaCache, DerivedKeysCompareBitForBit) {
    MediaCache cache;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    cache.store_derived({1, nan, 48000, 0.0f}, buffer_of(48000));
    EXPECT_NE(cache.find_derived({1, nan, 48000, 0.0f}), nullptr);
    cache.store_derived({1, 1.0, 48000, 0.0f}, buffer_of(48000));
    EXPECT_EQ(cache.find_derived({1, 1.0, 48000, -0.0f}), nullptr);
    EXPECT_EQ(cache.find_derived({1, 1.0, 44100, 0.0f}), nullptr);

    cache.keep_only_derived({DerivedKey{1, 1.0, 48000, 0.0f}});
    EXPECT_EQ(cache.derived_count(), 1u);
    EXPECT_NE(cache.find_derived({1, 1.0, 48000, 0.0f}), nullptr);
}

}  // namespace
}  // namespace session
