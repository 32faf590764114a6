#pragma once
// The decoded audio of a session's media files, by media id, and the
// processed copies that playback makes of them (resampled, stretched,
// pitch-shifted), by what was done. Buffers are shared and immutable:
// replacing an entry never frees audio that a graph still plays.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "sound/buffer/sample_buffer.hpp"

namespace session {

using SharedBuffer = std::shared_ptr<const audio::AudioBuffer>;

// What a processed copy was made from. Stretch and pitch compare bit for
// bit, so a NaN setting finds its own copy again.
struct DerivedKey {
    std::uint64_t media = 0;
    double stretch = 1.0;
    std::uint32_t sample_rate = 0;
    float pitch_semitones = 0.0f;

    friend bool operator<(const DerivedKey& a, const DerivedKey& b) {
        return a.ordered() < b.ordered();
    }
    friend bool operator==(const DerivedKey& a, const DerivedKey& b) {
        return a.ordered() == b.ordered();
    }

private:
    std::tuple<std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t> ordered() const;
};

class MediaCache {
public:
    const SharedBuffer* find(std::uint64_t media) const;
    // Sets the entry and gives the buffer it replaced; processed copies stay.
    SharedBuffer insert(std::uint64_t media, SharedBuffer buffer);
    // Sets the entry after dropping every processed copy of the media.
    void put(std::uint64_t media, SharedBuffer buffer);

    const SharedBuffer* find_derived(const DerivedKey& key) const;
    void store_derived(const DerivedKey& key, SharedBuffer buffer);
    // Drops the processed copies whose key is not among `used`.
    void keep_only_derived(const std::set<DerivedKey>& used);
    std::size_t derived_count() const { return derived_.size(); }

    // Applies what turned `before` into `after` (both copies of this cache's
    // handles): entries set, processed copies made or dropped. A change is
    // skipped where this cache moved on meanwhile: an entry set again by
    // someone else, or a processed copy of audio that was replaced.
    void merge_changes(const MediaCache& before, const MediaCache& after);

private:
    // Hashed: each frame of the timeline looks up the media in view.
    std::unordered_map<std::uint64_t, SharedBuffer> buffers_;
    std::map<DerivedKey, SharedBuffer> derived_;
};

// The cache of one open document with its lock, held only to copy or
// store handles: decoding, preparation and mixdown work on a copy, so the
// UI thread, which looks entries up under the lock, never waits on them.
struct GuardedMediaCache {
    std::mutex lock;
    MediaCache cache;

    // Runs `work` on a copy of the cache's handles and then stores what it
    // changed (`MediaCache::merge_changes`), taking the lock for the two
    // copies only.
    template <class Work>
    auto with_copy(Work&& work) {
        MediaCache before;
        {
            const std::lock_guard hold(lock);
            before = cache;
        }
        MediaCache worked = before;
        auto result = std::forward<Work>(work)(worked);
        const std::lock_guard hold(lock);
        cache.merge_changes(before, worked);
        return result;
    }
};

}  // namespace session
