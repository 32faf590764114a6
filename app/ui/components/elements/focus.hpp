#pragma once
// What every focusable own component shares: its focus handle kept under
// its element id (the framework's), the cell for its last painted bounds,
// and the two-ring focus style.

#include <memory>
#include <optional>
#include <vector>

#include "app/ui/components/palette/palette.hpp"
#include "framework/view/elements.hpp"
#include "framework/view/keyed_focus.hpp"

namespace ui::elements {

using fw::keyed_focus_handle;

// The bounds an element was last painted at, shared with its handlers.
using BoundsCell = std::shared_ptr<std::optional<fw::Bounds>>;

// The ring a focused control shows after keyboard input: spread 2 px in the
// window's background, then spread 4 px in the focus colour.
std::vector<fw::BoxShadow> focus_ring(const ui::palette::Palette& palette);

// `d` with the focus ring as its focus-visible style.
template <class D>
D&& with_focus_ring(D&& d, const ui::palette::Palette& palette) {
    return std::move(d).focus_visible(
        [ring = focus_ring(palette)](fw::StyleLayer s) { return std::move(s).shadow(ring); });
}

// No modifier held (Shift, Ctrl, Alt, Super, Fn): the keys that press a
// control or move a choice.
bool unmodified(const fw::Keystroke& keystroke);
// Enter or Space with no modifier: what presses a button, a row or a chip.
bool activates(const fw::KeyDownEvent& event);

}  // namespace ui::elements

namespace ui::text_style {

// Text size and line height in px and a weight.
struct Preset {
    float size;
    float line_height;
    std::uint16_t weight;
};

template <class D>
D&& apply(D&& d, Preset preset) {
    return std::move(d)
        .text_size(preset.size)
        .line_height(preset.line_height)
        .font_weight(preset.weight);
}

}  // namespace ui::text_style
