/*
 * Keeps decoded buffers by media id and processed copies by their full key, and merges work done
 * on a copy of the cache back into this one. Lookups give a pointer into the map, or null, so the
 * pointer holds only while its entry does. The merge compares three states (before, after and this
 * cache) by buffer identity, never by samples.
 */
#include "sound/document/media_cache.hpp"

#include <bit>
#include <iterator>
#include <utility>

namespace session {

// Comparing bits also makes 0.0 and -0.0 two different settings.
std::tuple<std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t> DerivedKey::ordered() const {
    return {media, std::bit_cast<std::uint64_t>(stretch), sample_rate,
            std::bit_cast<std::uint32_t>(pitch_semitones)};
}

const SharedBuffer* MediaCache::find(std::uint64_t media) const {
    const auto found = buffers_.find(media);
    return found == buffers_.end() ? nullptr : &found->second;
}

SharedBuffer MediaCache::insert(std::uint64_t media, SharedBuffer buffer) {
    // An id not yet in the map gets a null handle here, so a first insert returns null.
    SharedBuffer& slot = buffers_[media];
    return std::exchange(slot, std::move(buffer));
}

void MediaCache::put(std::uint64_t media, SharedBuffer buffer) {
    // The key names only the media id, so copies of the old audio would still be found for the new
    // one.
    std::erase_if(derived_, [media](const auto& entry) { return entry.first.media == media; });
    buffers_[media] = std::move(buffer);
}

const SharedBuffer* MediaCache::find_derived(const DerivedKey& key) const {
    const auto found = derived_.find(key);
    return found == derived_.end() ? nullptr : &found->second;
}

void MediaCache::store_derived(const DerivedKey& key, SharedBuffer buffer) {
    derived_.insert_or_assign(key, std::move(buffer));
}

void MediaCache::keep_only_derived(const std::set<DerivedKey>& used) {
    std::erase_if(derived_, [&used](const auto& entry) { return !used.contains(entry.first); });
}

namespace {

template <class Map, class Key>
const SharedBuffer* found_in(const Map& map, const Key& key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

bool same(const SharedBuffer* a, const SharedBuffer* b) {
    return a == nullptr ? b == nullptr : b != nullptr && *a == *b;
}

}  // namespace

void MediaCache::merge_changes(const MediaCache& before, const MediaCache& after) {
    for (const auto& [media, buffer] : after.buffers_) {
        const SharedBuffer* had = found_in(before.buffers_, media);
        // If the work turned A into B while this cache moved on to C, C stays.
        if (!same(had, &buffer) && same(had, find(media))) {
            buffers_[media] = buffer;
        }
    }
    // A processed copy counts only while its audio is the one it was made
    // from.
    const auto made_from_ours = [&](const DerivedKey& key) {
        return same(found_in(after.buffers_, key.media), find(key.media));
    };
    // Runs after the buffers are merged, so copies made from audio that the same work loaded find
    // that audio here.
    for (const auto& [key, buffer] : after.derived_) {
        if (!same(found_in(before.derived_, key), &buffer) && made_from_ours(key)) {
            derived_.insert_or_assign(key, buffer);
        }
    }
    for (const auto& [key, buffer] : before.derived_) {
        if (found_in(after.derived_, key) == nullptr && same(&buffer, find_derived(key))) {
            derived_.erase(key);
        }
    }
}

}  // namespace session
