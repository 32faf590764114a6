/*
 * Keeps drawn tiles and converted peaks within byte budgets. The tile cache pairs a hash map with
 * a list of pointers to the map's own keys, ordered from least to most recently used: a hit moves
 * its key to the back, and an insert evicts from the front. Images that leave are handed back to
 * the caller rather than dropped here. The peaks store instead sheds entries in a separate trim,
 * by owner lifetime first and then by use stamp.
 */
#include "app/editor/view/waveform/tile_cache.hpp"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <utility>

namespace sound_app::editor::view::waveform {

namespace {

// Widening the first factor keeps the whole product in 64 bits. Palette bytes are not counted.
std::uint64_t bytes_of(const fw::Image& image) {
    return static_cast<std::uint64_t>(image.width()) * image.height() * image.bytes_per_pixel();
}

// The bits of a value that compares equal to itself: 0 and -0 alike.
template <class Float>
std::uint64_t bits_of(Float value) {
    // Keys that compare equal must hash alike, yet 0 and -0 differ in their sign bit.
    return value == 0
               ? 0
               : std::bit_cast<
                     std::conditional_t<sizeof(Float) == 8, std::uint64_t, std::uint32_t>>(value);
}

}  // namespace

std::size_t TileKeyHash::operator()(const TileKey& key) const {
    std::uint64_t h = 0x9E3779B97F4A7C15;
    for (const std::uint64_t field :
         {key.owner, key.audio_serial, key.generation, std::uint64_t{key.channel}, key.tile,
          bits_of(key.zoom), std::uint64_t{key.height}, std::uint64_t{key.colour},
          bits_of(key.gain), std::uint64_t{key.ground}, std::uint64_t{key.centre}}) {
        h = (h ^ field) * 0xBF58476D1CE4E5B9;
        h ^= h >> 31;
    }
    return static_cast<std::size_t>(h);
}

std::optional<fw::Image> TileCache::find(const TileKey& key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    // Splicing relinks the node, so the iterator kept in the entry stays valid.
    uses_.splice(uses_.end(), uses_, found->second.use);
    return found->second.image;
}

void TileCache::drop(Entries::iterator entry, std::vector<fw::Image>& evicted) {
    stored_ -= entry->second.bytes;
    // Goes before the map erase, which destroys both this iterator and the key the list node
    // points to.
    uses_.erase(entry->second.use);
    evicted.push_back(std::move(entry->second.image));
    entries_.erase(entry);
}

std::vector<fw::Image> TileCache::insert(const TileKey& key, fw::Image image) {
    std::vector<fw::Image> evicted;
    if (const auto same = entries_.find(key); same != entries_.end()) {
        drop(same, evicted);
    }
    const std::uint64_t bytes = bytes_of(image);
    // An image larger than the whole budget empties the cache and is still stored, so the total
    // can exceed the budget.
    while (!uses_.empty() && stored_ + bytes > budget_) {
        drop(entries_.find(*uses_.front()), evicted);
    }
    const auto entry = entries_.emplace(key, Entry{std::move(image), bytes, {}}).first;
    entry->second.use = uses_.insert(uses_.end(), &entry->first);
    stored_ += bytes;
    return evicted;
}

std::uint64_t OwnedPeaksStore::bytes_of(const peaks::Cache& cache) {
    std::uint64_t bytes = 0;
    for (const peaks::Level& level : cache) {
        for (const std::vector<peaks::Block>& channel : level.channels) {
            bytes += channel.size() * sizeof(peaks::Block);
        }
    }
    return bytes;
}

void OwnedPeaksStore::trim() {
    // Peaks whose owner let them go (a closed document, a media no longer
    // loaded, peaks made anew) are never shown again.
    std::erase_if(entries_, [&](const auto& entry) {
        if (!entry.second.made_from.expired()) {
            return false;
        }
        stored_ -= entry.second.bytes;
        return true;
    });
    if (stored_ <= budget_) {
        return;
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> by_use;  // (stamp, owner)
    by_use.reserve(entries_.size());
    for (const auto& [owner, entry] : entries_) {
        by_use.emplace_back(entry.stamp, owner);
    }
    std::ranges::sort(by_use);
    // With a budget of 100 and sizes 60, 50 and 40 from oldest to newest, dropping the 60 leaves
    // 90 and the loop stops.
    for (const auto& [stamp, owner] : by_use) {
        if (stored_ <= budget_) {
            break;
        }
        const auto entry = entries_.find(owner);
        stored_ -= entry->second.bytes;
        entries_.erase(entry);
    }
}

}  // namespace sound_app::editor::view::waveform
