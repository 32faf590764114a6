/*
 * Works out how the program's buttons look. The text style calls look, which takes colours from
 * the current palette by variant and measurements by size, then adds the focus ring and, for
 * Secondary, shadows. The icon style calls icon_look, which ignores variant and size and draws on
 * the pack's theme colours. Both styles hold functions rather than finished colours, so a look is
 * computed from the app it is asked for.
 */
#include "app/ui/components/button/button.hpp"

#include <vector>

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/pack/theme.hpp"

namespace ui::components::button {
namespace {

using fw::Hsla;
using fw::pack::ButtonSize;
using fw::pack::ButtonVariant;

struct Colours {
    Hsla background;
    Hsla text;
    Hsla hover;
    Hsla pressed;
};

// An overlay laid over an opaque base, keeping the base's alpha.
Hsla over(Hsla overlay, Hsla base) {
    // An opaque overlay hides the base completely and is returned with its own alpha; a fully
    // transparent one leaves the base as it was. Only the values between need mixing.
    if (overlay.a >= 1) {
        return overlay;
    }
    if (overlay.a <= 0) {
        return base;
    }
    const fw::Rgba o = overlay.to_rgba();
    const fw::Rgba b = base.to_rgba();
    const float a = overlay.a;
    // Each RGB channel is a weighted mean: a base of 0.2 under an overlay of 1.0 with alpha 0.25
    // gives 0.2 * 0.75 + 1.0 * 0.25 = 0.4.
    return Hsla::from_rgba(
        {b.r * (1 - a) + o.r * a, b.g * (1 - a) + o.g * a, b.b * (1 - a) + o.b * a, b.a});
}

Colours colours_of(ButtonVariant variant, const ui::palette::Palette& p) {
    switch (variant) {
        case ButtonVariant::Primary:
            return {p.primary, p.on_primary, p.primary_hover, p.primary_active};
        case ButtonVariant::Secondary:
            // Hover and press are flattened onto the raised surface here, which gives colours with
            // the surface's own alpha. Ghost has no surface of its own and hands its overlays on
            // unmixed.
            return {p.surface_raised, p.text, over(p.hover_overlay, p.surface_raised),
                    over(p.active_overlay, p.surface_raised)};
        case ButtonVariant::Ghost:
            return {fw::transparent_black(), p.text, p.hover_overlay, p.active_overlay};
        case ButtonVariant::Danger:
            // Danger has no separate hover colours: lowering the opacity to 0.9 and 0.8 lets a
            // little of what lies behind show through.
            return {p.danger, p.on_danger, p.danger.opacity(0.9f), p.danger.opacity(0.8f)};
    }
    // Reached only by a value outside the cases above. The call ends after one step, because
    // Secondary has a case.
    return colours_of(ButtonVariant::Secondary, p);
}

// The entries without offset or blur and with a spread of 1 draw a hairline around the button,
// which look gives no border. The light scheme adds a soft shadow 1 px below.
std::vector<fw::BoxShadow> secondary_shadows(bool dark) {
    if (dark) {
        return {{fw::white().opacity(0.06f), {0, 0}, 0, 1}};
    }
    return {{fw::black().opacity(0.06f), {0, 1}, 2, 0}, {fw::black().opacity(0.05f), {0, 0}, 0, 1}};
}

struct Metrics {
    float height;
    float padding;
    ui::text_style::Preset text;
};

// Each row reads height, horizontal padding, then text size, line height and weight: Small is 28
// px high with 10 px padding and 12 px text on a 16 px line. Medium and Large share their text and
// differ only in the box.
Metrics metrics_of(ButtonSize size) {
    switch (size) {
        case ButtonSize::Small:
            return {28, 10, {12, 16, 500}};
        case ButtonSize::Medium:
            return {32, 12, {13, 18, 500}};
        case ButtonSize::Large:
            return {40, 16, {13, 18, 500}};
    }
    return metrics_of(ButtonSize::Medium);
}

// The icon buttons' one look in any variant and size.
fw::pack::ButtonLook icon_look(fw::App& app, ButtonVariant, ButtonSize) {
    const Hsla foreground = fw::pack::theme_color(app, "foreground");
    const Hsla muted = fw::pack::theme_color(app, "muted.foreground");
    return {
        .background = std::nullopt,
        .foreground = muted,
        .hover = foreground.opacity(0.07f),
        .active = foreground.opacity(0.12f),
        .border = std::nullopt,
        .shadows = {},
        .focus_ring = elements::focus_ring(ui::palette::current(app)),
        .height = 28,
        .padding_x = 0,
        .text_size = 13,
        .line_height = std::nullopt,
        .weight = 500,
        .icon_size = 16,
        // Only the icon fades, so a selected one keeps its background.
        .disabled_opacity = 1,
        .selected_background = foreground.opacity(0.12f),
        .selected_foreground = foreground,
        .disabled_foreground = muted.opacity(0.45f),
    };
}

}  // namespace

// A selected button takes the pressed colour as its background and keeps its text colour, so a
// change to the pressed colour also alters the selected state.
fw::pack::ButtonLook look(fw::App& app, ButtonVariant variant, ButtonSize size) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const Colours colours = colours_of(variant, palette);
    const Metrics m = metrics_of(size);
    return {
        .background = colours.background,
        .foreground = colours.text,
        .hover = colours.hover,
        .active = colours.pressed,
        .border = std::nullopt,
        .shadows = variant == ButtonVariant::Secondary ? secondary_shadows(palette.dark)
                                                       : std::vector<fw::BoxShadow>{},
        .focus_ring = elements::focus_ring(palette),
        .height = m.height,
        .padding_x = m.padding,
        .text_size = m.text.size,
        .line_height = m.text.line_height,
        .weight = m.text.weight,
        .icon_size = 16,
        .disabled_opacity = 0.4f,
        .selected_background = colours.pressed,
        .selected_foreground = std::nullopt,
        .disabled_foreground = std::nullopt,
    };
}

const fw::pack::ButtonStyle STYLE{.look = look,
                                  .tooltip = tooltip::tooltip_style,
                                  .press = fw::pack::PressFocus::Leaves,
                                  .tab = fw::pack::TabReach::All,
                                  .disabled_tooltip = fw::pack::DisabledTooltip::Shown,
                                  .pressed_tooltip = fw::pack::PressedTooltip::Shown,
                                  .alt_graph = fw::pack::AltGraph::Ignored};

// A tooltip given by its title alone is the pack's plain card; one given
// whole is the program's.
const fw::pack::ButtonStyle ICON_STYLE{
    .look = icon_look,
    .tooltip = fw::pack::pack_tooltip_style,
    .press = fw::pack::PressFocus::Leaves,
    .tab = fw::pack::TabReach::Enabled,
    .disabled_tooltip = fw::pack::DisabledTooltip::Shown,
    .pressed_tooltip = fw::pack::PressedTooltip::HiddenUntilLeave,
    .alt_graph = fw::pack::AltGraph::Ignored};

}  // namespace ui::components::button
