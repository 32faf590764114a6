// The theme registry: defaults, overrides, modes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/pack/tests/pack_window.hpp"
#include "framework/pack/theme.hpp"

namespace fw::pack {
namespace {

using testing::TestApp;

// The overrides the program's start-up merges in: the dark grey list and
// the brand colours, with the caret taken from the brand's primary.
const std::vector<ThemeOverride> PROGRAM_DARK = {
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
    {"primary.active.background", "#c42d31"},
    {"primary.background", "#cf3236"},
    {"primary.foreground", "#ffffff"},
    {"primary.hover.background", "#d93a3e"},
    {"ring", "#e0474b99"},
    {"selection.background", "#cf32364d"},
    {"caret", "#cf3236"},
};

// Three outcomes are sampled: the result carries the new name, two keys from the list have their
// new colours, and a key outside the list matches the pack's own dark theme.
TEST(Theme, TheProgramsOverridesApplyInOrder) {
    auto dark = ThemeConfig::default_for(ThemeMode::Dark).extended(PROGRAM_DARK, "Vantro Dark");
    // extended gives either a theme or an error text, so the test stops here on an error; the
    // checks below read through the value.
    ASSERT_TRUE(dark.has_value()) << dark.error();
    EXPECT_EQ(dark->name(), "Vantro Dark");
    EXPECT_EQ(dark->color("ring"), hex("#e0474b99"));
    EXPECT_EQ(dark->color("caret"), hex("#cf3236"));
    // Keys it does not name keep the pack's colours.
    EXPECT_EQ(dark->color("foreground"),
              ThemeConfig::default_for(ThemeMode::Dark).color("foreground"));
}

TEST(Theme, AnUnknownKeyOrABadColourIsAnErrorAndChangesNothing) {
    struct Case {
        ThemeOverride entry;
        std::string error;
    };
    // The bad colours are a word, five hex digits, and six characters that are not hex digits. The
    // 5000-letter key comes back in the message cut to its first 64 letters, so a huge key does
    // not make a huge error.
    const std::vector<Case> cases = {
        {{"primary.bg", "#ffffff"}, "unknown theme key \"primary.bg\""},
        {{"ring", "red"}, "theme key \"ring\" has no colour \"red\""},
        {{"ring", "#12345"}, "theme key \"ring\" has no colour \"#12345\""},
        {{"ring", "#gggggg"}, "theme key \"ring\" has no colour \"#gggggg\""},
        {{std::string(5000, 'k'), "#fff"}, "unknown theme key \"" + std::string(64, 'k') + "\""},
    };
    const ThemeConfig light = ThemeConfig::default_for(ThemeMode::Light);
    for (const Case& c : cases) {
        // The good entry comes first, so the bad one is met after an override that would be
        // accepted on its own. The check after the loop then shows that the black ring never
        // reached the theme it started from.
        std::vector<ThemeOverride> list = {{"ring", "#000000"}, c.entry};
        auto result = light.extended(list, "x");
        // Only the first 20 characters of the key are printed, which keeps the 5000-letter case
        // readable.
        ASSERT_FALSE(result.has_value()) << c.entry.first.substr(0, 20);
        EXPECT_EQ(result.error(), c.error);
    }
    EXPECT_EQ(light.color("ring"), ThemeConfig::default_for(ThemeMode::Light).color("ring"));
}

TEST(Theme, LightAndDarkDifferWhereTheyShouldAndEveryKeyResolves) {
    const ThemeConfig light = ThemeConfig::default_for(ThemeMode::Light);
    const ThemeConfig dark = ThemeConfig::default_for(ThemeMode::Dark);
    // A lookup of an unknown key ends the process, as the death test below shows, so calling color
    // without looking at the result is enough to prove that both themes have the key.
    for (std::string_view key : theme_keys()) {
        (void)light.color(key);
        (void)dark.color(key);
    }
    EXPECT_GT(light.color("background").l, 0.9f);
    EXPECT_LT(dark.color("background").l, 0.1f);
    EXPECT_GT(dark.color("foreground").l, light.color("foreground").l);
}

TEST(Theme, SetModeRedrawsEveryWindowInTheOtherTheme) {
    TestApp app;
    auto win = testing::open_pack_window(app, {100, 100}, [](Window&, App&) { return div(); });
    EXPECT_FALSE(Theme::of(app).is_dark());
    EXPECT_EQ(*win.find("pack-root").style().background, hex("#ffffff"));
    Theme::set_mode(app, ThemeMode::Dark);
    // The new draw comes before the lookup, so that the style read is one built after the mode
    // change.
    win.draw();
    EXPECT_TRUE(Theme::of(app).is_dark());
    EXPECT_EQ(*win.find("pack-root").style().background, hex("#09090b"));
    // Dark mode stays on while both themes are swapped, so the root's background must go from the
    // pack's #09090b to the #1e1e20 of PROGRAM_DARK.
    Theme::set_themes(
        app, ThemeConfig::default_for(ThemeMode::Light),
        *ThemeConfig::default_for(ThemeMode::Dark).extended(PROGRAM_DARK, "Vantro Dark"));
    win.draw();
    EXPECT_EQ(*win.find("pack-root").style().background, hex("#1e1e20"));
}

// The same wrong key is a returned error when it comes as an override, but ends the process when
// code asks for its colour.
TEST(ThemeDeathTest, AnUnknownKeyInCodeIsAProgrammingError) {
    EXPECT_DEATH((void)ThemeConfig::default_for(ThemeMode::Light).color("primary.bg"),
                 "the theme has no colour \"primary.bg\"");
}

}  // namespace
}  // namespace fw::pack
