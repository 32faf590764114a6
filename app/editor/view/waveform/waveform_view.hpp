#pragma once
// The waveform view of a single file: the overview strip, the time ruler,
// one row of waveform tiles per channel and the spectrum's place under
// them, with the selection (and its band or drawn region), the markers and
// their flags, the edit cursor and the playhead with its time chip, or an
// empty state. The geometry is computed while rendering into drawing lists
// that one canvas paints; tiles come from the tile cache.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/editor/view/canvas/canvas_colours.hpp"
#include "app/editor/view/canvas/canvas_items.hpp"
#include "app/editor/view/peaks/peaks.hpp"
#include "app/editor/view/waveform/sound_marks.hpp"
#include "app/editor/view/waveform/tile_cache.hpp"
#include "app/editor/view/waveform/waveform_geometry.hpp"
#include "app/i18n/language.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::view::waveform {

// A colour packed R | G << 8 | B << 16 | A << 24 for `peaks::render_tile`.
std::uint32_t packed(fw::Hsla colour);

// What one frame of the view shows.
struct WaveformInput {
    float width = waveform::UNMEASURED_WIDTH;
    float height = waveform::UNMEASURED_HEIGHT;
    const audio::AudioBuffer* audio = nullptr;
    std::span<const session::Shared<session::Marker>> markers;
    Selection selection;
    double scroll = 0;
    double zoom = 256;
    std::uint64_t playhead = 0;
    bool spectrum = false;
    // The peaks cache of `audio`; none while it is being made.
    const peaks::Cache* peaks = nullptr;
    std::uint64_t owner = 0;
    std::uint64_t generation = 0;
    canvas::CanvasColours colours;
    // Device pixels per pixel: tiles are rasterised at the device's
    // resolution and placed on whole device pixels, so they are copied,
    // never filtered.
    float scale = 1;
    // The width of a 12 px text in the theme's style.
    std::function<float(std::string_view)> text_width;
    // The spectrum's image, drawn under the waves when the spectrum is shown.
    std::optional<fw::Image> spectrogram;
};

struct TickLabel {
    float left = 0;
    std::string text;
};
struct MarkerFlag {
    std::size_t index = 0;
    float left = 0;
    std::string name;
};

// The drawing lists in the painting's layer order: the five strip quads,
// the images, the other quads, the paths.
struct WaveformPicture {
    std::vector<canvas::QuadItem> quads;
    std::vector<canvas::ImageItem> images;
    std::vector<canvas::CanvasItem> paths;
    std::vector<TickLabel> labels;
    std::vector<MarkerFlag> flags;
    std::optional<PlayheadChip> chip;
    bool empty = false;
    // Some tiles shown stretched from an earlier frame's until theirs are
    // made, in the frames that follow.
    bool stand_ins = false;
};

// Peaks made in the background, in the columns' form with its coarser
// levels.
peaks::Cache summary_levels(const WaveformPeaks& made);

// The channel the spectrum shows: the first one selected.
std::uint16_t spectrum_channel(std::uint8_t selected_channels);

// The zoom that fits a file of `frames` (at least a second of `rate`) into
// 96 % of `width`.
double fitted_zoom(std::uint64_t frames, std::uint32_t rate, float width);

// The picture of one frame. Tiles missing from the cache are rasterised
// and stored (the images the cache lets go join `store.released`), except
// long columns while the peaks are being made: those show the owner's last
// complete tiles, or nothing, rather than scanning the samples here. Once
// `store.tile_budget` is spent, a missed tile shows the owner's last
// frame's tiles of its frames stretched where they cover it.
WaveformPicture waveform_picture(const WaveformInput& input, TileCacheGlobal& store);

// The view's element for the editor's active single file (a plain empty
// element for none or a session); fits a new document once measured.
fw::AnyElement waveform_view(const fw::Entity<Editor>& editor, fw::Window& window, fw::App& app);

}  // namespace sound_app::editor::view::waveform

namespace sound_app::editor::view::waveform {

struct WaveTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/view/waveform/wave_texts.def"
#undef I18N_TEXT
    static const WaveTexts& current();
    static const WaveTexts& of(i18n::Language language);
};

}  // namespace sound_app::editor::view::waveform
