#pragma once
// The spectrum under the waves of a single file: one channel's
// log-frequency spectrogram, drawn from tiles the background computes. Each
// document keeps its own state: the tiles it asked for, the tiles that came
// back (the least recently used let go once they pass a budget) and the
// last image with the view it was made for.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/editor/core/cache_jobs.hpp"
#include "framework/view/image.hpp"
#include "sound/dsp/analysis/spectrogram.hpp"

namespace fw {
class App;
}

namespace sound_app::editor::view::spectrogram {

inline constexpr std::uint64_t HOP = dsp::SPECTROGRAM_HOP;
inline constexpr std::uint64_t HOPS_PER_TILE = dsp::SPECTROGRAM_TILE_WIDTH;
inline constexpr std::uint64_t BINS = dsp::SPECTROGRAM_ROWS;
// New tiles asked for in one frame.
inline constexpr std::size_t MOST_REQUESTS = 8;
// The bytes of one full tile, and the tile map's budget: 512 tiles. A view
// reads tiles of the level its zoom calls for (`level_of`), so whatever its
// zoom it needs at most twice its width in pixels / 256 + 2 of them; the
// rest of the budget keeps what was seen, coarser levels standing in while
// the view's own arrive.
inline constexpr std::uint64_t TILE_BYTES = HOPS_PER_TILE * BINS;
inline constexpr std::uint64_t TILE_MAP_BUDGET = 512 * TILE_BYTES;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb BACKGROUND{8, 10, 28};

// The colour of a level v in [0, 1] on the map's stops.
Rgb colour_of(float v);
// The colour of each magnitude byte, packed B | G << 8 | R << 16 | 255 << 24
// (the image's byte order).
const std::array<std::uint32_t, 256>& colour_table();
// The bin each of `height` rows reads, top row first: a logarithmic axis
// from the Nyquist frequency down to min(Nyquist / 4, 40 Hz).
std::vector<std::uint16_t> row_bins(std::uint32_t height, std::uint32_t sample_rate);

// The audio a state's tiles were computed from.
struct Identity {
    std::uint64_t audio_serial = 0;
    std::uint64_t generation = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

struct TileKey {
    std::uint16_t channel = 0;
    std::uint8_t level = 0;
    std::uint64_t tile = 0;
    friend auto operator<=>(const TileKey&, const TileKey&) = default;
};

// The finished tiles of one document, keyed by (channel, level, tile),
// holding at most `budget` bytes: a new tile pushes out the least recently
// used ones.
class TileMap {
public:
    using Key = TileKey;
    TileMap() = default;
    explicit TileMap(std::uint64_t budget) : budget_(budget) {}

    const dsp::SpectrogramTile* find(Key key) const;
    bool contains(Key key) const { return entries_.contains(key); }
    // The levels some stored tile has, finest first.
    std::vector<std::uint8_t> levels() const;
    // Marks the tile as just used.
    void touch(Key key);
    void insert(dsp::SpectrogramTile tile);

    std::size_t size() const { return entries_.size(); }
    std::uint64_t stored_bytes() const { return stored_; }
    std::uint64_t budget() const { return budget_; }
    // Changes with every tile stored or let go, so an image made from the
    // map can tell it is out of date even when the count stays the same.
    std::uint64_t revision() const { return revision_; }

private:
    struct Entry {
        dsp::SpectrogramTile tile;
        std::uint64_t stamp = 0;
    };
    void evict_oldest();

    std::map<Key, Entry> entries_;
    std::map<std::uint64_t, Key> by_stamp_;
    std::uint64_t budget_ = TILE_MAP_BUDGET;
    std::uint64_t stored_ = 0;
    std::uint64_t uses_ = 0;
    std::uint64_t revision_ = 0;
};

// What one frame shows.
struct View {
    std::uint16_t channel = 0;
    double scroll = 0;  // frames
    double zoom = 1;    // frames per pixel
    float width = 0;
    float height = 0;  // the spectrum's height
    std::uint64_t frames = 0;
    std::uint32_t sample_rate = 0;
};

struct ImageKey {
    double scroll = 0;
    double zoom = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t channel = 0;
    std::uint64_t revision = 0;
    friend bool operator==(const ImageKey&, const ImageKey&) = default;
};

struct State {
    Identity identity;
    std::vector<TileRequest> pending;
    TileMap tiles;
    std::optional<fw::Image> image;
    ImageKey key;
};

// The level of the tiles the view reads: 0 (every column) up to two
// columns a pixel, else the coarsest level whose columns are still no
// further apart than the pixels, so each pixel column shows a transform
// of its own. Column x reads hop ((x + 0.5) × zoom + scroll) / 512 rounded
// down to a multiple of 2^level.
std::uint8_t level_of(const View& view);

// Starts the state over when it belongs to other audio or another
// generation.
void follow(State& state, Identity identity);

// The tiles of the view's level its columns read that are neither stored
// nor pending, ascending, at most MOST_REQUESTS, added to the pending list.
// None while the tiles in view and those pending already fill the budget,
// so a view never asks for tiles it would push out.
std::vector<TileRequest> request_missing(State& state, const View& view);

// Stores tiles computed for `identity`, dropping them when the state has
// moved on; their requests leave the pending list either way.
void receive(State& state, Identity identity, std::vector<dsp::SpectrogramTile> tiles);

// The image of the view: the cached one while its key holds, else a new one
// (the old going to `released`). w × h opaque BGRA pixels. A column shows
// its hop from a tile of the view's level or a finer one (the same
// transform), else the nearest hop before it of the finest coarser level
// stored, standing in, else the background; marked premultiplied, which
// opaque pixels are as they stand, so the painter copies them without
// converting.
fw::Image image(State& state, const View& view, std::vector<fw::Image>& released);

// Whether every column of the view shows its own hop at the view's level,
// none standing in or left as background.
bool is_complete(const State& state, const View& view);

// An app global: each document's state and the images let go last frame.
struct Global {
    std::map<std::uint64_t, State> documents;
    std::vector<fw::Image> released;
};

// The frame's image for document `owner`: follows its identity, asks the
// background for missing tiles of `audio` (results go into the state and
// ask the registered editor for a new frame) and builds the image.
fw::Image document_image(fw::App& app, std::uint64_t owner, Identity identity,
                         const session::document::SharedAudio& audio, const View& view);

}  // namespace sound_app::editor::view::spectrogram
