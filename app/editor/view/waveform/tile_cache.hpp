#pragma once
// The waveform tiles drawn as images, shared by every document's waveform
// view and the session timeline's clips: each picture is rasterised once
// and drawn until the cache lets it go. The least recently used entries go
// first once the images together would pass the budget.

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "app/editor/view/peaks/peaks.hpp"
#include "framework/view/image.hpp"

namespace sound_app::editor::view::waveform {

// What a tile shows. Each field is its own part of the key, so no two
// pictures share one.
struct TileKey {
    std::uint64_t owner = 0;         // the document (or media) the audio belongs to
    std::uint64_t audio_serial = 0;  // the audio's identity
    std::uint64_t generation = 0;
    std::uint16_t channel = 0;  // OVERVIEW_CHANNEL for the overview strip
    std::uint64_t tile = 0;
    double zoom = 0;  // frames per column
    std::uint32_t height = 0;
    std::uint32_t colour = 0;
    float gain = 1.0f;
    std::uint32_t ground = 0;  // what fills the tile around its bars, packed as `colour`
    std::uint32_t centre = 0;  // the centre line's colour, packed as `colour`; 0: none

    friend bool operator==(const TileKey&, const TileKey&) = default;
};

struct TileKeyHash {
    std::size_t operator()(const TileKey& key) const;
};

inline constexpr std::uint16_t OVERVIEW_CHANNEL = 99;
inline constexpr std::uint64_t TILE_BUDGET = 0x6000000;  // 96 MiB

class TileCache {
public:
    TileCache() = default;
    explicit TileCache(std::uint64_t budget) : budget_(budget) {}

    // The image under `key`; a hit becomes the most recently used.
    std::optional<fw::Image> find(const TileKey& key);
    // Stores the image (replacing one under an equal key) after evicting
    // the least recently used entries until it fits or nothing is left;
    // gives the evicted images.
    std::vector<fw::Image> insert(const TileKey& key, fw::Image image);

    std::uint64_t stored_bytes() const { return stored_; }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        fw::Image image;
        std::uint64_t bytes;
        std::list<const TileKey*>::iterator use;  // its place in `uses_`
    };
    // Hashed: every frame looks up hundreds of tiles. Its nodes stay where
    // they are as it grows, so the keys in `uses_` stay valid.
    using Entries = std::unordered_map<TileKey, Entry, TileKeyHash>;

    void drop(Entries::iterator entry, std::vector<fw::Image>& evicted);

    Entries entries_;
    // The keys from the least recently used entry to the most: a hit moves
    // its key to the end without allocating.
    std::list<const TileKey*> uses_;
    std::uint64_t budget_ = TILE_BUDGET;
    std::uint64_t stored_ = 0;
};

// The audio and generation an owner's tiles were last drawn from with its
// peaks current: what the view keeps showing while new peaks are made.
struct TileSource {
    std::uint64_t audio_serial = 0;
    std::uint64_t generation = 0;
    double overview_zoom = 0;  // the overview's frames per column, which follow the length
};

inline constexpr std::uint64_t PEAKS_BUDGET = 0x4000000;  // 64 MiB

// Each owner's peaks in the columns' form, with what they were made of,
// under a byte budget: trim() lets go of those whose source is gone (their
// document closed), then of the least recently used until the rest fits (a
// session may show thousands of media in turn).
class OwnedPeaksStore {
public:
    OwnedPeaksStore() = default;
    explicit OwnedPeaksStore(std::uint64_t budget) : budget_(budget) {}

    // The owner's peaks converted from `made_from`, by `convert` when they
    // are not kept; valid until the next trim(). Peaks are told apart by
    // their shared owner, never by address: new peaks may be made where
    // freed ones were.
    template <class Convert>
    const peaks::Cache& get(std::uint64_t owner, const std::shared_ptr<const void>& made_from,
                            Convert convert) {
        Entry& entry = entries_[owner];
        const bool same = !entry.made_from.owner_before(made_from) &&
                          !made_from.owner_before(entry.made_from) && !entry.made_from.expired();
        if (!same) {
            stored_ -= entry.bytes;
            entry.cache = convert();
            entry.made_from = made_from;
            entry.bytes = bytes_of(entry.cache);
            stored_ += entry.bytes;
        }
        entry.stamp = ++uses_;
        return entry.cache;
    }
    // Lets go of the peaks whose source is gone, then of the least recently
    // used until the rest fits the budget.
    void trim();

    std::uint64_t stored_bytes() const { return stored_; }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<const void> made_from;
        peaks::Cache cache;
        std::uint64_t bytes = 0;
        std::uint64_t stamp = 0;
    };
    static std::uint64_t bytes_of(const peaks::Cache& cache);

    // Hashed: a session's frame looks up each media in view, among
    // thousands; trim() orders them by use, not by owner.
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::uint64_t budget_ = PEAKS_BUDGET;
    std::uint64_t stored_ = 0;
    std::uint64_t uses_ = 0;
};

// How long a frame spends making tiles before it shows stand-ins for the
// rest (see stand_ins.hpp); it always makes one.
inline constexpr std::chrono::microseconds TILE_MAKING_BUDGET{1500};

// A tile a frame drew exactly, by the frames it shows: `key.zoom` is its
// frames per device column.
struct ShownTile {
    TileKey key;
    double first_frame = 0;
    fw::Image image;
};

// The tiles the last frame of an owner's rows drew exactly and the
// stand-ins' sources it used: what its next frame may stretch.
struct ShownTiles {
    std::uint64_t owner = 0;
    std::vector<ShownTile> tiles;
};

// An app global: the tile cache of the editor's views, the images it let
// go (dropped by the next render), each owner's last complete source, and
// the documents the waveform view has fitted.
struct TileCacheGlobal {
    TileCache cache;
    OwnedPeaksStore peaks;
    std::vector<fw::Image> released;
    // Hashed: looked up and set for each media in view every frame.
    std::unordered_map<std::uint64_t, TileSource> last_complete;
    std::set<std::uint64_t> fitted;
    // The last drawn owner's tiles alone, so no closed document's stay.
    ShownTiles shown;
    std::chrono::microseconds tile_budget = TILE_MAKING_BUDGET;
    // The items of the last timeline picture.
    std::size_t timeline_items = 0;
};

}  // namespace sound_app::editor::view::waveform
