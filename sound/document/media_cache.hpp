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

private:
    std::map<std::uint64_t, SharedBuffer> buffers_;
    std::map<DerivedKey, SharedBuffer> derived_;
};

// The cache of one open document with the lock its jobs take around every
// use: preparation, mixdown and media loading of a document run one at a
// time.
struct GuardedMediaCache {
    std::mutex lock;
    MediaCache cache;
};

}  // namespace session
