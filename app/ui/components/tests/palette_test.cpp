/*
 * Checks the dark and light palettes, the contrast arithmetic and the theme overrides made from
 * the same brand colours. Two tables drive the larger tests: they name colours by pointer to
 * member, so one row is read from both palettes. hex_of turns a colour into text for comparison
 * and for failure messages, while contrast_ratio measures foregrounds against surfaces, with tints
 * laid over them first. The remaining tests feed small hand-made lists to the builders and the
 * parser, then look at the finished themes. The tests share constant tables only, so they can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/ui/components/palette/palette.hpp"

namespace ui::palette {
namespace {

// "#rrggbb", with "aa" when the colour is not opaque.
std::string hex_of(Hsla colour) {
    const fw::Rgba c = colour.to_rgba();
    // Rounds to the nearest step instead of cutting off, so 0.75 gives 191.25 and prints as bf.
    const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255)); };
    // Exactly enough for "#", eight digits and the closing zero.
    char text[10];
    // Opacity is judged after rounding, so an alpha of 0.999 (254.7 of 255) counts as opaque and
    // gives six digits.
    if (byte(c.a) == 255) {
        std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    } else {
        std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b),
                      byte(c.a));
    }
    return text;
}

// One colour and its expected text in each mode. The pointer to member lets the test read the same
// field from dark() and light().
struct Golden {
    const char* field;
    Hsla Palette::* member;
    const char* dark;
    const char* light;
};

// Every colour of both palettes as built from the brand lists, computed
// entries included.
const Golden GOLDEN[] = {
    {"primary", &Palette::primary, "#cf3236", "#d70a0f"},
    {"primary_hover", &Palette::primary_hover, "#d93a3e", "#c2090d"},
    {"primary_active", &Palette::primary_active, "#c42d31", "#ad080c"},
    {"on_primary", &Palette::on_primary, "#ffffff", "#ffffff"},
    {"primary_text", &Palette::primary_text, "#de7073", "#d70a0f"},
    {"primary_tint", &Palette::primary_tint, "#cf32363d", "#d70a0f1f"},
    {"focus_ring", &Palette::focus_ring, "#de7073bf", "#d70a0fa6"},
    {"accent", &Palette::accent, "#4b8dff", "#2f7bf6"},
    {"surface_sunken", &Palette::surface_sunken, "#141416", "#ececef"},
    {"surface", &Palette::surface, "#222225", "#f6f6f7"},
    {"background", &Palette::background, "#1b1b1e", "#fbfbfc"},
    {"surface_raised", &Palette::surface_raised, "#2a2a2e", "#ffffff"},
    {"surface_deep", &Palette::surface_deep, "#111113", "#e4e4e8"},
    {"fill", &Palette::fill, "#00000047", "#0000000d"},
    {"hover_overlay", &Palette::hover_overlay, "#ffffff12", "#18181b0f"},
    {"active_overlay", &Palette::active_overlay, "#ffffff1f", "#18181b1c"},
    {"border", &Palette::border, "#2e2e33", "#e4e4e7"},
    {"border_strong", &Palette::border_strong, "#74747c", "#8e8e96"},
    {"text", &Palette::text, "#f4f4f5", "#18181b"},
    {"text_muted", &Palette::text_muted, "#b4b4bc", "#52525b"},
    {"text_subtle", &Palette::text_subtle, "#92929b", "#67676f"},
    {"text_disabled", &Palette::text_disabled, "#5c5c63", "#a1a1aa"},
    {"success", &Palette::success, "#3ecf7a", "#137538"},
    {"warning", &Palette::warning, "#f0b429", "#925300"},
    {"danger", &Palette::danger, "#ff6b62", "#c4231b"},
    {"info", &Palette::info, "#6aa5ff", "#2457d6"},
    {"success_tint", &Palette::success_tint, "#3ecf7a24", "#16803c1a"},
    {"warning_tint", &Palette::warning_tint, "#f0b42924", "#e08c0024"},
    {"info_tint", &Palette::info_tint, "#6aa5ff24", "#2457d61a"},
    {"scrim", &Palette::scrim, "#0000007a", "#0000005c"},
    {"toast_background", &Palette::toast_background, "#2f2f33", "#1f1f22"},
    {"toast_text", &Palette::toast_text, "#f4f4f5", "#f4f4f5"},
    {"toast_hover", &Palette::toast_hover, "#ffffff1a", "#ffffff1a"},
    {"toast_active", &Palette::toast_active, "#ffffff2e", "#ffffff2e"},
    {"toast_action", &Palette::toast_action, "#ff6b62", "#ff6b62"},
    {"on_danger", &Palette::on_danger, "#ffffff", "#ffffff"},
    {"segment_selected", &Palette::segment_selected, "#ffffff21", "#ffffff"},
    {"thumb", &Palette::thumb, "#ffffff", "#ffffff"},
    {"thumb_shadow", &Palette::thumb_shadow, "#0000002e", "#0000002e"},
    {"shadow", &Palette::shadow, "#00000040", "#00000040"},
    {"surface_high", &Palette::surface_high, "#3a3a3f", "#ffffff"},
    {"surface_alt", &Palette::surface_alt, "#2c2c30", "#e6e6ea"},
    {"shadow_soft", &Palette::shadow_soft, "#00000040", "#0000000d"},
    {"marker", &Palette::marker, "#f2721c", "#f2721c"},
    {"on_marker", &Palette::on_marker, "#18181b", "#18181b"},
};
// Catches a row lost or added by accident. It counts rows and not the members of Palette, so a new
// colour needs its own row here and a new count.
static_assert(std::size(GOLDEN) == 45);

TEST(Palette, EveryColourMatchesTheGoldenTableInBothModes) {
    for (const Golden& g : GOLDEN) {
        EXPECT_EQ(hex_of(dark().*g.member), g.dark) << g.field << " (dark)";
        EXPECT_EQ(hex_of(light().*g.member), g.light) << g.field << " (light)";
    }
    EXPECT_TRUE(dark().dark);
    EXPECT_FALSE(light().dark);
    // Finer than the table can be: one step in a colour channel moves the lightness by 1/510,
    // about 0.002, four times the tolerance here.
    EXPECT_NEAR(dark().primary_text.l, 0.6539f, 0.0005f);
    // The table shows these alphas rounded to bf and a6, which are 191 and 166 of 255; here they
    // are checked before rounding.
    EXPECT_NEAR(dark().focus_ring.a, 0.75f, 1e-4f);
    EXPECT_NEAR(light().focus_ring.a, 0.65f, 1e-4f);
}

// The WCAG minimum contrast for body text at level AA.
constexpr float TEXT_FLOOR = 4.5f;
// The WCAG minimum for parts that are not text, such as the focus ring.
constexpr float NON_TEXT_FLOOR = 3.0f;

// A colour drawn on a ground: a surface, or a tint laid over one.
struct Drawn {
    const char* what;
    Hsla Palette::* colour;
    Hsla Palette::* tint;  // null when the colour sits on the surface itself
    // Whatever lies directly underneath, which need not be a surface colour: a button's label is
    // measured on primary and a marker's name on marker.
    Hsla Palette::* surface;
    float floor;
};

// Every pair the own views draw body text (and the focus ring) with.
const Drawn DRAWN[] = {
    {"text on the window", &Palette::text, nullptr, &Palette::background, TEXT_FLOOR},
    {"text on a panel", &Palette::text, nullptr, &Palette::surface, TEXT_FLOOR},
    {"text on a card", &Palette::text, nullptr, &Palette::surface_raised, TEXT_FLOOR},
    {"text on a bar", &Palette::text, nullptr, &Palette::surface_sunken, TEXT_FLOOR},
    {"muted text on the window", &Palette::text_muted, nullptr, &Palette::background, TEXT_FLOOR},
    {"muted text on a panel", &Palette::text_muted, nullptr, &Palette::surface, TEXT_FLOOR},
    {"muted text on a card", &Palette::text_muted, nullptr, &Palette::surface_raised, TEXT_FLOOR},
    {"loudness line on the transport", &Palette::text_muted, nullptr, &Palette::surface_sunken,
     TEXT_FLOOR},
    {"file details on a panel", &Palette::text_subtle, nullptr, &Palette::surface, TEXT_FLOOR},
    {"subtle text on the window", &Palette::text_subtle, nullptr, &Palette::background, TEXT_FLOOR},
    {"subtle text on a card", &Palette::text_subtle, nullptr, &Palette::surface_raised, TEXT_FLOOR},
    {"ruler and meter figures", &Palette::text_subtle, nullptr, &Palette::surface_sunken,
     TEXT_FLOOR},
    {"selected file row's name", &Palette::text, &Palette::primary_tint, &Palette::surface,
     TEXT_FLOOR},
    {"selected file row's second line", &Palette::text_muted, &Palette::primary_tint,
     &Palette::surface, TEXT_FLOOR},
    {"loudness warning on a panel", &Palette::warning, &Palette::warning_tint, &Palette::surface,
     TEXT_FLOOR},
    {"peaks warning on a card", &Palette::warning, &Palette::warning_tint, &Palette::surface_raised,
     TEXT_FLOOR},
    {"missing files chip on the status bar", &Palette::warning, &Palette::warning_tint,
     &Palette::surface_sunken, TEXT_FLOOR},
    {"loudness ready on a panel", &Palette::success, &Palette::success_tint, &Palette::surface,
     TEXT_FLOOR},
    {"loudness ready on a card", &Palette::success, &Palette::success_tint,
     &Palette::surface_raised, TEXT_FLOOR},
    {"recording time on the transport", &Palette::danger, nullptr, &Palette::surface_sunken,
     TEXT_FLOOR},
    {"primary text on the window", &Palette::primary_text, nullptr, &Palette::background,
     TEXT_FLOOR},
    {"primary text on a card", &Palette::primary_text, nullptr, &Palette::surface_raised,
     TEXT_FLOOR},
    {"primary button and playhead chip", &Palette::on_primary, nullptr, &Palette::primary,
     TEXT_FLOOR},
    {"marker name on its flag", &Palette::on_marker, nullptr, &Palette::marker, TEXT_FLOOR},
    {"toast", &Palette::toast_text, nullptr, &Palette::toast_background, TEXT_FLOOR},
    {"toast action", &Palette::toast_action, nullptr, &Palette::toast_background, TEXT_FLOOR},
    {"focus ring on the window", &Palette::focus_ring, nullptr, &Palette::background,
     NON_TEXT_FLOOR},
    {"focus ring on a panel", &Palette::focus_ring, nullptr, &Palette::surface, NON_TEXT_FLOOR},
    {"focus ring on a card", &Palette::focus_ring, nullptr, &Palette::surface_raised,
     NON_TEXT_FLOOR},
};

TEST(Palette, EveryDrawnPairReachesItsWcagFloorInBothModes) {
    // The palettes' own dark flag names the mode in the failure message.
    for (const Palette* p : {&dark(), &light()}) {
        for (const Drawn& d : DRAWN) {
            const Hsla surface = p->*d.surface;
            // A tint is translucent and cannot be measured by itself. The dark primary_tint has an
            // alpha of 3d, about 0.24, so most of what the eye sees behind the text is the
            // surface.
            const Hsla ground = d.tint == nullptr ? surface : composite(p->*d.tint, surface);
            // The focus ring is translucent as well; contrast_ratio takes a foreground's alpha
            // into account, as the Contrast test below shows with transparent black.
            EXPECT_GE(contrast_ratio(p->*d.colour, ground), d.floor)
                << d.what << " (" << (p->dark ? "dark" : "light") << "): " << hex_of(p->*d.colour)
                << " on " << hex_of(ground);
        }
    }
}

// Secondary text and the status colours read at 4.5:1 wherever they are
// drawn: every surface, and the selected row's tint over the panel (where
// the second line is drawn in the muted grey, not the subtle one).
TEST(Palette, SecondaryAndStatusTextAreReadableOnEverySurfaceAndTheSelectedRow) {
    for (const Palette* p : {&dark(), &light()}) {
        const char* mode = p->dark ? "dark" : "light";
        // Holds the colour by value and not as a pointer to member, because the selected row's
        // ground is no member of Palette and has to be worked out.
        struct Surface {
            const char* name;
            Hsla colour;
        };
        const Surface surfaces[] = {{"surface_sunken", p->surface_sunken},
                                    {"surface", p->surface},
                                    {"background", p->background},
                                    {"surface_raised", p->surface_raised},
                                    {"selected row", fw::hex("#00000000")}};
        // A copy, since the table is constant and its colour for the selected row is just a
        // placeholder that is replaced below before anything is measured.
        for (Surface s : surfaces) {
            // Wrapped in a string_view so that the characters are compared, not the addresses of
            // two literals.
            if (std::string_view(s.name) == "selected row") {
                // The tint laid over the panel it sits on, as painted.
                const fw::Rgba t = p->primary_tint.to_rgba();
                const fw::Rgba u = p->surface.to_rgba();
                // Each channel is tint × alpha + panel × (1 − alpha). In dark mode red comes to
                // 207 × 0.24 + 34 × 0.76, about 75.5 of 255. The sum is written out here, so this
                // test does not depend on composite() as the one above does. The result is opaque,
                // hence the alpha of 1.
                s.colour =
                    Hsla::from_rgba({t.r * t.a + u.r * (1 - t.a), t.g * t.a + u.g * (1 - t.a),
                                     t.b * t.a + u.b * (1 - t.a), 1});
            }
            // The warning colour is measured straight on each surface here, while the DRAWN table
            // measures it on its own tint.
            for (const auto& [text, colour] :
                 {std::pair{"text_muted", p->text_muted}, std::pair{"text_subtle", p->text_subtle},
                  std::pair{"warning", p->warning}}) {
                if (std::string_view(text) == "text_subtle" &&
                    std::string_view(s.name) == "selected row") {
                    continue;
                }
                EXPECT_GE(contrast_ratio(colour, s.colour), 4.5f)
                    << mode << " " << text << " on " << s.name;
            }
        }
    }
}

TEST(Palette, MissingBrandColoursFallBack) {
    using Pair = std::pair<std::string_view, std::string_view>;
    // A list with the primary colour and nothing else, so the hover and pressed shades have to be
    // derived from it.
    const Pair only_primary[] = {{"primary.background", "#cf3236"}};
    const Palette built = build_from(only_primary, true);
    // Hover is the primary colour made 0.04 lighter and pressed is 0.03 darker, measured on the
    // HSL lightness.
    EXPECT_NEAR(built.primary_hover.l, built.primary.l + 0.04f, 1e-6f);
    EXPECT_NEAR(built.primary_active.l, built.primary.l - 0.03f, 1e-6f);
    // The other way round: a hover colour without a primary. The primary then falls back to the
    // default of the mode asked for and is not guessed from the hover colour.
    const Pair none[] = {{"primary.hover.background", "#123456"}};
    EXPECT_EQ(hex_of(build_from(none, false).primary), "#d70a0f");
    EXPECT_EQ(hex_of(build_from(none, true).primary), "#cf3236");
}

TEST(Palette, ReadsOnlyHashSixOrEightHexDigits) {
    using Pair = std::pair<std::string_view, std::string_view>;
    // Entry c has four digits, d has no "#" and f ends in a letter that is no hex digit. Entry e
    // is the colour of a with an alpha added.
    const Pair list[] = {{"a", "#cf3236"}, {"b", "#CF3236"},   {"c", "#cf32"},
                         {"d", "cf3236"},  {"e", "#cf32364d"}, {"f", "#cf323g"}};
    // Upper and lower case digits mean the same. Two failed parses would compare equal too, which
    // is why the next check asks for a value.
    EXPECT_EQ(parse_hex_colour(list, "a"), parse_hex_colour(list, "b"));
    EXPECT_TRUE(parse_hex_colour(list, "a").has_value());
    EXPECT_FALSE(parse_hex_colour(list, "c").has_value());
    EXPECT_FALSE(parse_hex_colour(list, "d").has_value());
    // The last two digits are the alpha: 4d is 4 × 16 + 13 = 77.
    EXPECT_FLOAT_EQ(parse_hex_colour(list, "e")->a, 77.0f / 255);
    EXPECT_FALSE(parse_hex_colour(list, "f").has_value());
    // Keys, unlike digits, are matched by case, and a key that is not in the list gives no colour.
    EXPECT_FALSE(parse_hex_colour(list, "A").has_value());
}

TEST(Contrast, RatiosAndReadableForegrounds) {
    // The largest ratio there is: (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(contrast_ratio(fw::white(), fw::black()), 21.0f, 1e-3f);
    EXPECT_NEAR(contrast_ratio(fw::hex("#cf3236"), fw::hex("#cf3236")), 1.0f, 1e-6f);
    // Fully transparent black leaves white as it is, so the ratio is 1 and not 21: the foreground
    // is laid over the ground before the two are compared.
    EXPECT_NEAR(contrast_ratio(fw::transparent_black(), fw::white()), 1.0f, 1e-6f);
    // A mid grey of luminance just above 0.18 makes the foreground darker.
    const Hsla grey = fw::hsla(0, 0, 0.47f, 1);
    // The foreground starts a little lighter than the grey, 0.5 against 0.47, and is made darker
    // all the same. The direction comes from the ground's luminance, about 0.187 here, and not
    // from which of the two is lighter.
    const Hsla moved = ensure_contrast(fw::hsla(0, 0, 0.5f, 1), grey);
    EXPECT_LT(moved.l, 0.5f);
    // At nearly 18:1 on white this colour needs no help, and it must come back exactly as it went
    // in.
    const Hsla readable = fw::hex("#18181b");
    EXPECT_EQ(ensure_contrast(readable, fw::white()), readable);
}

TEST(NamedColours, RepeatEveryEight) {
    // Any index is valid as the list starts again after eight, so 8 gives the colour of 0.
    EXPECT_EQ(named_colour(8), named_colour(0));
    EXPECT_EQ(hex_of(named_colour(0)), "#3b82f6");
    // One step of green away from the palette's marker colour, #f2721c, so the two cannot stand in
    // for each other.
    EXPECT_EQ(hex_of(named_colour(3)), "#f2711c");
    // Index 13 is 13 mod 8 = 5, green.
    EXPECT_EQ(hex_of(named_colour(13)), "#22a55a");
    EXPECT_EQ(hex_of(canvas_background(true)), "#161618");
    EXPECT_EQ(hex_of(canvas_background(false)), "#e3e3e6");
}

TEST(Overrides, AppendBrandPairsAndTheCaret) {
    using Pair = std::pair<std::string_view, std::string_view>;
    // The caller's own pairs stay in front, the brand pairs follow, and the caret comes last in
    // the dark primary colour.
    const Pair greys[] = {{"overlay", "#0000005c"}};
    const auto extended = ui::theme::extend_overrides(greys, brand_colours_dark());
    // The size is asserted first because front() and back() must not be called on an empty list.
    ASSERT_EQ(extended.size(), 8u);
    EXPECT_EQ(extended.front().first, "overlay");
    EXPECT_EQ(extended.back(), (fw::pack::ThemeOverride{"caret", "#cf3236"}));
    // Without a primary colour in the brand list there is nothing to colour the caret with, so
    // none is added: one grey and one brand pair make two.
    const Pair no_primary[] = {{"ring", "#e0474b99"}};
    EXPECT_EQ(ui::theme::extend_overrides(greys, no_primary).size(), 2u);
}

TEST(Overrides, ThePacksFocusRingIsThePalettesAndShowsAtThreeToOneOnItsSurfaces) {
    const auto themes = ui::theme::program_themes();
    // Stops here with the error text, as there are no themes to look into when building them
    // failed.
    ASSERT_TRUE(themes.has_value()) << themes.error();
    // The themes come as a pair with light first and dark second, so each has to be matched with
    // the palette of its own mode.
    for (const auto& [theme, palette] :
         {std::pair{&themes->first, &light()}, std::pair{&themes->second, &dark()}}) {
        const Hsla ring = theme->color("ring");
        // Compared as text, so a difference smaller than one step of 255 does not count.
        EXPECT_EQ(hex_of(ring), hex_of(palette->focus_ring)) << theme->name();
        for (const char* surface :
             {"background", "popover.background", "sidebar.background", "title_bar.background"}) {
            const Hsla under = theme->color(surface);
            // The ring's alpha is below 1, so its contrast differs from surface to surface and
            // each has to be measured.
            EXPECT_GE(contrast_ratio(ring, under), 3.0f) << theme->name() << " on " << surface;
        }
    }
}

TEST(Overrides, ThePackAcceptsEveryKeyOfBothModes) {
    const auto themes = ui::theme::program_themes();
    ASSERT_TRUE(themes.has_value()) << themes.error();
    // The light primary in the first theme and a dark grey in the second also show that the two
    // modes have not changed places.
    EXPECT_EQ(themes->first.color("primary.background"), fw::hex("#d70a0f"));
    EXPECT_EQ(themes->second.color("sidebar.accent.background"), fw::hex("#3a3a3e"));
}

}  // namespace
}  // namespace ui::palette
