// The key cap and the tooltip card drawn in the headless window, whose text
// system gives every character half the font size.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/i18n/language.hpp"
#include "app/ui/components/kbd/kbd.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/testing/element_window.hpp"

namespace ui::components::tooltip {
namespace {

using fw::testing::open_element_window;
using fw::testing::TestApp;

// Each test gets a fresh fixture and with it its own app. card_width() does the drawing and leaves
// the text of the other-name line in `last_text` as a second result.
class TooltipTest : public ::testing::Test {
protected:
    // The language is shared by the whole process, so it is put back to index 0, English, even
    // when a test fails half way; later tests expect English texts.
    void TearDown() override { i18n::language::store(0); }

    // Draws the tip in a window and gives the card's width.
    float card_width(Tip tip) {
        // The tip is moved in and built once; the closure keeps its own copy of the built view for
        // each time the window draws.
        auto view = Tip::build(std::move(tip), app);
        auto window = open_element_window(
            app, {640, 480}, [view](fw::Window&, fw::App&) { return fw::div().child(view); });
        window.draw();
        // Looks for the note inside the card, so callers pass an `also_called` that differs from
        // the label; otherwise there would be no note to find.
        last_text = window.find({"tip", "tip-note"}).text();
        return window.find("tip").bounds().size.width;
    }

    TestApp app;
    std::string last_text;
};

// The limit of 300 covers the whole card: the first case would come to 508 + 22 = 530 without it.
// The other name is the single letter "a" so that its line is shorter than the row being measured
// and does not set the width.
TEST_F(TooltipTest, WidthIsTheWidestRowPlusPaddingUpTo300) {
    // 13 px text: 6.5 px a character; 78 characters measure 507 + 1.
    EXPECT_FLOAT_EQ(card_width({.label = std::string(78, 'x'), .also_called = "a"}), 300);
    // 16 characters: 104 + 1, then 60 for the shortcut and 22 of padding.
    EXPECT_FLOAT_EQ(
        card_width({.label = std::string(16, 'x'), .shortcut = "ctrl-s", .also_called = "a"}),
        105 + 60 + 22);
    // A description wider than the label sets the width: 12 px, 6 px a character.
    EXPECT_FLOAT_EQ(
        card_width({.label = "x", .description = std::string(30, 'd'), .also_called = "a"}),
        181 + 22);
}

// Only `last_text` matters here; the returned widths are dropped. Going from German back to
// English within one test shows that the prefix is not kept from the first tip built.
TEST_F(TooltipTest, OtherNameReadsInTheCurrentLanguage) {
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::German));
    card_width({.label = "Reverb", .also_called = "Hall"});
    EXPECT_EQ(last_text, "Auch genannt: Hall");
    i18n::language::store(0);
    card_width({.label = "Reverb", .also_called = "Hall"});
    EXPECT_EQ(last_text, "Also called: Hall");
}

// Names are separated at commas, trimmed and compared with the title regardless of case. Those
// that match are dropped and the rest joined again: "Delay, Echo" under the title "Echo" leaves
// "Delay". With no name left there is no line at all, not a bare prefix. The expected texts need
// English as the current language.
TEST(AlsoCalledLine, LeavesOutTheNamesThatReadAsTheTitle) {
    struct Case {
        std::string_view names, title;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        {"Hall", "Reverb", "Also called: Hall"},
        {"Amplify, Gain", "Louder or quieter", "Also called: Amplify, Gain"},
        {"Chorus", "Chorus", std::nullopt},
        {" chorus ", "Chorus", std::nullopt},
        {"Fade In", "Fade in", std::nullopt},
        {"Delay, Echo", "Echo", "Also called: Delay"},
        {"Distortion, Overdrive", "Distortion", "Also called: Overdrive"},
        {"Délai, écho", "Écho", "Also called: Délai"},  // case beyond ASCII
        {"", "Echo", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(also_called_line(c.names, c.title), c.line) << c.names << " / " << c.title;
    }
}

// The label and the other name differ only in case, which counts as the same name, so the card
// must have neither the line nor the width it would need.
TEST_F(TooltipTest, ATipWhoseOtherNameIsItsLabelHasNoOtherNameLine) {
    auto view = Tip::build({.label = "Chorus", .also_called = "chorus"}, app);
    auto window = open_element_window(
        app, {640, 480}, [view](fw::Window&, fw::App&) { return fw::div().child(view); });
    window.draw();
    // try_find() is used since the element is expected to be absent.
    EXPECT_FALSE(window.try_find({"tip", "tip-note"}).has_value());
    // 6 characters at 6.5 px: 39 + 1, and the padding; nothing wider.
    EXPECT_FLOAT_EQ(window.find("tip").bounds().size.width, 40 + 22);
}

// A fresh app for each mode keeps the appearance of one round out of the next.
TEST(KeyCap, TintColoursTextAndBackgroundInBothModes) {
    for (const auto mode : {settings::Appearance::Light, settings::Appearance::Dark}) {
        TestApp app;
        ui::appearance::set_appearance(mode, app);
        // The tint is itself about half transparent (80 of ff in hex). The text is expected to
        // carry it unchanged, the background to carry it after opacity(0.2f).
        const fw::Hsla tint = fw::hex("#3b82f680");
        auto window = open_element_window(app, {200, 100}, [tint](fw::Window&, fw::App&) {
            return fw::div()
                .child(fw::div().id("tinted").child(kbd::Kbd{"Ctrl+S", tint}))
                .child(fw::div().id("plain").child(kbd::Kbd{"Ctrl+S", {}}));
        });
        window.draw();
        // The id sits on a wrapper, so the cap is the wrapper's first child.
        const auto tinted = window.find("tinted").children().at(0);
        EXPECT_EQ(tinted.style().background, tint.opacity(0.2f));
        EXPECT_EQ(tinted.text_style().color, tint);
        EXPECT_FLOAT_EQ(tinted.bounds().size.height, 18);
        // An empty tint falls back to the palette's neutral fill and muted text.
        const auto plain = window.find("plain").children().at(0);
        const ui::palette::Palette& palette = ui::palette::current(app);
        EXPECT_EQ(plain.style().background, palette.fill);
        EXPECT_EQ(plain.text_style().color, palette.text_muted);
    }
}

}  // namespace
}  // namespace ui::components::tooltip
