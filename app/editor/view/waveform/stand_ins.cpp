/*
 * Covers a missing tile's frame range with tiles drawn at other zooms. Candidates of the same
 * picture are sorted by first frame and swept from left to right, each adding only the frames past
 * those already reached. If the sweep stops short of the end, there is no result at all.
 */
#include "app/editor/view/waveform/stand_ins.hpp"

#include <algorithm>
#include <cmath>

namespace sound_app::editor::view::waveform {

namespace {

// The same picture but for the tile and zoom.
bool same_picture(const TileKey& a, TileKey b) {
    // The copy takes over a's tile and zoom, so the comparison decides on every other field,
    // including ones added later.
    b.tile = a.tile;
    b.zoom = a.zoom;
    return a == b;
}

// The key's zoom is frames per image column, so width times zoom is the tile's span.
double end_of(const ShownTile& tile) {
    return tile.first_frame + static_cast<double>(tile.image.width()) * tile.key.zoom;
}

// Rounds to a whole device pixel: 10.3 at scale 2 becomes 21 / 2 = 10.5.
float on_grid(double x, float scale) {
    return static_cast<float>(std::round(x * scale) / scale);
}

}  // namespace

std::optional<StandIns> stand_ins_for(const TilePlace& place, const std::vector<ShownTile>& shown) {
    std::vector<std::size_t> near;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ShownTile& tile = shown[i];
        if (same_picture(place.key, tile.key) && tile.first_frame < place.end_frame &&
            end_of(tile) > place.first_frame) {
            near.push_back(i);
        }
    }
    std::ranges::sort(near, {}, [&](std::size_t i) { return shown[i].first_frame; });
    const auto x_of = [&](double frame) { return (frame - place.scroll) / place.zoom; };
    const float left = place.canvas.left();
    const float right = place.canvas.left() + place.canvas.width();
    StandIns made;
    double reached = place.first_frame;
    for (const std::size_t i : near) {
        const ShownTile& tile = shown[i];
        // Less than a device column of a gap is no gap: the columns of
        // both tiles are whole.
        if (tile.first_frame > reached + tile.key.zoom || end_of(tile) <= reached) {
            continue;
        }
        const double until = std::min(end_of(tile), place.end_frame);
        // One tile's right edge and the next one's left edge come from the same frame, so after
        // rounding they meet without a seam or an overlap.
        const float from = std::max(on_grid(x_of(reached), place.scale), left);
        const float to = std::min(on_grid(x_of(until), place.scale), right);
        reached = until;
        // Counted as used even when its part rounds to no pixels or lies off the canvas.
        made.used.push_back(i);
        if (to <= from) {
            continue;
        }
        // The image keeps its full stretched place; only the clip is narrowed to the new part.
        const auto x = static_cast<float>(x_of(tile.first_frame));
        const auto width = static_cast<float>(x_of(end_of(tile)) - x);
        made.images.push_back(
            {tile.image,
             {{x, place.top}, {width, static_cast<float>(tile.image.height()) / place.scale}},
             {{from, place.canvas.top()}, {to - from, place.canvas.height()}},
             fw::ImageFilter::Nearest});
    }
    if (reached < place.end_frame) {
        return std::nullopt;
    }
    return made;
}

}  // namespace sound_app::editor::view::waveform
