/*
 * Builds the dark and light palettes and the matching themes for the component pack from the same
 * colour tables. dark() and light() each build a palette once through build_from() and build(),
 * which read table texts, derive hover, active and text colours, and adjust some of them by
 * measured contrast. current() picks between the two by the pack theme's dark flag, so both change
 * together. install_program_themes() passes the grey and brand tables to the pack as theme
 * overrides.
 */
#include "app/ui/components/palette/palette.hpp"

#include <algorithm>
#include <cmath>

#include "base/hex.hpp"

namespace ui::palette {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// The brand tables serve twice: build_from() picks the primary colours out of them for the
// palette, and extend_overrides() passes every pair on to the pack's theme. A key renamed here
// must be renamed in both lookups.
constexpr Pair BRAND_DARK[] = {
    {"primary.active.background", "#c42d31"},
    {"primary.background", "#cf3236"},
    {"primary.foreground", "#ffffff"},
    {"primary.hover.background", "#d93a3e"},
    {"ring", "#de7073bf"},
    {"selection.background", "#cf32364d"},
};
constexpr Pair BRAND_LIGHT[] = {
    {"primary.active.background", "#ad080c"},
    {"primary.background", "#d70a0f"},
    {"primary.foreground", "#ffffff"},
    {"primary.hover.background", "#c2090d"},
    {"ring", "#d70a0fa6"},
    {"selection.background", "#d70a0f29"},
};
constexpr Pair GREY_LIGHT[] = {
    {"overlay", "#0000005c"},        {"title_bar.background", "#f4f4f5"},
    {"title_bar.border", "#d9d9dc"}, {"sidebar.background", "#f4f4f5"},
    {"sidebar.border", "#d9d9dc"},   {"sidebar.accent.background", "#e4e4e7"},
};
constexpr Pair GREY_DARK[] = {
    {"overlay", "#0000007a"},
    {"background", "#1e1e20"},
    {"border", "#3a3a3d"},
    {"input.border", "#3a3a3d"},
    {"popover.background", "#28282b"},
    {"muted.background", "#323235"},
    {"accent.background", "#323235"},
    {"secondary.background", "#323235"},
    {"title_bar.background", "#2a2a2d"},
    {"title_bar.border", "#0e0e0f"},
    {"sidebar.background", "#2a2a2d"},
    {"sidebar.border", "#0e0e0f"},
    {"sidebar.accent.background", "#3a3a3e"},
    {"danger.background", "#e5484d"},
    {"danger.foreground", "#ffffff"},
    {"danger.hover.background", "#ec5d61"},
    {"danger.active.background", "#d13b40"},
    {"button.danger.background", "#e5484d"},
    {"button.danger.foreground", "#ffffff"},
    {"button.danger.hover.background", "#ec5d61"},
    {"button.danger.active.background", "#d13b40"},
};

constexpr std::uint32_t NAMED_COLOURS[] = {0x3b82f6, 0x8b5cf6, 0xe94b9b, 0xf2711c,
                                           0xe0a800, 0x22a55a, 0x13a8a0, 0x6b7a90};

constexpr float READABLE = 4.5f;
constexpr float RING_READABLE = 3.0f;

// "#rrggbb" or "#rrggbbaa" as HSLA; none for anything else.
std::optional<Hsla> parse_text(std::string_view text) {
    // The length is tested first, so front() is never called on an empty text.
    if ((text.size() != 7 && text.size() != 9) || text.front() != '#') {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : text.substr(1)) {
        const auto digit = base::hex_digit(c);
        if (!digit) {
            return std::nullopt;
        }
        // Each digit moves the earlier ones up four bits: "#cf3236" becomes 0xcf3236. Eight digits
        // fill the 32 bits exactly, with alpha in the lowest byte.
        value = value << 4 | *digit;
    }
    return text.size() == 7 ? fw::rgb(value) : fw::rgba(value);
}

// A constant of the palette table, written in code.
Hsla constant(std::string_view text) {
    // The text must parse, since the result is dereferenced without a check; colours that may be
    // missing or malformed go through parse_hex_colour() instead.
    return *parse_text(text);
}

// Keeps the three channels within 0 to 1, so that luminance() stays in that range too; alpha
// passes through unchanged.
fw::Rgba clamped_rgb(Hsla colour) {
    const fw::Rgba c = colour.to_rgba();
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
            c.a};
}

// Undoes the sRGB curve, because the weights in luminance() apply to linear light.
float linear(float c) {
    return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float luminance(Hsla colour) {
    const fw::Rgba c = clamped_rgb(colour);
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

Hsla with_lightness(Hsla colour, float lightness) {
    colour.l = std::clamp(lightness, 0.0f, 1.0f);
    return colour;
}

// White wins as soon as it reads well enough, even where near-black would contrast more. On
// #d70a0f it reaches about 5.3, so white is used; below 4.5 the stronger of the two is taken, and
// a tie goes to white.
Hsla text_on(Hsla primary) {
    const Hsla white = fw::white();
    const Hsla near_black = fw::hsla(240.0f / 360.0f, 0.0556f, 0.0706f, 1);
    const float on_white = contrast_ratio(white, primary);
    if (on_white >= READABLE) {
        return white;
    }
    return contrast_ratio(near_black, primary) > on_white ? near_black : white;
}

// The lowest alpha from 0.55 on, in steps of 0.05, at which the ring shows
// at 3:1 on every surface it is drawn on.
Hsla focus_ring(Hsla primary_text, const Palette& palette) {
    Hsla ring = primary_text.opacity(0.55f);
    const Hsla surfaces[] = {palette.surface, palette.background, palette.surface_raised};
    while (true) {
        const bool shows = std::ranges::all_of(surfaces, [&](Hsla surface) {
            return contrast_ratio(composite(ring, surface), surface) >= RING_READABLE;
        });
        // A fully opaque ring ends the search even if it misses the ratio on some surface; without
        // this test the loop would not end.
        if (shows || ring.a >= 1) {
            return ring;
        }
        ring.a = std::min(1.0f, ring.a + 0.05f);
    }
}

}  // namespace

BrandColours brand_colours_dark() {
    return BRAND_DARK;
}
BrandColours brand_colours_light() {
    return BRAND_LIGHT;
}
ColourList grey_colours_dark() {
    return GREY_DARK;
}
ColourList grey_colours_light() {
    return GREY_LIGHT;
}

std::optional<Hsla> parse_hex_colour(BrandColours colours, std::string_view key) {
    // A missing key and a text that does not parse both give none, so the caller's fallback covers
    // either case.
    const auto found = std::ranges::find(colours, key, &Pair::first);
    return found == colours.end() ? std::nullopt : parse_text(found->second);
}

// The foreground laid over the background, with the background's alpha.
Hsla composite(Hsla foreground, Hsla background) {
    if (foreground.a >= 1) {
        return foreground;
    }
    if (foreground.a <= 0) {
        return background;
    }
    const fw::Rgba f = clamped_rgb(foreground);
    const fw::Rgba b = clamped_rgb(background);
    // Each channel is a weighted mean: white at alpha 0.5 over black gives 0.5 in all three.
    const float a = foreground.a;
    return Hsla::from_rgba(
        {f.r * a + b.r * (1 - a), f.g * a + b.g * (1 - a), f.b * a + b.b * (1 - a), background.a});
}

float contrast_ratio(Hsla foreground, Hsla background) {
    // A translucent foreground is judged by the colour it makes over the background. The larger
    // luminance goes on top, so the result runs from 1 for equal colours to 21 for white on black
    // (1.05 / 0.05).
    const float top = luminance(composite(foreground, background));
    const float bottom = luminance(background);
    return (std::max(top, bottom) + 0.05f) / (std::min(top, bottom) + 0.05f);
}

Hsla ensure_contrast(Hsla foreground, Hsla background) {
    // At a luminance of 0.18 white and black contrast about equally: 1.05 / 0.23 is 4.57 and 0.23
    // / 0.05 is 4.6. Darkening above it and lightening up to it therefore leads to an end that
    // reaches 4.5.
    const float step = luminance(background) > 0.18f ? -0.01f : 0.01f;
    // A hundred steps of 0.01 cross the whole lightness range, so the loop ends whatever the
    // colours are.
    for (int i = 0; i < 100 && contrast_ratio(foreground, background) < READABLE; ++i) {
        foreground = with_lightness(foreground, foreground.l + step);
    }
    return foreground;
}

Palette build(std::optional<Hsla> hover, std::optional<Hsla> active, Hsla primary, bool dark) {
    Palette palette{};
// Each row of the included list becomes an assignment of its dark or light text. This has to come
// before the computed colours below, which read the background and surface fields.
#define PALETTE_FIELD(field, dark_text, light_text) \
    palette.field = constant(dark ? dark_text : light_text);
#define COMPUTED "#000000"
#include "app/ui/components/palette/palette_fields.def"
#undef COMPUTED
#undef PALETTE_FIELD
    palette.dark = dark;
    palette.primary = primary;
    // Without a given hover colour, dark mode lightens the primary and light mode darkens it; the
    // active colour below is darker in both modes.
    palette.primary_hover =
        hover.value_or(with_lightness(primary, primary.l + (dark ? 0.04f : -0.06f)));
    palette.primary_active =
        active.value_or(with_lightness(primary, primary.l + (dark ? -0.03f : -0.12f)));
    palette.on_primary = text_on(primary);
    // The second pass starts from the result of the first. When both surfaces lie on the same side
    // of the 0.18 luminance limit, it can only move the lightness further the same way.
    palette.primary_text =
        ensure_contrast(ensure_contrast(primary, palette.background), palette.surface_raised);
    palette.primary_tint = primary.opacity(dark ? 0.24f : 0.12f);
    // Needs primary_text and the surface fields, so it comes after them.
    palette.focus_ring = focus_ring(palette.primary_text, palette);
    return palette;
}

Palette build_from(BrandColours brand, bool dark) {
    const Hsla fallback = constant(dark ? "#cf3236" : "#d70a0f");
    return build(parse_hex_colour(brand, "primary.hover.background"),
                 parse_hex_colour(brand, "primary.active.background"),
                 parse_hex_colour(brand, "primary.background").value_or(fallback), dark);
}

const Palette& dark() {
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // across frames, as the overflow row's popup does.
    static const Palette PALETTE = build_from(brand_colours_dark(), true);
    return PALETTE;
}

const Palette& light() {
    static const Palette PALETTE = build_from(brand_colours_light(), false);
    return PALETTE;
}

const Palette& current(fw::App& app) {
    return fw::pack::Theme::of(app).is_dark() ? dark() : light();
}

Hsla canvas_background(bool dark) {
    return dark ? fw::hsla(240.0f / 360.0f, 0.0435f, 0.0902f, 1)
                : fw::hsla(240.0f / 360.0f, 0.0566f, 0.8961f, 1);
}

Hsla named_colour(std::uint32_t index) {
    // Any index is valid, as it wraps round the table: with eight colours, 9 gives the same one as
    // 1.
    return fw::rgb(NAMED_COLOURS[index % std::size(NAMED_COLOURS)]);
}

}  // namespace ui::palette

namespace ui::theme {

std::vector<fw::pack::ThemeOverride> extend_overrides(ui::palette::ColourList pairs,
                                                      ui::palette::BrandColours brand) {
    std::vector<fw::pack::ThemeOverride> overrides;
    for (const auto& [key, colour] : pairs) {
        overrides.emplace_back(key, colour);
    }
    for (const auto& [key, colour] : brand) {
        overrides.emplace_back(key, colour);
    }
    const auto primary = std::ranges::find(brand, std::string_view("primary.background"),
                                           &std::pair<std::string_view, std::string_view>::first);
    // The text caret takes the brand's primary colour; a brand without that key adds no caret
    // override.
    if (primary != brand.end()) {
        overrides.emplace_back("caret", primary->second);
    }
    return overrides;
}

std::expected<std::pair<fw::pack::ThemeConfig, fw::pack::ThemeConfig>, std::string>
program_themes() {
    using fw::pack::ThemeConfig;
    using fw::pack::ThemeMode;
    namespace palette = ui::palette;
    auto light = ThemeConfig::default_for(ThemeMode::Light)
                     .extended(extend_overrides(palette::grey_colours_light(),
                                                palette::brand_colours_light()),
                               "Vantro Light");
    // The first theme that fails ends the build with its error, so the caller gets both themes or
    // neither.
    if (!light) {
        return std::unexpected(light.error());
    }
    auto dark =
        ThemeConfig::default_for(ThemeMode::Dark)
            .extended(extend_overrides(palette::grey_colours_dark(), palette::brand_colours_dark()),
                      "Vantro Dark");
    if (!dark) {
        return std::unexpected(dark.error());
    }
    return std::pair{std::move(*light), std::move(*dark)};
}

std::expected<void, std::string> install_program_themes(fw::App& app) {
    auto themes = program_themes();
    // Nothing has been set on the app at this point, so a failure leaves its themes as they were.
    if (!themes) {
        return std::unexpected(std::move(themes.error()));
    }
    fw::pack::Theme::set_themes(app, std::move(themes->first), std::move(themes->second));
    return {};
}

}  // namespace ui::theme
