#include "app/editor/view/waveform/tile_cache.hpp"

namespace sound_app::editor::view {

namespace {

std::uint64_t bytes_of(const fw::Image& image) {
    return static_cast<std::uint64_t>(image.width()) * image.height() * image.bytes_per_pixel();
}

}  // namespace

std::optional<fw::Image> TileCache::find(const TileKey& key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        next_stamp();  // a miss counts as a use too
        return std::nullopt;
    }
    by_stamp_.erase(found->second.stamp);
    found->second.stamp = next_stamp();
    by_stamp_.emplace(found->second.stamp, key);
    return found->second.image;
}

std::vector<fw::Image> TileCache::insert(const TileKey& key, fw::Image image) {
    std::vector<fw::Image> evicted;
    if (const auto same = entries_.find(key); same != entries_.end()) {
        stored_ -= same->second.bytes;
        by_stamp_.erase(same->second.stamp);
        evicted.push_back(std::move(same->second.image));
        entries_.erase(same);
    }
    const std::uint64_t bytes = bytes_of(image);
    while (!entries_.empty() && stored_ + bytes > budget_) {
        const auto oldest = by_stamp_.begin();
        const auto entry = entries_.find(oldest->second);
        stored_ -= entry->second.bytes;
        evicted.push_back(std::move(entry->second.image));
        entries_.erase(entry);
        by_stamp_.erase(oldest);
    }
    const std::uint64_t stamp = next_stamp();
    entries_.emplace(key, Entry{std::move(image), bytes, stamp});
    by_stamp_.emplace(stamp, key);
    stored_ += bytes;
    return evicted;
}

}  // namespace sound_app::editor::view
