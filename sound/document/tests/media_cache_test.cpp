/*
 * Checks a cache that keeps one decoded buffer per media id, plus processed copies stored under a
 * DerivedKey whose first member is the media id. The tests cover how replacing a medium treats its
 * processed copies, how keys are compared, and how work done on a copy of the cache is merged
 * back. Buffers are compared as shared pointers, so equality below means the same object and not
 * the same samples.
 */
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

    // Held by value so that the old buffer stays alive and can be compared after insert has
    // replaced it and handed it back.
    const SharedBuffer replaced = *cache.find(1);
    EXPECT_EQ(cache.insert(1, buffer_of(22050)), replaced);
    EXPECT_NE(cache.find_derived(of_one), nullptr);

    // Unlike insert above, put treats the audio as new: the copy made from media 1 goes, while the
    // one keyed to media 2 stays.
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
    // NaN is unequal to itself under ==, so a key compared that way could be stored but not found
    // again. The reverse holds for zero below: -0.0f == 0.0f is true, yet the sign bit makes them
    // different keys.
    EXPECT_NE(cache.find_derived({1, nan, 48000, 0.0f}), nullptr);
    cache.store_derived({1, 1.0, 48000, 0.0f}, buffer_of(48000));
    EXPECT_EQ(cache.find_derived({1, 1.0, 48000, -0.0f}), nullptr);
    EXPECT_EQ(cache.find_derived({1, 1.0, 44100, 0.0f}), nullptr);

    // Two copies are stored by now, the NaN one and this one; a single key in the list leaves a
    // count of 1.
    cache.keep_only_derived({DerivedKey{1, 1.0, 48000, 0.0f}});
    EXPECT_EQ(cache.derived_count(), 1u);
    EXPECT_NE(cache.find_derived({1, 1.0, 48000, 0.0f}), nullptr);
}

TEST(MediaCache, AWorkOnACopyStoresWhatItChangedUnlessTheCacheMovedOn) {
    GuardedMediaCache guarded;
    guarded.cache.insert(1, buffer_of(44100));
    guarded.cache.insert(2, buffer_of(44100));
    const DerivedKey unused{1, 2.0, 48000, 0.0f};
    guarded.cache.store_derived(unused, buffer_of(48000));
    const DerivedKey of_one{1, 1.5, 48000, 0.0f};
    const DerivedKey of_two{2, 1.5, 48000, 0.0f};
    const SharedBuffer relinked = buffer_of(8000);

    const int answer = guarded.with_copy([&](MediaCache& copy) {
        // The lock is free while the work runs: another thread may take it.
        EXPECT_TRUE(guarded.lock.try_lock());
        guarded.cache.put(2, relinked);  // media 2 replaced meanwhile
        guarded.lock.unlock();
        copy.insert(3, buffer_of(22050));
        copy.store_derived(of_one, buffer_of(48000));
        copy.store_derived(of_two, buffer_of(48000));  // made from the old media 2
        copy.keep_only_derived({of_one, of_two});
        return 42;
    });

    EXPECT_EQ(answer, 42);
    const MediaCache& cache = guarded.cache;
    ASSERT_NE(cache.find(3), nullptr);
    EXPECT_EQ(*cache.find(2), relinked) << "the newer entry stays";
    EXPECT_NE(cache.find_derived(of_one), nullptr);
    EXPECT_EQ(cache.find_derived(of_two), nullptr) << "a copy of replaced audio is dropped";
    EXPECT_EQ(cache.find_derived(unused), nullptr) << "the work's pruning is kept";
}

}  // namespace
}  // namespace session
