/*
 * Draws a document's spectrogram from tiles that are computed in the background and kept in a map
 * with a byte budget. For each frame document_image() matches the state to the audio's identity,
 * asks for the tiles the view lacks, and returns an image of what is stored so far. Finished tiles
 * come back through receive(), and the editor is then notified so that it draws again. Each
 * insertion or eviction raises the map's revision, which is part of the cached image's key, so new
 * tiles lead to a new image while an unchanged view reuses the old one.
 */
#include "app/editor/view/spectrogram/spectrogram.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "app/editor/core/editor.hpp"
#include "framework/core/app.hpp"

namespace sound_app::editor::view::spectrogram {

namespace {

struct Stop {
    float position;
    Rgb colour;
};
constexpr std::array<Stop, 6> STOPS{{{0.0f, {8, 10, 28}},
                                     {0.25f, {40, 30, 110}},
                                     {0.5f, {150, 40, 130}},
                                     {0.7f, {230, 90, 70}},
                                     {0.87f, {250, 190, 60}},
                                     {1.0f, {255, 250, 220}}}};

// Cuts off the fraction rather than rounding: 8 to 41 at q = 0.5 is 24.5 and gives 24.
std::uint8_t mixed(std::uint8_t a, std::uint8_t b, float q) {
    const float v = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * q;
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// Blue is in the lowest byte, so on a little-endian machine the four bytes lie in memory as the
// Bgrx8 order image() declares. {8, 10, 28} becomes 0xff080a1c.
std::uint32_t packed(Rgb c) {
    return std::uint32_t{c.b} | std::uint32_t{c.g} << 8 | std::uint32_t{c.r} << 16 | 0xff000000u;
}

// The hop column x reads.
std::uint64_t hop_of(const View& view, std::uint32_t x) {
    // Taken at the pixel's centre, hence the 0.5; `scroll` and `zoom` count audio frames. A
    // position before the start reads hop 0.
    const double at = ((static_cast<double>(x) + 0.5) * view.zoom + view.scroll) / HOP;
    return static_cast<std::uint64_t>(std::max(at, 0.0));
}

std::uint32_t whole(float v) {
    // Anything below 1, and NaN too, becomes 0; the upper limit keeps the cast in range and bounds
    // the image's size.
    return v >= 1 ? static_cast<std::uint32_t>(std::min(v, 65536.0f)) : 0;
}

// The distinct tiles of the view's level the columns read that exist in
// the audio, ascending.
std::vector<std::uint64_t> tiles_in_view(const View& view) {
    const std::uint64_t hops = dsp::spectrogram_column_count(view.frames);
    const std::uint8_t level = level_of(view);
    std::vector<std::uint64_t> tiles;
    for (std::uint32_t x = 0, w = whole(view.width); x < w; ++x) {
        const std::uint64_t hop = hop_of(view, x);
        if (hop >= hops) {
            break;
        }
        const std::uint64_t tile = (hop >> level) / HOPS_PER_TILE;
        // Hops never fall as x grows, so equal tiles are neighbours and comparing with the last
        // one is enough to keep the list distinct.
        if (tiles.empty() || tiles.back() != tile) {
            tiles.push_back(tile);
        }
    }
    return tiles;
}

bool is_pending(const State& state, TileMap::Key key) {
    return std::ranges::any_of(state.pending, [&](const TileRequest& r) {
        return r.channel == key.channel && r.level == key.level && r.tile == key.tile;
    });
}

struct Column {
    const std::uint8_t* bytes = nullptr;  // none: background
    std::uint64_t rows = 0;
    bool own = false;  // the column's own hop, not a stand-in
};

// Hop `hop` rounded down to level `level`'s columns, when a tile of that
// level holding it is stored.
Column stored_column(const TileMap& tiles, std::uint16_t channel, std::uint8_t level,
                     std::uint64_t hop) {
    const std::uint64_t column = hop >> level;
    const dsp::SpectrogramTile* tile = tiles.find({channel, level, column / HOPS_PER_TILE});
    // The first test has to precede the subtraction, which would wrap for a column before the
    // tile; the second covers a tile that holds fewer columns than a full one.
    if (tile == nullptr || column < tile->first_column ||
        column - tile->first_column >= tile->columns) {
        return {};
    }
    // Points into the stored tile, so it must not be used after the map has changed. A tile's
    // bytes run column by column.
    return {tile->bytes.data() + (column - tile->first_column) * tile->rows, tile->rows, false};
}

// What column x shows: its hop at the view's level, from a tile of that
// level or a finer one (the same transform), else from the finest coarser
// level stored.
Column column_of(const TileMap& tiles, std::span<const std::uint8_t> levels, const View& view,
                 std::uint8_t level, std::uint32_t x) {
    const std::uint64_t hop = hop_of(view, x);
    if (hop >= dsp::spectrogram_column_count(view.frames)) {
        return {};
    }
    // Rounded down to the start of the level's column, so a finer tile shows the same moment as
    // the level's own tile would. Hop 13 at level 2 becomes 12, which is column 3 at level 2 and
    // column 12 at level 0.
    const std::uint64_t own = hop >> level << level;
    // Walks from the view's level down to the finest. This needs `levels` in ascending order, as
    // TileMap::levels() returns it.
    for (auto it = std::make_reverse_iterator(std::ranges::upper_bound(levels, level));
         it != levels.rend(); ++it) {
        if (Column found = stored_column(tiles, view.channel, *it, own); found.bytes) {
            found.own = true;
            return found;
        }
    }
    for (auto it = std::ranges::upper_bound(levels, level); it != levels.end(); ++it) {
        if (const Column found = stored_column(tiles, view.channel, *it, hop); found.bytes) {
            return found;
        }
    }
    return {};
}

// Hops in a column block: their bytes are gathered column by column (reads
// near each other in one hop) into a block small enough to stay in the
// first-level cache, then written out row by row.
constexpr std::uint32_t BLOCK_COLUMNS = 16;

// Columns first..last (exclusive) of an image w pixels wide and h high,
// those whose hop is stored; the others are left as they are.
void fill_columns(const State& state, const View& view, std::uint32_t w, std::uint32_t h,
                  std::uint32_t first, std::uint32_t last, std::vector<std::uint8_t>& bytes) {
    // The bytes of each column's hop, or none for a background column.
    std::vector<const std::uint8_t*> columns(w, nullptr);
    std::uint64_t rows = 0;
    const std::vector<std::uint8_t> levels = state.tiles.levels();
    const std::uint8_t level = level_of(view);
    for (std::uint32_t x = first; x < last; ++x) {
        const Column column = column_of(state.tiles, levels, view, level, x);
        columns[x] = column.bytes;
        if (column.bytes != nullptr) {
            rows = column.rows;  // every tile of the map has the same shape
        }
    }
    const std::array<std::uint32_t, 256>& colours = colour_table();
    const std::vector<std::uint16_t> bins = row_bins(h, view.sample_rate);
    std::vector<std::uint8_t> block(std::size_t{BLOCK_COLUMNS} * h);
    for (std::uint32_t x0 = first; x0 < last; x0 += BLOCK_COLUMNS) {
        const std::uint32_t n = std::min(BLOCK_COLUMNS, last - x0);
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint8_t* column = columns[x0 + k];
            if (column == nullptr) {
                continue;
            }
            std::uint8_t* levels = block.data() + std::size_t{k} * h;
            // Needs k > 0 because the block holds only its own columns; the first column of each
            // block is read afresh even when it repeats the one before.
            if (k > 0 && column == columns[x0 + k - 1]) {
                std::memcpy(levels, levels - h, h);  // zoomed in: the same hop again
                continue;
            }
            for (std::uint32_t j = 0; j < h; ++j) {
                // A bin beyond the tile's rows reads as level 0 instead of running into the next
                // column's bytes.
                levels[j] = bins[j] < rows ? column[bins[j]] : 0;
            }
        }
        for (std::uint32_t j = 0; j < h; ++j) {
            std::uint8_t* out = bytes.data() + (std::size_t{j} * w + x0) * 4;
            for (std::uint32_t k = 0; k < n; ++k) {
                // Tested again because a skipped column left the block with whatever was there
                // before, and its pixels must keep the background already in `bytes`.
                if (columns[x0 + k] != nullptr) {
                    std::memcpy(out + std::size_t{k} * 4, &colours[block[std::size_t{k} * h + j]],
                                4);
                }
            }
        }
    }
}

// How many whole columns the view scrolled since the cached image when
// nothing else changed and some columns stay in view: column x now shows
// what column x + shift showed.
std::optional<std::int64_t> whole_columns_moved(const State& state, const ImageKey& key) {
    const ImageKey& was = state.key;
    // The negated comparison also turns away a NaN zoom, and together with the equality test it
    // makes the division below sound. An equal revision means the old pixels were drawn from the
    // same tiles.
    if (!state.image || key.width == 0 || key.height == 0 || was.zoom != key.zoom ||
        was.width != key.width || was.height != key.height || was.channel != key.channel ||
        was.revision != key.revision || !(key.zoom > 0)) {
        return std::nullopt;
    }
    const double columns = (key.scroll - was.scroll) / key.zoom;
    // At zoom 512 a scroll of 1536 frames is a shift of 3 columns; one of 1000 frames is not a
    // whole number and means a full redraw. A shift of the full width or more would leave no
    // column to keep.
    if (std::nearbyint(columns) != columns || std::abs(columns) >= key.width ||
        (key.scroll < 0) != (was.scroll < 0)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(columns);
}

}  // namespace

Rgb colour_of(float v) {
    // Picks the stop at the upper end of the segment holding v. For 0.6 that is stop 3, so q is
    // about 0.5 and the colour lies halfway between stops 2 and 3, near {190, 65, 100}. Values
    // outside 0 to 1 get the end colours through the clamp.
    const std::size_t k = v <= 0.25f ? 1 : v <= 0.5f ? 2 : v <= 0.7f ? 3 : v <= 0.87f ? 4 : 5;
    const Stop& a = STOPS[k - 1];
    const Stop& b = STOPS[k];
    const float q =
        std::clamp((v - a.position) / std::max(b.position - a.position, 0.000001f), 0.0f, 1.0f);
    return {mixed(a.colour.r, b.colour.r, q), mixed(a.colour.g, b.colour.g, q),
            mixed(a.colour.b, b.colour.b, q)};
}

// Built on the first call and shared afterwards: a tile byte i stands for the level i / 255.
const std::array<std::uint32_t, 256>& colour_table() {
    static const std::array<std::uint32_t, 256> TABLE = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::size_t i = 0; i < t.size(); ++i) {
            t[i] = packed(colour_of(static_cast<float>(i) / 255.0f));
        }
        return t;
    }();
    return TABLE;
}

// Spaces the rows evenly in the logarithm of frequency, highest at the top, each read at its
// centre. At 48000 Hz the range is 40 to 24000 Hz, and with a height of 2 the rows read about 4849
// and 198 Hz.
std::vector<std::uint16_t> row_bins(std::uint32_t height, std::uint32_t sample_rate) {
    // The lower bound keeps the logarithms finite for a sample rate of 0, and a floor of at most a
    // quarter of the top keeps the span positive.
    const double nyquist = std::max(static_cast<double>(sample_rate) / 2, 1.0);
    const double floor = std::min(nyquist / 4, 40.0);
    const double top = std::log(nyquist);
    const double span = top - std::log(floor);
    std::vector<std::uint16_t> bins(height);
    for (std::uint32_t j = 0; j < height; ++j) {
        const double f = std::exp(top - (j + 0.5) * span / height);
        bins[j] = static_cast<std::uint16_t>(std::lround(f / nyquist * (BINS - 1)));
    }
    return bins;
}

std::uint8_t level_of(const View& view) {
    const double per_pixel = view.zoom / static_cast<double>(HOP);
    // Written as a negation so that NaN gives level 0 too.
    if (!(per_pixel >= 2)) {
        return 0;
    }
    // Rounds down, so a level's column never spans more hops than a pixel: 5 hops a pixel gives
    // level 2, with 4 hops a column. The cap keeps the shifts by `level` below the 64 bits of a
    // hop.
    return static_cast<std::uint8_t>(std::min(std::floor(std::log2(per_pixel)), 48.0));
}

std::vector<std::uint8_t> TileMap::levels() const {
    std::vector<std::uint8_t> found;
    for (const auto& [key, entry] : entries_) {
        if (!std::ranges::binary_search(found, key.level)) {
            found.insert(std::ranges::upper_bound(found, key.level), key.level);
        }
    }
    return found;
}

// Does not count as a use: only touch() and insert() renew a stamp, so drawing leaves the order of
// eviction alone.
const dsp::SpectrogramTile* TileMap::find(Key key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second.tile;
}

void TileMap::touch(Key key) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) {
        return;
    }
    // The entry's stamp and its key in by_stamp_ have to change together, or eviction would look
    // up the wrong tile. The revision stays as it is, since the picture does not change.
    by_stamp_.erase(it->second.stamp);
    it->second.stamp = ++uses_;
    by_stamp_.emplace(it->second.stamp, key);
}

// Must not be called on an empty map; insert() checks that first. The lowest stamp belongs to the
// tile unused for longest.
void TileMap::evict_oldest() {
    const auto oldest = by_stamp_.begin();
    const auto it = entries_.find(oldest->second);
    stored_ -= it->second.tile.bytes.size();
    entries_.erase(it);
    by_stamp_.erase(oldest);
    ++revision_;
}

void TileMap::insert(dsp::SpectrogramTile tile) {
    const Key key{tile.channel, tile.level, tile.tile};
    // A tile with the same key goes first, so that its bytes don't count against the budget and
    // push out others needlessly.
    if (const auto it = entries_.find(key); it != entries_.end()) {
        stored_ -= it->second.tile.bytes.size();
        by_stamp_.erase(it->second.stamp);
        entries_.erase(it);
    }
    // Stops when the map is empty, so a tile larger than the whole budget is still stored, alone.
    while (!entries_.empty() && stored_ + tile.bytes.size() > budget_) {
        evict_oldest();
    }
    // The size is read here because the tile is moved away below.
    stored_ += tile.bytes.size();
    const std::uint64_t stamp = ++uses_;
    by_stamp_.emplace(stamp, key);
    entries_.emplace(key, Entry{std::move(tile), stamp});
    ++revision_;
}

void follow(State& state, Identity identity) {
    if (state.identity == identity) {
        return;
    }
    // Read before the reset, which would lose it. The pending requests go as well, so the new
    // audio's tiles are asked for afresh.
    const std::uint64_t budget = state.tiles.budget();
    state = State{};
    state.identity = identity;
    state.tiles = TileMap(budget);
}

std::vector<TileRequest> request_missing(State& state, const View& view) {
    // Limits what one view may ask for to what the map can hold. Without this, the tiles of a wide
    // view would push each other out and be requested again without end.
    const std::uint64_t capacity = std::max<std::uint64_t>(state.tiles.budget() / TILE_BYTES, 1);
    std::uint64_t held = state.pending.size();
    const std::uint8_t level = level_of(view);
    for (const std::uint64_t tile : tiles_in_view(view)) {
        const TileMap::Key key{view.channel, level, tile};
        if (state.tiles.contains(key)) {
            // Makes the visible tiles of this level the most recently used, so that arriving tiles
            // first displace those out of view.
            state.tiles.touch(key);
            ++held;
        }
    }
    // The view's tiles that some column needs: one a finer tile already
    // serves is not asked for.
    const std::vector<std::uint8_t> levels = state.tiles.levels();
    std::vector<std::uint64_t> missing;
    for (std::uint32_t x = 0, w = whole(view.width); x < w; ++x) {
        const std::uint64_t hop = hop_of(view, x);
        if (hop >= dsp::spectrogram_column_count(view.frames)) {
            break;
        }
        const std::uint64_t tile = (hop >> level) / HOPS_PER_TILE;
        if ((missing.empty() || missing.back() != tile) &&
            !column_of(state.tiles, levels, view, level, x).own &&
            !is_pending(state, {view.channel, level, tile})) {
            missing.push_back(tile);
        }
    }
    std::vector<TileRequest> requests;
    for (const std::uint64_t tile : missing) {
        // With room for 4 tiles, 1 pending and 2 of the view's stored, one more is requested. The
        // rest wait for a later call, when more have arrived.
        if (requests.size() == MOST_REQUESTS || held >= capacity) {
            break;
        }
        requests.push_back({.channel = view.channel, .tile = tile, .level = level});
        ++held;
    }
    // Recorded before the work starts, so the next frame does not ask for the same tiles again.
    state.pending.insert(state.pending.end(), requests.begin(), requests.end());
    return requests;
}

void receive(State& state, Identity identity, std::vector<dsp::SpectrogramTile> tiles) {
    // Tiles computed for earlier audio are dropped whole; they must not clear requests made for
    // the current one.
    if (state.identity != identity) {
        return;
    }
    for (dsp::SpectrogramTile& tile : tiles) {
        // Has to come before the insertion, which moves the tile away.
        std::erase_if(state.pending, [&](const TileRequest& r) {
            return r.channel == tile.channel && r.level == tile.level && r.tile == tile.tile;
        });
        state.tiles.insert(std::move(tile));
    }
}

fw::Image image(State& state, const View& view, std::vector<fw::Image>& released) {
    const ImageKey key{view.scroll,        view.zoom,    whole(view.width),
                       whole(view.height), view.channel, state.tiles.revision()};
    if (state.image && state.key == key) {
        return *state.image;
    }
    // A view without size still gets an image of one pixel, while the key keeps the true 0 that
    // rules out shifting and filling.
    const std::uint32_t w = std::max(key.width, 1u);
    const std::uint32_t h = std::max(key.height, 1u);
    std::vector<std::uint8_t> bytes(std::size_t{w} * h * 4);
    const std::uint32_t background = packed(BACKGROUND);
    const auto clear = [&](std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t j = 0; j < h; ++j) {
            for (std::uint32_t x = first; x < last; ++x) {
                std::memcpy(bytes.data() + (std::size_t{j} * w + x) * 4, &background, 4);
            }
        }
    };
    const std::optional<std::int64_t> shift = whole_columns_moved(state, key);
    if (shift && state.tiles.size() > 0) {
        // A scroll by whole columns: the columns still in view move over,
        // only the ones coming in are made.
        const auto moved = static_cast<std::uint32_t>(std::abs(*shift));
        // At a width of 800, a shift of 3 copies old columns 3 to 799 onto 0 to 796 and draws 797
        // to 799; a shift of -3 copies 0 to 796 onto 3 to 799 and draws 0 to 2.
        // whole_columns_moved() keeps the shift below the width, so this can't wrap.
        const std::uint32_t kept = w - moved;
        const std::uint32_t from = *shift > 0 ? moved : 0;
        const std::uint32_t to = *shift > 0 ? 0 : moved;
        const std::vector<std::uint8_t>& old = state.image->pixels();
        for (std::uint32_t j = 0; j < h; ++j) {
            std::memcpy(bytes.data() + (std::size_t{j} * w + to) * 4,
                        old.data() + (std::size_t{j} * w + from) * 4, std::size_t{kept} * 4);
        }
        const std::uint32_t first = *shift > 0 ? kept : 0;
        // Comes before the filling, which leaves columns without a stored hop untouched.
        clear(first, first + moved);
        fill_columns(state, view, w, h, first, first + moved, bytes);
    } else {
        clear(0, w);
        if (key.width > 0 && state.tiles.size() > 0) {
            fill_columns(state, view, w, h, 0, w, bytes);
        }
    }
    fw::Image made = fw::Image::from_pixels(w, h, fw::PixelFormat::Bgrx8, std::move(bytes));
    if (state.image) {
        // The replaced image is passed to the caller, who decides how long it is kept;
        // document_image() holds it until its next call.
        released.push_back(*state.image);
    }
    state.image = made;
    state.key = key;
    return made;
}

// A column filled from a coarser level counts as incomplete, while columns past the end of the
// audio are not looked at. A view with no columns is complete.
bool is_complete(const State& state, const View& view) {
    const std::uint64_t hops = dsp::spectrogram_column_count(view.frames);
    const std::vector<std::uint8_t> levels = state.tiles.levels();
    const std::uint8_t level = level_of(view);
    for (std::uint32_t x = 0, w = whole(view.width); x < w && hop_of(view, x) < hops; ++x) {
        if (!column_of(state.tiles, levels, view, level, x).own) {
            return false;
        }
    }
    return true;
}

fw::Image document_image(fw::App& app, std::uint64_t owner, Identity identity,
                         const session::document::SharedAudio& audio, const View& view) {
    Global& global = app.default_global<Global>();
    global.released.clear();  // the images let go last frame
    // Only the shown document keeps its tiles, so documents shown before
    // hold no memory.
    std::erase_if(global.documents, [&](const auto& entry) { return entry.first != owner; });
    State& state = global.documents[owner];
    // Goes before the requests, so that they are checked against tiles and pending entries of this
    // audio only.
    follow(state, identity);
    std::vector<TileRequest> requests = request_missing(state, view);
    if (!requests.empty()) {
        // The job has its own copies of the request list and of the shared audio, so both outlive
        // this call.
        auto computed = app.background().spawn(
            [requests, audio] { return jobs::spectrogram_tiles(requests, audio->buffer()); });
        app.spawn([owner, identity,
                   computed = std::move(computed)](fw::AsyncApp cx) mutable -> fw::Task<> {
               std::vector<dsp::SpectrogramTile> tiles = co_await std::move(computed);
               (void)cx.update([&](fw::App& inner) {
                   Global& g = inner.default_global<Global>();
                   // Looked up again instead of keeping `state`: showing another document in the
                   // meantime erases this entry and would leave the reference dangling.
                   if (const auto it = g.documents.find(owner); it != g.documents.end()) {
                       receive(it->second, identity, std::move(tiles));
                   }
                   // Prompts another drawing, in which image() sees the raised revision and
                   // request_missing() can ask for the next tiles.
                   if (auto editor = EditorGlobal::get(inner)) {
                       editor->update(inner, [](Editor&, EditorContext& ecx) { ecx.notify(); });
                   }
               });
           })
            .detach();
    }
    // Does not wait for the job: missing columns show a coarser level or the background for now.
    return image(state, view, global.released);
}

}  // namespace sound_app::editor::view::spectrogram
