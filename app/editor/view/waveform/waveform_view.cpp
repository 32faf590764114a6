/*
 * Builds the waveform view at each render. waveform_view() gathers the document's state into a
 * WaveformInput, waveform_picture() turns it into lists of quads, images, paths and labels, and
 * wave_canvas() and with_overlays() make elements of those. The waves are tile images that Tiles
 * finds in the cache, makes, or covers with stretched ones once its time is spent. TileCacheGlobal
 * outlasts the render, so what one frame drew can serve the next. Order matters: the peaks are
 * trimmed before a pointer to them is taken, and the view's width and zoom are set before the
 * input reads them.
 */
#include "app/editor/view/waveform/waveform_view.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "app/editor/core/cache_jobs.hpp"
#include "app/editor/core/open_document.hpp"
#include "app/editor/view/peaks/tile_image.hpp"
#include "app/editor/view/ruler/ruler.hpp"
#include "app/editor/view/spectrogram/spectrogram.hpp"
#include "app/editor/view/waveform/stand_ins.hpp"
#include "app/editor/view/waveform/waveform_pointer.hpp"
#include "app/i18n/text_rows.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/empty/empty_state.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/time/time_text.hpp"
#include "framework/view/window_frame.hpp"

namespace sound_app::editor::view::waveform {

namespace {

using namespace waveform;

constexpr float TICK_LABELS_TOP = 50;
// Added to the first tick's number as a limit on the last, so a very small step cannot make
// add_ruler() loop without end.
constexpr std::size_t MOST_TICKS = 400;
// A flag hangs to the right of its marker, so one whose marker is up to this far left of the
// canvas is still listed.
constexpr float FLAG_REACH = 120;
// In pixels, not device rows; add_overview() places the image at y 4, so it ends at 32, inside the
// 36 pixel strip.
constexpr float OVERVIEW_ROWS = 28;

const fw::Hsla WHITE = fw::hsla(0, 0, 1, 1);

// x of frame f.
struct Frames {
    double scroll;
    double zoom;
    // The subtraction is done in double and only the small result narrowed: a float cannot hold
    // each whole frame number above 16777216, so marks in long audio would jump about.
    float x(double f) const { return static_cast<float>((f - scroll) / zoom); }
};

// Used for a marker's end, where start plus length could wrap round and put the end before the
// start.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// A mask of 0 stands for every channel. The mask has eight bits, so channels share them from the
// ninth on: 0b10 makes channels 1 and 9 active.
bool channel_active(std::uint8_t mask, std::size_t channel) {
    return mask == 0 || (mask >> (channel % 8) & 1) != 0;
}

// The tiles of one picture: found in the cache, made, stretched from the
// last frame's past the budget, or (long columns without peaks) the
// owner's last complete ones.
struct Tiles {
    const WaveformInput& input;
    TileCacheGlobal& store;
    // Cleared when a tile could not be made for lack of peaks; waveform_picture() then leaves the
    // owner's last complete source as it was.
    bool complete = true;
    // Taken when the struct is made, before the overview, so the overview's tile uses up part of
    // the same budget.
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    std::size_t made = 0;
    bool standing_in = false;
    // Gathered apart from `store.shown`, which stands_in() still reads while this picture is being
    // made.
    ShownTiles shown{.owner = input.owner, .tiles = {}};
    std::vector<bool> kept = {};  // of the last frame's shown tiles

    // Whatever changes a tile's pixels has to be in its key: an input left out would let an old
    // image be found for a new look.
    TileKey key(std::uint16_t channel, std::uint64_t tile, double zoom, std::uint32_t rows,
                std::uint32_t colour, std::uint32_t centre = 0, std::uint32_t ground = 0) const {
        return {.owner = input.owner,
                .audio_serial = input.audio->serial(),
                .generation = input.generation,
                .channel = channel,
                .tile = tile,
                .zoom = zoom,
                .height = rows,
                .colour = colour,
                .gain = 1.0f,
                .ground = ground,
                .centre = centre};
    }

    // A missed tile once the frame's budget is spent shows the last
    // frame's tiles of its frames, when they cover all of them.
    bool stands_in(const TilePlace& place, WaveformPicture& picture) {
        if (made == 0 || store.shown.owner != input.owner ||
            std::chrono::steady_clock::now() - began < store.tile_budget ||
            store.cache.find(place.key)) {
            return false;
        }
        std::optional<StandIns> found = stand_ins_for(place, store.shown.tiles);
        // With no full cover by old tiles the caller goes on to make the tile, even though the
        // budget is spent.
        if (!found) {
            return false;
        }
        // The last frame's list does not change during a picture, so this sizes the flags once and
        // the indices stay right.
        kept.resize(store.shown.tiles.size());
        // A source used here is handed on to the next frame, which may need to stretch it again.
        // One old tile can stand in for several new ones, so the flags keep it from being listed
        // twice.
        for (const std::size_t used : found->used) {
            if (!kept[used]) {
                kept[used] = true;
                shown.tiles.push_back(store.shown.tiles[used]);
            }
        }
        std::ranges::move(found->images, std::back_inserter(picture.images));
        standing_in = true;
        return true;
    }

    template <class Make>
    std::optional<fw::Image> get(TileKey key, double frames_per_column, Make make,
                                 std::optional<double> first_frame = std::nullopt) {
        if (std::optional<fw::Image> found = store.cache.find(key)) {
            remember(key, first_frame, *found);
            return found;
        }
        // From 256 frames a column up, a tile is not made without peaks. The picture counts as
        // incomplete, and the tile drawn from the owner's last complete audio is looked up in its
        // place.
        if (input.peaks == nullptr && frames_per_column >= 256) {
            complete = false;
            const auto last = store.last_complete.find(input.owner);
            if (last == store.last_complete.end()) {
                return std::nullopt;
            }
            // Only the identity of the audio is swapped. Height, colours and the rows' zoom stay
            // as asked, so after a change in those the old tile is not found and its place stays
            // empty.
            key.audio_serial = last->second.audio_serial;
            key.generation = last->second.generation;
            if (key.channel == OVERVIEW_CHANNEL) {
                // The overview always spans the whole audio, so an edit that changes the length
                // changes its zoom; the old zoom is needed to find the old image.
                key.zoom = last->second.overview_zoom;
            }
            return store.cache.find(key);
        }
        fw::Image image = make();
        ++made;
        // The images this pushes out of the cache are held in `released` until the next render
        // clears the list.
        std::ranges::move(store.cache.insert(key, image), std::back_inserter(store.released));
        remember(key, first_frame, image);
        return image;
    }

    void remember(const TileKey& key, std::optional<double> first_frame, const fw::Image& image) {
        if (first_frame) {
            shown.tiles.push_back({key, *first_frame, image});
        }
    }
};

// A length in pixels as whole device pixels, and a place on the device's
// pixel grid.
std::uint32_t device(float pixels, float scale) {
    // The fraction is cut off: 252.5 pixels at scale 1.5 are 378 device pixels, not 379. A size
    // below zero gives 0, so callers set their own least value.
    return static_cast<std::uint32_t>(std::max(pixels * scale, 0.0f));
}
float on_device_grid(double x, float scale) {
    // At scale 1.5, x 10.2 is device pixel 15.3, which rounds to 15 and gives 10. An image placed
    // off the grid would have to be resampled.
    return static_cast<float>(std::round(x * scale) / scale);
}

// The overview's columns: one a pixel of the width, at the device's
// resolution.
std::uint64_t overview_columns(const WaveformInput& in) {
    // A width of 800.6 counts as 800 whole pixels, so at scale 2 there are 1600 columns.
    const auto n = static_cast<std::uint64_t>(std::max(in.width, 1.0f));
    return std::max<std::uint64_t>(device(static_cast<float>(n), in.scale), 1);
}
double overview_per_column(const WaveformInput& in) {
    const auto n = static_cast<std::uint64_t>(std::max(in.width, 1.0f));
    const double u = static_cast<double>(in.audio->frames()) / std::max(in.width, 1.0f);
    // Frames per device column, over the whole pixels alone: 480000 frames in 800 pixels are 600 a
    // pixel, and at scale 2 are 300 a column. It is both the overview key's zoom and what is kept
    // as `overview_zoom`, so the two must come from here.
    return u * static_cast<double>(n) / static_cast<double>(overview_columns(in));
}

// Needs audio with at least one frame, since the scroll is divided by the frames per pixel. The
// strip shows the first channel alone.
void add_overview(const WaveformInput& in, Tiles& tiles, WaveformPicture& picture,
                  const fw::Bounds& canvas) {
    const std::uint64_t frames = in.audio->frames();
    const std::uint64_t device_columns = overview_columns(in);
    const std::uint32_t device_rows = std::max<std::uint32_t>(device(OVERVIEW_ROWS, in.scale), 2);
    const double u = static_cast<double>(frames) / std::max(in.width, 1.0f);
    const double per_column = overview_per_column(in);
    const std::uint32_t colour = packed(in.colours.muted_text);
    // The key holds the frames per device column, while the test for missing peaks gets `u`, the
    // frames per pixel.
    const std::optional<fw::Image> image =
        tiles.get(tiles.key(OVERVIEW_CHANNEL, 0, per_column, device_rows, colour), u, [&] {
            const auto columns =
                peaks::columns(*in.audio, in.peaks, 0, 0, per_column, device_columns);
            return peaks::tile_image(columns, device_rows, colour, 0, 1.0f);
        });
    if (image) {
        picture.images.push_back({*image,
                                  {{0, 4},
                                   {static_cast<float>(image->width()) / in.scale,
                                    static_cast<float>(image->height()) / in.scale}},
                                  canvas});
    }
    // The box marks the part in view. At 600 frames a pixel of overview, scroll 60000 and zoom 100
    // in 800 pixels put it at x 100, about 133 wide; it is never thinner than 3 pixels, so it can
    // still be seen in long audio.
    const auto x = static_cast<float>(in.scroll / u);
    const auto width = static_cast<float>(std::max((in.width * in.zoom + in.scroll) / u - x, 3.0));
    picture.quads.push_back({{{x, 2}, {width, 32}}, in.colours.selected_row});
}

// The last tile stops where the audio does, so that its centre line does
// not run on over the empty canvas after the end.
std::uint32_t columns_before_end(std::uint64_t frames, double start, double per_column,
                                 std::uint32_t tile_columns) {
    // With 1000 frames at one a column, the tile from frame 768 has 232 columns instead of 256.
    // The clamp comes before the cast, as a double outside the integer's range must not be
    // converted.
    const double left = std::ceil((static_cast<double>(frames) - start) / per_column);
    return static_cast<std::uint32_t>(std::clamp(left, 1.0, static_cast<double>(tile_columns)));
}

void add_rows(const WaveformInput& in, const WaveRows& rows, Tiles& tiles, WaveformPicture& picture,
              const fw::Bounds& canvas) {
    const std::uint64_t frames = in.audio->frames();
    // The scroll in pixels at this zoom. Tiles are counted from frame 0 and not from the view's
    // edge, so scrolling finds the same tiles again: scroll 100000 at zoom 100 is 1000 pixels, and
    // 800 pixels of view need tiles 3 to 7.
    const double p = in.scroll / in.zoom;
    const auto first = static_cast<std::int64_t>(std::floor(p / TILE_COLUMNS));
    const auto last = static_cast<std::int64_t>(std::ceil((in.width + p) / TILE_COLUMNS));
    // Two pixels are left free above and below each channel's tile, hence the `top + 2` where it
    // is placed.
    const float tile_height = std::max(rows.channel_height - 4, 4.0f);
    const std::uint32_t tile_rows = std::max<std::uint32_t>(device(tile_height, in.scale), 2);
    const std::uint32_t tile_columns = std::max<std::uint32_t>(device(TILE_COLUMNS, in.scale), 1);
    // Taken from the whole number of columns, so that a tile spans the frames of 256 pixels even
    // where the scale gives a fraction: at 1.3, 332 columns share them.
    const double per_column = in.zoom * TILE_COLUMNS / tile_columns;
    const std::uint32_t green = packed(ui::palette::named_colour(5));
    const std::uint32_t muted = packed(in.colours.muted_text);
    const std::uint32_t centre = packed(in.colours.border);
    // The canvas under the rows, baked into their tiles when opaque.
    const std::uint32_t ground =
        packed(in.colours.canvas) >> 24 == 0xff ? packed(in.colours.canvas) : 0;
    for (std::size_t i = 0; i < in.audio->channel_count(); ++i) {
        const float top = RULER_BOTTOM + static_cast<float>(i) * rows.channel_height;
        if (i >= 1) {
            picture.quads.push_back({{{0, top}, {std::max(in.width, 0.0f), 1}}, in.colours.border});
        }
        // Channels outside the selection are drawn muted. The colour is part of the key, so a
        // channel switched back finds its earlier tiles if they are still cached.
        const std::uint32_t colour = channel_active(in.selection.channels, i) ? green : muted;
        for (std::int64_t t = first; t < last; ++t) {
            const double start = static_cast<double>(t) * TILE_COLUMNS * in.zoom;
            // Drops the tiles wholly before frame 0 or after the end. What is left has t of 0 or
            // more, which the cast to an unsigned tile number below relies on.
            if (start >= static_cast<double>(frames) || start + TILE_COLUMNS * in.zoom <= 0) {
                continue;
            }
            const TileKey key =
                tiles.key(static_cast<std::uint16_t>(i), static_cast<std::uint64_t>(t), per_column,
                          tile_rows, colour, centre, ground);
            const TilePlace place{
                .key = key,
                .first_frame = start,
                .end_frame = std::min(start + TILE_COLUMNS * in.zoom, static_cast<double>(frames)),
                .scroll = in.scroll,
                .zoom = in.zoom,
                .top = on_device_grid(top + 2, in.scale),
                .scale = in.scale,
                .canvas = canvas};
            // Asked before get(), which would otherwise make the missing tile whatever the time
            // spent.
            if (tiles.stands_in(place, picture)) {
                continue;
            }
            const std::optional<fw::Image> image = tiles.get(
                key, in.zoom,
                [&] {
                    const auto columns =
                        peaks::columns(*in.audio, in.peaks, i, start, per_column,
                                       columns_before_end(frames, start, per_column, tile_columns));
                    return peaks::tile_image(columns, tile_rows, colour, centre, 1.0f, ground);
                },
                start);
            // With no image, because peaks are missing and no earlier tile fits, the place shows
            // the canvas.
            if (image) {
                picture.images.push_back(
                    {*image,
                     {{on_device_grid(static_cast<double>(t) * TILE_COLUMNS - p, in.scale),
                       on_device_grid(top + 2, in.scale)},
                      {static_cast<float>(image->width()) / in.scale,
                       static_cast<float>(image->height()) / in.scale}},
                     canvas});
            }
        }
    }
}

void add_selection(const WaveformInput& in, const WaveRows& rows, const Frames& at,
                   WaveformPicture& picture) {
    const Selection& sel = in.selection;
    // The ends are held just outside the canvas, so a long selection at a close zoom gives no huge
    // quads. One wholly out of view gets width 0.
    const float x0 = std::max(at.x(static_cast<double>(sel.start)), -2.0f);
    const float x1 = std::min(at.x(static_cast<double>(sel.end)), in.width + 2);
    const float sw = std::max(x1 - x0, 0.0f);
    for (std::size_t i = 0; i < in.audio->channel_count(); ++i) {
        if (channel_active(sel.channels, i)) {
            const float top = RULER_BOTTOM + static_cast<float>(i) * rows.channel_height;
            picture.quads.push_back({{{x0, top}, {sw, std::max(rows.channel_height, 0.0f)}},
                                     in.colours.selection.opacity(0.22f)});
        }
    }
    // The strip along the ruler's foot shows the range whichever channels are selected.
    picture.quads.push_back({{{x0, 64}, {sw, 4}}, in.colours.selection});
    if (!rows.spectrum_top) {
        return;
    }
    const float s = *rows.spectrum_top;
    const float hs = rows.spectrum_height;
    const SpectrumAxis axis(in.audio->sample_rate());
    // Height 0 is the top of the spectrum, so the higher frequency of a band has the smaller y.
    const auto y_of = [&](float hz) { return s + hs * static_cast<float>(axis.height_of(hz)); };
    // A drawn region takes precedence: a band is shown only when there is none.
    if (!sel.region && sel.band) {
        const float top = y_of(sel.band->high);
        const float bottom = y_of(sel.band->low);
        picture.quads.push_back(
            {{{x0, top}, {sw, std::max(bottom - top, 0.0f)}}, WHITE.opacity(0.25f)});
        picture.quads.push_back({{{x0, top}, {sw, 1}}, WHITE});
        picture.quads.push_back({{{x0, bottom}, {sw, 1}}, WHITE});
        return;
    }
    if (!sel.region) {
        return;
    }
    std::vector<fw::Point> points;
    for (const RegionPoint& point : sel.region->points) {
        points.push_back({at.x(static_cast<double>(point.frame)), s + point.height * hs});
    }
    if (sel.region->stroke) {
        const float radius = sel.region->margins().height;
        picture.paths.push_back(canvas::StrokeItem{std::move(points), WHITE.opacity(0.35f),
                                                   std::max(2 * radius * hs, 2.0f)});
        return;
    }
    // The fill takes a copy, because the points are then closed into a loop and moved into the
    // outline. The check for an empty list is needed, as front() may not be called on one.
    picture.paths.push_back(canvas::PolygonItem{points, WHITE.opacity(0.25f)});
    if (!points.empty()) {
        points.push_back(points.front());
    }
    picture.paths.push_back(canvas::StrokeItem{std::move(points), WHITE, 1});
}

void add_ruler(const WaveformInput& in, const Frames& at, std::optional<float> playhead_x,
               float chip_width, WaveformPicture& picture) {
    // The rate is a divisor here, so a rate of 0 counts as 1.
    const double rate = std::max<std::uint32_t>(in.audio->sample_rate(), 1);
    const double step =
        ruler::pick_step(ruler::pixels_per_second(in.audio->sample_rate(), in.zoom));
    // Ticks are whole multiples of the step, so they stay at the same times while the view
    // scrolls: scroll 96000 at 48000 Hz with a step of 0.5 s begins at tick 4, at 2 s. Multiplying
    // afresh for each tick also keeps rounding errors from adding up.
    const auto k0 = static_cast<std::uint64_t>(std::max(std::floor(in.scroll / rate / step), 0.0));
    const double end = std::ceil((in.width * in.zoom + in.scroll) / rate / step);
    const std::uint64_t k1 =
        std::min(end < 0 ? 0 : static_cast<std::uint64_t>(end), k0 + MOST_TICKS);
    for (std::uint64_t k = k0; k <= k1; ++k) {
        const double t = static_cast<double>(k) * step;
        const float x = at.x(t * rate);
        if (!(x >= -60 && x < in.width)) {
            continue;
        }
        picture.quads.push_back({{{x, 60}, {1, 8}}, in.colours.strong_border});
        std::string text = ruler::tick_label(t, step);
        const float left = x + 4;
        const float right = left + in.text_width(text);
        // The chip starts 3 pixels right of the playhead. With the playhead at 100 and a chip text
        // 50 wide, a label must end by 99 or start at 165 or later; otherwise it is left out and
        // its tick stays.
        const bool clear_of_chip =
            !playhead_x || left >= *playhead_x + 15 + chip_width || right <= *playhead_x - 1;
        if (left >= 0 && right <= in.width && clear_of_chip) {
            picture.labels.push_back({left, std::move(text)});
        }
    }
}

}  // namespace

std::uint32_t packed(fw::Hsla colour) {
    const fw::Rgba rgba = colour.to_rgba();
    const auto byte = [](float v) -> std::uint32_t {
        v = std::max(v, 0.0f);
        return v > 1 ? 255 : static_cast<std::uint32_t>(std::lround(v * 255));
    };
    // Red is the lowest byte and alpha the highest, so opaque red is 0xff0000ff. add_rows() reads
    // the alpha back from the top byte to tell whether the canvas is opaque.
    return byte(rgba.r) | byte(rgba.g) << 8 | byte(rgba.b) << 16 | byte(rgba.a) << 24;
}

// Each pair becomes one block of the finest level, so `made` has to hold its pairs at that level's
// block size; the coarser levels are then derived from it.
peaks::Cache summary_levels(const WaveformPeaks& made) {
    peaks::Level finest{peaks::CACHE_BLOCK_SIZES[0], {}};
    for (const std::vector<PeakPair>& channel : made.channels) {
        std::vector<peaks::Block> blocks;
        blocks.reserve(channel.size());
        for (const PeakPair& pair : channel) {
            blocks.push_back(peaks::block_of(pair.low, pair.high));
        }
        finest.channels.push_back(std::move(blocks));
    }
    return peaks::with_coarser_levels(std::move(finest));
}

std::uint16_t spectrum_channel(std::uint8_t selected_channels) {
    // The lowest selected channel: 0b0110 gives 1. A mask of 0 is handled apart because
    // std::countr_zero would give 8 for it.
    return selected_channels == 0 ? 0
                                  : static_cast<std::uint16_t>(std::countr_zero(selected_channels));
}

double fitted_zoom(std::uint64_t frames, std::uint32_t rate, float width) {
    // Audio shorter than a second is fitted as if it were one second long. 480000 frames in 800
    // pixels give 625 frames a pixel, so the audio fills 96% of the width.
    const double length = std::max<double>(std::max<std::uint64_t>(frames, rate), 1);
    return std::max(length / (std::max(width, 50.0f) * 0.96), CLOSEST_ZOOM);
}

// Apart from the store's caches this depends on its input alone. The order in which quads are
// added is the order they are painted in, later ones on top.
WaveformPicture waveform_picture(const WaveformInput& in, TileCacheGlobal& store) {
    WaveformPicture picture;
    const float w = std::max(in.width, 0.0f);
    const float h = std::max(in.height, 0.0f);
    const fw::Bounds canvas{{0, 0}, {w, h}};
    const canvas::CanvasColours& c = in.colours;
    // These five are the background that paint_order() puts beneath the images. Adding or removing
    // one means changing the count there as well, or tiles would be hidden or lines lost under
    // them.
    picture.quads = {{{{0, 0}, {w, h}}, c.canvas},
                     {{{0, 0}, {w, OVERVIEW_BOTTOM}}, c.bar},
                     {{{0, OVERVIEW_BOTTOM}, {w, 32}}, c.bar},
                     {{{0, 67}, {w, 1}}, c.border},
                     {{{0, 35}, {w, 1}}, c.border}};
    const std::uint64_t frames = in.audio->frames();
    const Frames at{in.scroll, in.zoom};
    const WaveRows rows = wave_rows(in.height, in.audio->channel_count(), in.spectrum);
    Tiles tiles{in, store};
    if (frames > 0) {
        add_overview(in, tiles, picture, canvas);
        add_rows(in, rows, tiles, picture, canvas);
        // Recorded only when no tile lacked its peaks, so that after an edit the entry still names
        // the audio whose tiles can be shown until the new peaks arrive.
        if (tiles.complete) {
            store.last_complete[in.owner] = {in.audio->serial(), in.generation,
                                             overview_per_column(in)};
        }
        picture.stand_ins = tiles.standing_in;
        // Replaced only now that the rows are done, as stands_in() needed the last frame's tiles
        // until here.
        store.shown = std::move(tiles.shown);
    }
    if (rows.spectrum_top) {
        if (in.spectrogram) {
            // At the image's own size (whole pixels of the spectrum's
            // place), so the painter copies rather than resamples it.
            const fw::Bounds bounds{{0, *rows.spectrum_top + 1},
                                    {std::min(static_cast<float>(in.spectrogram->width()), w),
                                     std::min(static_cast<float>(in.spectrogram->height()),
                                              std::max(rows.spectrum_height - 1, 0.0f))}};
            picture.images.push_back({*in.spectrogram, bounds, canvas});
        }
        picture.quads.push_back({{{0, *rows.spectrum_top}, {w, 1}}, c.border});
    }
    const Selection& sel = in.selection;
    if (sel.end > sel.start) {
        add_selection(in, rows, at, picture);
    }
    const fw::Hsla marker = c.marker;
    for (std::size_t i = 0; i < in.markers.size(); ++i) {
        const session::Marker& m = *in.markers[i];
        const float x = at.x(static_cast<double>(m.start));
        if (m.length > 0) {
            // The end is worked out even for a marker far to the left, since its shaded span can
            // still reach into view.
            const float end = at.x(static_cast<double>(saturating_add(m.start, m.length)));
            picture.quads.push_back(
                {{{x, RULER_BOTTOM},
                  {std::max(end - x, 0.0f), std::max(rows.wave_bottom - RULER_BOTTOM, 0.0f)}},
                 marker.opacity(0.08f)});
        }
        if (x >= -2 && x < in.width + 2) {
            picture.quads.push_back(
                {{{x, 40}, {1, std::max(in.height - 40, 0.0f)}}, marker.opacity(0.7f)});
        }
        // The marker's index goes along with its flag; it is how a press on the flag later finds
        // the marker in the list.
        if (x >= -FLAG_REACH && x < in.width) {
            picture.flags.push_back({i, x, m.name});
        }
    }
    // An empty selection is a cursor, drawn as one line down the waves, where a range would have
    // been shaded.
    if (sel.end <= sel.start) {
        const float x = at.x(static_cast<double>(sel.start));
        if (x >= 0 && x < in.width) {
            picture.quads.push_back(
                {{{x, RULER_BOTTOM}, {1, std::max(rows.wave_bottom - RULER_BOTTOM, 0.0f)}},
                 c.secondary_text});
        }
    }
    const float xp = at.x(static_cast<double>(in.playhead));
    const bool playhead_shown = xp >= 0 && xp < in.width;
    if (playhead_shown) {
        picture.quads.push_back(
            {{{xp - 0.5f, OVERVIEW_BOTTOM}, {2, std::max(in.height - OVERVIEW_BOTTOM, 0.0f)}},
             c.primary});
    }
    // The playhead's place in the whole audio, drawn in the overview even when the rows do not
    // show it. Without frames the division would be 0 by 0.
    const float overview_x =
        frames == 0 ? 0
                    : static_cast<float>(static_cast<double>(in.playhead) /
                                         (static_cast<double>(frames) / std::max(in.width, 1.0f)));
    picture.quads.push_back({{{overview_x, 0}, {1, OVERVIEW_BOTTOM}}, c.primary});
    std::string chip_text = time_text::with_tenths(in.playhead, in.audio->sample_rate());
    // Measured before the ruler is drawn, because add_ruler() leaves out the labels the chip would
    // cover.
    const float chip_width = in.text_width(chip_text);
    add_ruler(in, at, playhead_shown ? std::optional<float>(xp) : std::nullopt, chip_width,
              picture);
    if (playhead_shown) {
        picture.chip = PlayheadChip{xp + 3, std::move(chip_text)};
    }
    picture.empty = frames == 0;
    return picture;
}

#define TEXT_FAMILY WaveTexts
#define TEXT_FAMILY_ROWS "app/editor/view/waveform/wave_texts.def"
#define TEXT_FAMILY_RECORDS WAVE_RECORDS
#include "app/i18n/text_family.inc"

namespace {

constexpr ui::text_style::Preset SMALL{12, 16, 400};

// The document's peaks in the columns' form when they were made of its
// current audio; converted once per peaks.
const peaks::Cache* current_peaks(const OpenDocument& document, const audio::AudioBuffer& audio,
                                  TileCacheGlobal& store) {
    const std::optional<FilePeaks>& made = document.caches.peaks;
    // Peaks made from another buffer than the one on screen are refused, so after an edit this
    // gives null until new ones are ready, and Tiles::get() falls back on older tiles.
    if (!made || !made->peaks || !made->made_from || &made->made_from->buffer() != &audio) {
        return nullptr;
    }
    // The pointer leads into the store and holds until its next trim(), which waveform_view() runs
    // at the start of a render, before this call.
    return &store.peaks.get(document.id, made->peaks, [&] { return summary_levels(*made->peaks); });
}

// Paints the background, then the images, then the remaining quads and last the paths. The images
// and paths are moved out of the picture, while the labels, flags and chip stay in it for
// with_overlays().
std::vector<canvas::CanvasItem> paint_order(WaveformPicture& picture) {
    std::vector<canvas::CanvasItem> items;
    items.reserve(picture.quads.size() + picture.images.size() + picture.paths.size());
    const std::size_t below = std::min<std::size_t>(5, picture.quads.size());
    for (std::size_t i = 0; i < below; ++i) {
        items.emplace_back(picture.quads[i]);
    }
    for (canvas::ImageItem& image : picture.images) {
        items.emplace_back(std::move(image));
    }
    for (std::size_t i = below; i < picture.quads.size(); ++i) {
        items.emplace_back(picture.quads[i]);
    }
    for (canvas::CanvasItem& path : picture.paths) {
        items.push_back(std::move(path));
    }
    return items;
}

void on_wheel(Editor& editor, EditorContext& cx, const fw::ScrollWheelEvent& event) {
    on_scroll_wheel(editor, cx, event, 0.0f);
}

void on_pinch(Editor& editor, EditorContext& cx, const fw::PinchEvent& event) {
    on_zoom_gesture(editor, cx, event, 0.0f);
}

// The view's width, and a new document's zoom that fits it once measured.
void keep_view_width(const fw::Entity<Editor>& entity, fw::App& app, float width, bool fit,
                     const audio::AudioBuffer& audio) {
    (void)entity.update(app, [&](Editor& e, EditorContext&) {
        // Needs an active document, which waveform_view() has made sure of. The width is stored at
        // every render because pointer positions are read against it, but zoom and scroll are
        // touched only for the first fit.
        DocumentView& view = e.active_document()->view;
        view.view_width = width;
        if (fit) {
            view.frames_per_pixel = fitted_zoom(audio.frames(), audio.sample_rate(), width);
            view.scroll = 0;
        }
    });
}

// The spectrum's image of the first selected channel, in the room the
// waves leave it.
fw::Image spectrum_image(fw::App& app, const OpenDocument& doc, const session::document::File& file,
                         const WaveformInput& input) {
    const audio::AudioBuffer& audio = *input.audio;
    // The same division of the height as in waveform_picture(), so that the image fits the place
    // it is given there.
    const WaveRows rows = wave_rows(input.height, audio.channel_count(), true);
    // The selection's mask may name a channel this audio does not have, so the last one is the
    // limit: channel 3 of a stereo file becomes 1. Taking at least one channel before subtracting
    // keeps the limit from wrapping round.
    const auto channel = static_cast<std::uint16_t>(
        std::min<std::size_t>(spectrum_channel(doc.selection.channels),
                              std::max<std::size_t>(audio.channel_count(), 1) - 1));
    return spectrogram::document_image(app, doc.id, {audio.serial(), doc.generation}, file.audio,
                                       {.channel = channel,
                                        .scroll = input.scroll,
                                        .zoom = input.zoom,
                                        .width = input.width,
                                        .height = std::max(rows.spectrum_height - 1, 0.0f),
                                        .frames = audio.frames(),
                                        .sample_rate = audio.sample_rate()});
}

// The canvas with its items, taking the presses, the wheel and the pinch.
fw::Div wave_canvas(const fw::WeakEntity<Editor>& handle,
                    std::shared_ptr<std::vector<canvas::CanvasItem>> items) {
    // The handlers hold the editor weakly, so the element does not keep it alive. The first canvas
    // callback records the bounds that later presses and the next render measure against.
    return fw::div()
        .id("wave")
        .relative()
        .size_full()
        .overflow_hidden()
        .cursor(fw::Cursor::IBeam)
        .on_mouse_down(fw::MouseButton::Left,
                       forwarding<fw::MouseDownEvent>(handle, on_waveform_press))
        .on_scroll_wheel(forwarding<fw::ScrollWheelEvent>(handle, on_wheel))
        .on_pinch(forwarding<fw::PinchEvent>(handle, on_pinch))
        .child(fw::canvas([](fw::Bounds bounds, fw::Window& w,
                             fw::App& a) { canvas::record_canvas_bounds(bounds, w, a); },
                          [handle, items](fw::Bounds bounds, fw::Window& w, fw::App&) {
                              // The items are shared with this callback because painting happens
                              // after the function that built them has returned.
                              canvas::paint_items(*items, bounds, w);
                              canvas::carry_drags(handle, w, waveform_drag_point);
                          })
                   .size_full());
}

// The tick labels, the marker flags, the playhead chip and, for an empty
// file, the empty state, over the canvas.
fw::Div with_overlays(fw::Div wave, WaveformPicture& picture, const fw::WeakEntity<Editor>& handle,
                      const ui::palette::Palette& palette) {
    for (TickLabel& label : picture.labels) {
        wave = std::move(wave).child(ui::text_style::apply(fw::div()
                                                               .absolute()
                                                               .left(label.left)
                                                               .top(TICK_LABELS_TOP)
                                                               .whitespace_nowrap()
                                                               .text_color(palette.text_subtle)
                                                               .child(std::move(label.text)),
                                                           SMALL));
    }
    // The flag's index names its element and is also bound into its press handler.
    for (const MarkerFlag& flag : picture.flags) {
        wave = std::move(wave).child(marker_flag(
            {.id = fw::ElementId("marker-flag", flag.index), .left = flag.left, .top = 38},
            flag.name, marker_press(handle, flag.index, on_waveform_marker_press), palette));
    }
    if (picture.chip) {
        wave = std::move(wave).child(
            playhead_chip("playhead-chip", std::move(*picture.chip), 52, palette));
    }
    if (picture.empty) {
        const WaveTexts& texts = WaveTexts::current();
        wave = std::move(wave).child(
            fw::div().absolute().left(0).right(0).top(92).flex().flex_row().justify_center().child(
                ui::components::empty::empty_state("empty-file", std::string(texts.empty_title),
                                                   std::string(texts.empty_hint),
                                                   "icons/mic.svg")));
    }
    return wave;
}

}  // namespace

fw::AnyElement waveform_view(const fw::Entity<Editor>& entity, fw::Window& window, fw::App& app) {
    fw::frame_of(window).note_rendered_view(entity.id());
    const Editor& read = entity.read(app);
    const OpenDocument* document = read.active_document();
    const session::document::File* file =
        document == nullptr ? nullptr : document->history.audio_file();
    // The upkeep below comes before the early return, so images and peaks are let go even when no
    // single file is open.
    TileCacheGlobal& store = app.default_global<TileCacheGlobal>();
    store.released.clear();  // the images the cache let go last frame
    store.peaks.trim();      // before this render holds any, also when none is open
    if (file == nullptr) {
        return fw::into_any_element(fw::div());
    }

    const canvas::CanvasBounds canvas = canvas::canvas_bounds(app);
    const float width = canvas.known ? canvas.width : UNMEASURED_WIDTH;
    const float height = canvas.known ? canvas.height : UNMEASURED_HEIGHT;
    const audio::AudioBuffer& audio = file->audio->buffer();
    // The order of the two conditions matters: until the canvas is measured the document is not
    // entered as fitted, so its fit waits for the real width. After that the insert fails and the
    // user's own zoom is left alone.
    keep_view_width(entity, app, width, canvas.known && store.fitted.insert(document->id).second,
                    audio);
    // Read again after the update, so that the input gets the width, zoom and scroll just set.
    const Editor& editor = entity.read(app);
    const OpenDocument& doc = *editor.active_document();

    const fw::TextStyle label_style = label_measure_style(window);
    // The input points to the document's audio and its text measure refers to local variables, so
    // it must not be kept beyond this render.
    WaveformInput input{.width = width,
                        .height = height,
                        .audio = &audio,
                        .markers = *file->markers,
                        .selection = doc.selection,
                        .scroll = doc.view.scroll,
                        .zoom = doc.view.frames_per_pixel,
                        .playhead = editor.player.playhead,
                        .spectrum = editor.edit_preferences.spectrum,
                        .peaks = current_peaks(doc, audio, store),
                        .owner = doc.id,
                        .generation = doc.generation,
                        .colours = canvas::canvas_colours(app),
                        .scale = window.scale_factor(),
                        .text_width =
                            [&](std::string_view text) {
                                return fw::text_system(window).line_width(text, label_style);
                            },
                        .spectrogram = std::nullopt};
    // Filled in afterwards because spectrum_image() takes its size, scroll and zoom from the input
    // itself.
    if (input.spectrum) {
        input.spectrogram = spectrum_image(app, doc, *file, input);
    }
    WaveformPicture picture = waveform_picture(input, store);
    if (picture.stand_ins) {
        window.request_animation_frame();  // to make the tiles they stand for
    }

    const fw::WeakEntity<Editor> handle = entity.downgrade();
    // paint_order() runs here, before with_overlays() takes the labels, flags and chip that are
    // left in the picture.
    fw::Div wave = wave_canvas(
        handle, std::make_shared<std::vector<canvas::CanvasItem>>(paint_order(picture)));
    return fw::into_any_element(
        with_overlays(std::move(wave), picture, handle, ui::palette::current(app)));
}

}  // namespace sound_app::editor::view::waveform
