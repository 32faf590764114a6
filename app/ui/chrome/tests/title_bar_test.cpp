// The title bar, its caption buttons and the document title, headless:
// what drags the window and what does not, what each caption button does
// to the window, the glyph and hover colours, the trailing row's overflow
// over widths, and the fitted document name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/chrome/title_bar/caption_buttons.hpp"
#include "app/ui/chrome/title_bar/doc_title.hpp"
#include "app/ui/chrome/title_bar/title_bar.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/view_harness.hpp"
#include "framework/pack/theme.hpp"

namespace ui::chrome {
namespace {

using ui::testing::Theme;
using ui::testing::ViewHarness;
using ui::testing::ViewWindow;

// A plain box of a given width among the bar's items.
fw::AnyElement box(std::string id, float width) {
    // The fixed width and height let the tests below work out the layout by adding up whole
    // pixels.
    return fw::into_any_element(fw::div().id(fw::ElementId(std::move(id))).w(width).h(24));
}

components::overflow::OverflowItem trailing_item(std::string id, float width) {
    // The element and its menu entry are built from one id, and the suffix keeps their two ids
    // apart. box takes its string by value, so id is still whole when the entry is made from it.
    return {box(id, width),
            components::menu::MenuItem::entry(id + "-entry", id, [](fw::Window&, fw::App&) {})};
}

// Opens its windows from one harness, so they share that harness's app, clock and theme. A test
// hands open a function that builds a bar, then reads the outcome back by element id from the
// window's tree, scene and surface.
class TitleBarTest : public ::testing::Test {
protected:
    // A window whose content is the title bar `make` builds, over a page.
    template <class F>
    ViewWindow open(fw::Size size, F make) {
        // The function is captured by value because this callback may run after open has returned.
        // The lambda is mutable so that a builder which changes its own captures can be used too.
        return harness.open(size, [make](fw::Window&, fw::App&) mutable {
            return fw::div().id("page").size_full().flex_col().child(make());
        });
    }
    ViewWindow open_empty(fw::Size size = {800, 200}) {
        return open(size, [] { return TitleBar{}; });
    }
    // Reads the app's theme at the time of the call, so a colour kept from before a theme change
    // is stale.
    fw::Hsla theme(const char* key) { return fw::pack::theme_color(harness.app(), key); }

    ViewHarness harness;
};

TEST_F(TitleBarTest, AnEmptyBarShowsTheLogoAndTheButtonsAndTheRestMovesTheWindow) {
    auto window = open_empty();
    const fw::Bounds bar = window.find("title-bar").bounds();
    EXPECT_EQ(bar.size, (fw::Size{800, 40}));
    const fw::Bounds buttons = window.find("caption-buttons").bounds();
    EXPECT_EQ(buttons.right(), 800);
    EXPECT_EQ(buttons.width(), CAPTION_BUTTONS_WIDTH);
    EXPECT_EQ(buttons.height(), 40);
    const fw::Bounds leading = window.find("title-bar-leading").bounds();
    EXPECT_EQ(leading.left(), 8);  // the drag region's padding
    ASSERT_EQ(window.scene().images_in({"title-bar-leading"}).size(), 1u);
    const fw::Bounds logo = window.scene().images_in({"title-bar-leading"}).front().bounds;
    // The 16 px logo is centred in the 40 px bar, (40 - 16) / 2 = 12, and starts 6 px inside the
    // leading group, 8 + 6 = 14.
    EXPECT_EQ(logo, (fw::Bounds{{14, 12}, {16, 16}}));

    // The logo belongs to the leading group, which blocks moves.
    window.mouse_down(logo.at(0.5, 0.5));
    window.mouse_up(logo.at(0.5, 0.5));
    EXPECT_EQ(window.surface().system_moves, 0u);
    // Empty strip: a press moves, a double press maximizes, another restores.
    const fw::Point empty = bar.at(0.5, 0.5);
    window.mouse_down(empty);
    window.mouse_up(empty);
    EXPECT_EQ(window.surface().system_moves, 1u);
    // The clock has not moved since the last press, so this one counts as the second of a double
    // press and maximizes.
    window.mouse_down(empty);
    window.mouse_up(empty);
    EXPECT_TRUE(window.surface().maximized);
    // Without this second the next press could be counted together with the two before it instead
    // of starting a new pair.
    harness.app().advance_clock(std::chrono::seconds(1));
    window.double_click(empty);
    EXPECT_FALSE(window.surface().maximized);
    // Below the bar nothing moves the window.
    window.click({400, 100});
    // The count was 1 after the first press on the strip. The three later presses there added just
    // one, so a press that completes a pair toggles the window instead of starting another move,
    // and this click at y = 100 added none.
    EXPECT_EQ(window.surface().system_moves, 2u);
}

TEST_F(TitleBarTest, EachCaptionButtonDoesItsJobAndNoneMovesTheWindow) {
    auto window = open_empty();
    window.click(window.find("maximize").point(0.5, 0.5));
    EXPECT_TRUE(window.surface().maximized);
    // The same button restores the window, so the state has to be checked between the two clicks.
    window.click(window.find("maximize").point(0.5, 0.5));
    EXPECT_FALSE(window.surface().maximized);
    window.click(window.find("minimize").point(0.5, 0.5));
    EXPECT_TRUE(window.surface().minimized);
    // Three button presses have gone by without a move, although the buttons lie inside the strip
    // that drags the window.
    EXPECT_EQ(window.surface().system_moves, 0u);
    EXPECT_TRUE(window.is_open());
    // Close comes last because the window is gone afterwards. The check just before it shows that
    // the earlier clicks had left the window open.
    window.click(window.find("close").point(0.5, 0.5));
    EXPECT_FALSE(window.is_open());
}

TEST_F(TitleBarTest, TheGlyphsDimInAnInactiveWindowAndTheHoversFollowTheAppearance) {
    auto window = open_empty();
    // Reads the alpha of the single icon painted under a button. A failed size check does not stop
    // the lambda, so the empty case returns -1, which no real alpha equals, instead of calling
    // front on an empty list.
    auto glyph_alpha = [&](const char* id) {
        auto icons = window.scene().icons_in({"caption-buttons", id});
        EXPECT_EQ(icons.size(), 1u);
        return icons.empty() ? -1.0f : icons.front().color.a;
    };
    const float full = theme("foreground").a;
    for (const char* id : {"minimize", "maximize", "close"}) {
        EXPECT_FLOAT_EQ(glyph_alpha(id), full) << id;
    }
    // Opening a second window makes the first one inactive. It is kept in a variable so that it
    // stays open while the first one's glyphs are read.
    auto other = open_empty({300, 200});
    harness.app().window_changed(window.id());
    for (const char* id : {"minimize", "maximize", "close"}) {
        // The dimming multiplies the theme's own alpha: a foreground of alpha 1 gives 0.45. The
        // tolerance covers rounding in the colour arithmetic.
        EXPECT_NEAR(glyph_alpha(id), full * 0.45f, 1e-4) << id;
    }

    struct Case {
        Theme theme;
        const char* id;
        fw::Hsla background;
    };
    // Minimize and maximize tint with 6 % black in the light theme and 7 % white in the dark one.
    // Close has the same red in both, so it is listed once for each theme.
    for (const Case& c : {Case{Theme::Light, "minimize", fw::hsla(0, 0, 0, 0.06f)},
                          Case{Theme::Dark, "maximize", fw::hsla(0, 0, 1, 0.07f)},
                          Case{Theme::Light, "close", fw::hex("#C42B1C")},
                          Case{Theme::Dark, "close", fw::hex("#C42B1C")}}) {
        SCOPED_TRACE(c.id);
        harness.set_theme(c.theme);
        window.hover(window.find(c.id).point(0.5, 0.5));
        auto quads = window.scene().quads_in({"caption-buttons", c.id});
        // An assertion here, not an expectation, because the next line reads the first quad.
        ASSERT_FALSE(quads.empty());
        EXPECT_EQ(quads.front().background, c.background);
        if (std::string(c.id) == "close") {
            EXPECT_EQ(window.scene().icons_in({"close"}).front().color, fw::white());
        }
        // Moves the pointer to the page below the bar, so the next case does not begin with a
        // button already hovered.
        window.hover({400, 150});
    }
}

TEST_F(TitleBarTest, ATransparentBarKeepsItsBottomBorder) {
    for (bool transparent : {false, true}) {
        auto window =
            open({600, 100}, [transparent] { return TitleBar{.transparent = transparent}; });
        // What the strip itself paints over its whole area.
        float painted = 0;
        for (const fw::Quad& quad : window.scene().quads_in({"title-bar"})) {
            // Items inside the bar and the border paint quads too, but with other bounds, so
            // comparing the full rectangle leaves just the strip's own fill.
            if (quad.bounds == window.find("title-bar").bounds()) {
                EXPECT_EQ(quad.background, theme("title_bar.background"));
                painted += quad.background ? quad.background->a : 0;
            }
        }
        // A sum of 1 means one opaque fill and not two. In the transparent case a full-size quad
        // of another colour would already have failed the colour check, so the strip has to paint
        // none.
        EXPECT_EQ(painted, transparent ? 0 : 1);
        const auto border = window.find("title-bar-border");
        // The border is the last pixel row of the 40 px bar, y = 39, whether or not the strip is
        // filled.
        EXPECT_EQ(border.bounds(), (fw::Bounds{{0, 39}, {600, 1}}));
        EXPECT_EQ(window.scene().quads_in({"title-bar-border"}).front().background,
                  theme("title_bar.border"));
    }
}

TEST_F(TitleBarTest, TrailingItemsGoIntoTheMoreMenuAsTheWindowNarrows) {
    // Three 100 px items with 4 px gaps; the row may use the window's
    // width less 144 px, and the leading and trailing areas share what the
    // centre (80 px and its 24 px of padding) leaves.
    auto make = [] {
        TitleBar bar;
        bar.center = box("switch", 80);
        // Keeps the centre at its 80 px while the window narrows, so the trailing row is what has
        // to give way.
        bar.center_fixed = true;
        for (const char* id : {"one", "two", "three"}) {
            bar.trailing.push_back(trailing_item(id, 100));
        }
        return bar;
    };
    struct Case {
        float width;
        std::vector<bool> shown;
    };
    // One window serves the whole list of cases, so each width is reached from the one before and
    // the last case shows that hidden items come back.
    auto window = open({1200, 100}, make);
    // All three items need 3 x 100 + 2 x 4 = 308 px and two need 204. An even split gives each
    // side (900 - 144 - 104) / 2 = 326 at 900, enough for three; 256 at 760, enough for two; and
    // 196 at 640, enough for one. Items leave from the front of the row, so "three" stays longest.
    for (const Case& c : {Case{1200, {true, true, true}}, Case{900, {true, true, true}},
                          Case{760, {false, true, true}}, Case{640, {false, false, true}},
                          Case{1200, {true, true, true}}}) {
        SCOPED_TRACE(c.width);
        window.resize({c.width, 100});
        window.draw();
        std::vector<bool> shown;
        for (const char* id : {"one", "two", "three"}) {
            shown.push_back(window.find(id).visible());
        }
        EXPECT_EQ(shown, c.shown);
        // The button that opens the menu is there exactly when some item is hidden.
        const bool more = c.shown != std::vector<bool>{true, true, true};
        EXPECT_EQ(window.try_find({"title-bar-trailing-more-button"}).has_value(), more);
        EXPECT_EQ(window.find("switch").bounds().width(), 80);
    }
}

TEST_F(TitleBarTest, AShrinkableCentreGivesWayInANarrowWindow) {
    auto window = open({260, 100}, [] {
        TitleBar bar;
        // A zero minimum width and a shrink factor of 1 let the layout take the title below its
        // 200 px.
        bar.center =
            fw::into_any_element(fw::div().id("title").min_w(0).flex_shrink(1).w(200).h(20));
        return bar;
    });
    EXPECT_LT(window.find("title").bounds().width(), 200);
    // The buttons still end at the window's edge, so the space was taken from the title and not by
    // pushing them out of view.
    EXPECT_EQ(window.find("caption-buttons").bounds().right(), 260);
}

// ---- the document title

class DocTitleTest : public TitleBarTest {
protected:
    // An absent state also gets no state id, while an empty string is a present value and keeps
    // the id. The tests of the state element rest on that difference.
    ViewWindow open_title(std::string name, std::optional<std::string> state, float width = 900) {
        return open({width, 100}, [name, state] {
            TitleBar bar;
            bar.leading.push_back(fw::into_any_element(DocTitle{
                .name = name,
                .state = state,
                .state_id = state ? std::optional<std::string>("save-state") : std::nullopt,
                .badge = fw::hex("#2f7bf6"),
                .icon = "icons/audio-lines.svg"}));
            return bar;
        });
    }

    // The badge: the quad painted in its colour.
    fw::Bounds badge(ViewWindow& window) {
        // Returns the first match, so nothing painted earlier in the leading group may share the
        // badge's colour. Without a match the test is marked failed and gets empty bounds, which
        // keeps the caller from reading a missing quad.
        for (const fw::Quad& quad : window.scene().quads_in({"title-bar-leading"})) {
            if (quad.background == fw::hex("#2f7bf6")) {
                return quad.bounds;
            }
        }
        ADD_FAILURE() << "no badge";
        return {};
    }
};

TEST_F(DocTitleTest, ALongNameIsCutAndTheBadgeAndTheStateKeepTheirSize) {
    const std::string long_name(60, 'n');  // 390 px of 13 px text
    struct Case {
        float window_width;
        float name_width;  // at most
    };
    // The text would need 390 px, more than either limit, so it is cut in both windows. The narrow
    // window lowers the limit from 260 to 150 px.
    for (const Case& c : {Case{900, 260}, Case{400, 150}}) {
        SCOPED_TRACE(c.window_width);
        auto window = open_title(long_name, "Edited", c.window_width);
        const auto name = window.find("doc-title");
        EXPECT_LE(name.bounds().width(), c.name_width);
        ASSERT_FALSE(name.lines().empty());
        EXPECT_TRUE(name.lines().front().ends_with("…")) << name.lines().front();
        EXPECT_EQ(badge(window).size, (fw::Size{18, 18}));
        EXPECT_EQ(window.find("save-state").bounds().width(), 36);  // 6 characters of 12 px
        EXPECT_EQ(window.find("save-state").text(), "Edited");
    }
    auto window = open_title("Interview.wav", std::nullopt);
    EXPECT_EQ(window.find("doc-title").lines(), std::vector<std::string>{"Interview.wav"});
    // A name that fits takes its natural width and no more: 13 characters at 6.5 px, half the 13
    // px font size, make 84.5 px.
    EXPECT_EQ(window.find("doc-title").bounds().width(), 13 * 6.5f);
}

TEST_F(DocTitleTest, AnEmptyStateStillHasItsElementAndNoStateHasNone) {
    auto empty = open_title("Take 1", "");
    EXPECT_TRUE(empty.try_find({"save-state"}).has_value());
    auto none = open_title("Take 1", std::nullopt);
    EXPECT_FALSE(none.try_find({"save-state"}).has_value());
}

TEST_F(DocTitleTest, TheNameAndTheStateTakeThePalettesTextColours) {
    for (Theme theme : {Theme::Light, Theme::Dark}) {
        SCOPED_TRACE(ui::testing::theme_name(theme));
        harness.set_theme(theme);
        // Fetched after the theme is set, and again in each pass, so that the reference is to the
        // palette in force.
        const ui::palette::Palette& palette = ui::palette::current(harness.app());
        auto window = open_title("Take 1", "Saved");
        EXPECT_EQ(window.scene().text_in({"doc-title"}).front().color, palette.text);
        EXPECT_EQ(window.scene().text_in({"save-state"}).front().color, palette.text_muted);
        // The checks above compare the bar with the palette and would pass whatever its values
        // were; these two pin the values.
        EXPECT_EQ(palette.text, fw::hex(theme == Theme::Dark ? "#f4f4f5" : "#18181b"));
        EXPECT_EQ(palette.text_muted, fw::hex(theme == Theme::Dark ? "#b4b4bc" : "#52525b"));
        auto icons = window.scene().icons_in({"title-bar-leading"});
        ASSERT_FALSE(icons.empty());
        // The logo counts as an image and not as an icon, so it does not appear in this list. The
        // last icon is the title's, 12 px wide inside its 18 px badge.
        EXPECT_EQ(icons.back().color, fw::white());
        EXPECT_EQ(icons.back().bounds.size, (fw::Size{12, 12}));
    }
}

}  // namespace
}  // namespace ui::chrome
