/*
 * Maps the current palette to the colours the canvases draw in, so a palette change reaches them
 * with the next call.
 */
#include "app/editor/view/canvas/canvas_colours.hpp"

#include "app/ui/components/palette/palette.hpp"

namespace sound_app::editor::view::canvas {

CanvasColours canvas_colours(fw::App& app) {
    const ui::palette::Palette& p = ui::palette::current(app);
    // Only the canvas colour depends on the dark flag here; the others are palette entries, with
    // primary and selection sharing one.
    return {.canvas = ui::palette::canvas_background(p.dark),
            .bar = p.surface_sunken,
            .border = p.border,
            .strong_border = p.border_strong,
            .primary = p.primary,
            .selected_row = p.primary_tint,
            .selection = p.primary,
            .secondary_text = p.text_muted,
            .lane_inset = p.fill,
            .muted_text = p.text_subtle,
            .recording = p.danger,
            .fade_shade = p.scrim,
            .marker = p.marker};
}

}  // namespace sound_app::editor::view::canvas
