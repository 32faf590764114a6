#pragma once
// What the floating cards (toast, tour card) share: their entry curve and
// duration, and their two-layer shadow.

#include <vector>

#include "app/ui/components/palette/palette.hpp"
#include "framework/view/elements.hpp"

namespace ui::chrome {

// The cubic Bézier curve (0.2, 0) (0, 1) at progress t (clamped to 0…1),
// solved for its parameter by 24 halvings.
float card_easing(float t);

// 160 ms, or 80 ms with reduced motion (`fw::pack::reduced_motion`: entries
// then only fade, and shorter); played once on the card curve.
fw::Animation card_entry(fw::App& app);

// The card's shadow in the palette's appearance: a soft drop shadow, then a
// hairline outline of spread 1.
std::vector<fw::BoxShadow> card_shadows(const ui::palette::Palette& palette);

inline constexpr float CARD_RADIUS = 12;

}  // namespace ui::chrome
