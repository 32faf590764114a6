#pragma once
// The own views' colours: a light and a dark palette built once from fixed
// constants and the brand's primaries, the brand and grey lists merged into
// the component pack's themes, the named track colours and the canvas
// background.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/pack/theme.hpp"
#include "framework/view/color.hpp"

namespace ui::palette {

using fw::Hsla;

struct Palette {
#define PALETTE_FIELD(field, dark, light) Hsla field;
#include "app/ui/components/palette/palette_fields.def"
#undef PALETTE_FIELD
    bool dark = false;
};

// (theme key, "#rrggbb" or "#rrggbbaa") pairs.
using ColourList = std::span<const std::pair<std::string_view, std::string_view>>;
using BrandColours = ColourList;

BrandColours brand_colours_dark();
BrandColours brand_colours_light();
// The adjustments of the component pack's own themes.
ColourList grey_colours_dark();
ColourList grey_colours_light();

// The colour of `key` in the list; none when the key is missing or its text
// is not "#" followed by six or eight hexadecimal digits.
std::optional<Hsla> parse_hex_colour(BrandColours colours, std::string_view key);

// The foreground laid over the background, with the background's alpha.
Hsla composite(Hsla foreground, Hsla background);
// WCAG contrast ratio (1 to 21) of the foreground laid over the background.
float contrast_ratio(Hsla foreground, Hsla background);
// The foreground with its lightness stepped by 0.01 (away from the
// background's luminance) until the ratio reaches 4.5, at most 100 steps.
Hsla ensure_contrast(Hsla foreground, Hsla background);

Palette build(std::optional<Hsla> hover, std::optional<Hsla> active, Hsla primary, bool dark);
// The palette built from a brand list: its "primary.background" (or the
// mode's fallback primary) and its optional hover and active colours.
Palette build_from(BrandColours brand, bool dark);
// Built on first use from the mode's brand list, then kept.
const Palette& dark();
const Palette& light();
// The palette of the component pack's current theme mode.
const Palette& current(fw::App& app);

// The waveform and timeline canvases' background.
Hsla canvas_background(bool dark);
// The track colours: entry (index mod 8) of blue, violet, pink, orange,
// amber, green, teal, slate.
Hsla named_colour(std::uint32_t index);

}  // namespace ui::palette

namespace ui::theme {

// The given pairs, then the brand pairs, then ("caret", the brand's
// "primary.background") when the brand list has it.
std::vector<fw::pack::ThemeOverride> extend_overrides(ui::palette::ColourList pairs,
                                                      ui::palette::BrandColours brand);

// The pack's default light and dark themes with the program's grey and
// brand lists merged in; installed by start-up.
std::expected<std::pair<fw::pack::ThemeConfig, fw::pack::ThemeConfig>, std::string>
program_themes();
// Sets those themes on `app`, as start-up does; the reason when they do
// not build.
std::expected<void, std::string> install_program_themes(fw::App& app);

}  // namespace ui::theme
