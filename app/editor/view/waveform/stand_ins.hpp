#pragma once
// While a zoom step's tiles are made a few a frame, the places of those not
// made yet show the exact tiles of an earlier frame stretched to where
// their frames now fall, drawn without filtering: a frame costs what its
// budget allows, never a blank tile.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/editor/view/canvas/canvas_items.hpp"
#include "app/editor/view/waveform/tile_cache.hpp"

namespace sound_app::editor::view::waveform {

// Where a missed tile goes and what it shows.
struct TilePlace {
    TileKey key;
    double first_frame = 0;  // the frames it shows, up to the audio's end
    double end_frame = 0;
    double scroll = 0;  // the view's first frame and frames per pixel
    double zoom = 1;
    float top = 0;
    float scale = 1;
    fw::Bounds canvas;
};

// The images that cover all of the place's frames from `shown` tiles of
// the same audio, generation, channel, height and colours (each clipped to
// the part no earlier one covers), and the indices of the tiles used; none
// when they leave a gap.
struct StandIns {
    std::vector<canvas::ImageItem> images;
    std::vector<std::size_t> used;
};
std::optional<StandIns> stand_ins_for(const TilePlace& place, const std::vector<ShownTile>& shown);

}  // namespace sound_app::editor::view::waveform
