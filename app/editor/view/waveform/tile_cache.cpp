#include "app/editor/view/waveform/tile_cache.hpp"

#include <algorithm>
#include <utility>

namespace sound_app::editor::view {

namespace {

std::uint64_t bytes_of(const fw::Image& image) {
    return static_cast<std::uint64_t>(image.width()) * image.height() * image.bytes_per_pixel();
}

}  // namespace

std::optional<fw::Image> TileCache::find(const TileKey& key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    uses_.splice(uses_.end(), uses_, found->second.use);
    return found->second.image;
}

std::vector<fw::Image> TileCache::insert(const TileKey& key, fw::Image image) {
    std::vector<fw::Image> evicted;
    auto drop = [&](Entries::iterator entry) {
        stored_ -= entry->second.bytes;
        uses_.erase(entry->second.use);
        evicted.push_back(std::move(entry->second.image));
        entries_.erase(entry);
    };
    if (const auto same = entries_.find(key); same != entries_.end()) {
        drop(same);
    }
    const std::uint64_t bytes = bytes_of(image);
    while (!uses_.empty() && stored_ + bytes > budget_) {
        drop(uses_.front());
    }
    const auto entry = entries_.emplace(key, Entry{std::move(image), bytes, {}}).first;
    entry->second.use = uses_.insert(uses_.end(), entry);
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
    if (stored_ <= budget_) {
        return;
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> by_use;  // (stamp, owner)
    by_use.reserve(entries_.size());
    for (const auto& [owner, entry] : entries_) {
        by_use.emplace_back(entry.stamp, owner);
    }
    std::ranges::sort(by_use);
    for (const auto& [stamp, owner] : by_use) {
        if (stored_ <= budget_) {
            break;
        }
        const auto entry = entries_.find(owner);
        stored_ -= entry->second.bytes;
        entries_.erase(entry);
    }
}

}  // namespace sound_app::editor::view
