// Every component drawn by the Qt back end, offscreen, in its states (rest,
// hover, pressed, focused, disabled, selected: those it has), light and
// dark at scale 1 and 2, kept under build/.../renders/ui_components/ for
// people to look at; a few pixels of each render are checked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ui/components/button/button.hpp"
#include "app/ui/components/checklist/checklist.hpp"
#include "app/ui/components/empty/empty_state.hpp"
#include "app/ui/components/fit/fit_label.hpp"
#include "app/ui/components/menu/menu.hpp"
#include "app/ui/components/overflow/overflow_row.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/segmented/segmented_control.hpp"
#include "app/ui/components/slider/slider.hpp"
#include "app/ui/components/tabs/tab_strip.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"
#include "framework/pack/controls.hpp"
#include "framework/pack/theme.hpp"

namespace ui::components {
namespace {

using ui::testing::ViewHarness;
using ui::testing::ViewWindow;
using ui::testing::renders::Renders;
using ui::testing::renders::Shot;

// A test opens one page and calls shoot_all() once per state. The window lives on between those
// calls, so the pointer, a held button, the focus and an open menu carry over until an `arrange`
// step clears them; the order of the shots matters.
class Gallery : public ::testing::Test {
protected:
    // Runs before a test opens its window, so the page is laid out and painted with the Qt
    // services from its first draw.
    void SetUp() override { Renders::use_qt_services(harness); }

    // Looked up afresh on each call, because shoot_all() changes the theme between variants. A
    // reference kept from one variant may be the wrong palette in the next.
    const ui::palette::Palette& palette() { return ui::palette::current(harness.app()); }

    // A page in the window's background colour holding `content`.
    template <class F>
    ViewWindow open(fw::Size size, F content) {
        // The content is moved into the closure and called again on each draw. Tests use this:
        // their content reads locals such as `selected` or `disabled` by reference and shows their
        // new value at the next draw. Those locals are declared before the window so that they
        // outlive it.
        return harness.open(size,
                            [content = std::move(content)](fw::Window& w, fw::App& a) mutable {
                                return fw::div()
                                    .id("page")
                                    .size_full()
                                    .bg(ui::palette::current(a).background)
                                    .p(16)
                                    .flex_col()
                                    .gap(12)
                                    .child(content(w, a));
                            });
    }

    // Shoots `window` in every variant after `arrange` put it in the state;
    // `check` looks at each shot.
    void shoot_all(ViewWindow& window, std::string_view view, std::string_view state,
                   const std::function<void(ViewWindow&)>& arrange,
                   const std::function<void(const Shot&, ViewWindow&)>& check) {
        // `arrange` runs once per variant, on a window that still has what the previous variant
        // left, so it has to give the same state when repeated.
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(view) + "-" + std::string(state) + "-" + variant.name());
            // Theme and scale come before `arrange`, which finds elements and aims the pointer at
            // them in the window as this variant shows it.
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            arrange(window);
            // The picture is taken before `check` runs, so a check may act on the window, as the
            // overflow row's does when it closes its menu.
            const Shot shot = renders.shoot(harness, window, view, state, variant);
            check(shot, window);
        }
        // Runs after the loop, with the window as the last variant's `check` left it; `arrange` is
        // not passed on.
        ui::testing::renders::in_every_language(harness, window, renders, view, state);
    }

    // The pointer off every component, no button held, no focus.
    static void settle(ViewWindow& win) {
        // The button is released at the corner first, so that a press held from an earlier shot
        // does not end as a click on the component. The point 1, 1 lies in the page's 16 px
        // padding, where no component is.
        win.mouse_up({1, 1});
        win.hover({1, 1});
        // With no focus the next tab goes to the first stop, which is what the tab counts in the
        // tests start from.
        win.update([](auto&, fw::Window& w, auto&) { fw::blur(w); });
    }
    // A colour of the pack's theme by its key, for parts that take their colour from there and not
    // from the palette. Read on each call, as the theme changes between variants.
    fw::Hsla theme(std::string_view key) { return fw::pack::theme_color(harness.app(), key); }

    ViewHarness harness;
    Renders renders{"ui_components"};
};

// An overlay laid over an opaque colour, as painted.
fw::Hsla over(fw::Hsla overlay, fw::Hsla base) {
    // Mixes each channel as base * (1 - a) + overlay * a: an overlay channel of 1 at alpha 0.25
    // over 0.2 gives 0.15 + 0.25 = 0.4. The base's own alpha is not used and the result is opaque,
    // so the base must be opaque as well.
    const fw::Rgba o = overlay.to_rgba();
    const fw::Rgba b = base.to_rgba();
    const float a = o.a;
    return fw::Hsla::from_rgba(
        {b.r * (1 - a) + o.r * a, b.g * (1 - a) + o.g * a, b.b * (1 - a) + o.b * a, 1});
}

// ---- check box and switch

// A toggle focused from the keyboard wears the focus ring, 2 px outside its
// rounded box, at 3:1 or more against the ground around it.
TEST_F(Gallery, TogglesFocusedByKeysShowTheRing) {
    ViewWindow window = open({260, 100}, [](fw::Window& w, fw::App& a) {
        return fw::into_any_element(
            fw::div()
                .flex_col()
                .gap(12)
                .p(12)
                .child(fw::pack::Checkbox{.id = "agree",
                                          .label = "Normalize",
                                          .checked = true,
                                          .disabled = false,
                                          .on_change = {}}
                           .render(w, a))
                .child(fw::pack::Switch{
                    .id = "loop", .label = "Loop", .on = false, .disabled = false, .on_change = {}}
                           .render(w, a)));
    });
    // The number is how many tabs reach the toggle from no focus: the check box is the first stop,
    // the switch the second.
    for (auto [id, tabs] : {std::pair{"agree", 1}, std::pair{"loop", 2}}) {
        shoot_all(
            window, std::string("toggle-") + id, "focused",
            [&, tabs](ViewWindow& win) {
                // Drops the focus left by the previous variant; without it the tabs would count on
                // from there and land elsewhere.
                settle(win);
                for (int i = 0; i < tabs; ++i) {
                    win.key("tab");
                }
            },
            [&, id](const Shot& shot, ViewWindow& win) {
                const fw::Bounds box = win.find(id).bounds();
                // One pixel left of the box at half its height, where the ring runs.
                const fw::Point beside{box.left() - 1, box.at(0, 0.5f).y};
                const fw::Hsla ring = fw::Hsla::from_rgba(shot.at(beside));
                EXPECT_GE(ui::palette::contrast_ratio(ring, palette().background), 3.0f)
                    << id << " at " << beside.x << "," << beside.y;
                // Six pixels out the ring has ended, so the plain page must show again. This keeps
                // the contrast above from being measured against a ground that is tinted too.
                const fw::Point away{box.left() - 6, box.at(0, 0.5f).y};
                EXPECT_TRUE(shot.shows(away, palette().background));
            });
    }
}

// ---- slider

fw::AnyElement slider_sheet(fw::Window&, fw::App&, bool read_only) {
    // The same four sliders with or without a change handler. One without a handler is read-only,
    // which is how the test gets its "disabled" pictures.
    const auto changes = [read_only](slider::Slider s) {
        if (read_only) {
            return s;
        }
        // The handler drops the new value and the sheet passes constants, so pressing or dragging
        // leaves the thumbs where they are and the points checked below stay valid.
        return std::move(s).on_change([](double, fw::Window&, fw::App&) {});
    };
    // The values cover different cases: gain lies between its default and its end, pitch is
    // negative with half steps and one decimal, tracks sits on its default, and the frequency is
    // at its maximum beside a long label.
    return fw::into_any_element(
        fw::div()
            .w(320)
            .flex_col()
            .gap(14)
            .child(changes(slider::slider("gain", "Gain")
                               .unit("%")
                               .value(75)
                               .range(0, 100)
                               .default_value(50)
                               .step(1)))
            .child(changes(slider::slider("pitch", "Pitch")
                               .unit("st")
                               .value(-7.5)
                               .range(-24, 24)
                               .default_value(0)
                               .step(0.5)
                               .decimals(1)))
            .child(changes(
                slider::slider("tracks", "Tracks").value(4).range(1, 16).default_value(4).step(1)))
            .child(changes(slider::slider("frequency", "Frequency of the low shelf")
                               .unit("Hz")
                               .value(20000)
                               .range(20, 20000)
                               .default_value(20)
                               .step(1))));
}

TEST_F(Gallery, Slider) {
    bool read_only = false;
    ViewWindow window = open({360, 240}, [&read_only](fw::Window& w, fw::App& a) {
        return slider_sheet(w, a, read_only);
    });
    // The thumb is the fifth child of the track, so this index has to follow if the track's
    // children change order. It is looked up per call because bounds belong to the current layout.
    const auto thumb_of = [](ViewWindow& win, const char* id) {
        return win.find({id, "track"}).children()[4].bounds();
    };
    // What holds in each state the slider is shot in, the read-only one included; the states with
    // more to show add their own checks after it.
    const auto common = [&](const Shot& shot, ViewWindow& win) {
        const ui::palette::Palette& p = palette();
        // A point in the page's bottom padding: the window is 240 px high and the padding 16.
        EXPECT_TRUE(shot.shows({4, 236}, p.background));
        // The thumb's centre, the rail left of it, the fill between the
        // default tick and the thumb.
        const fw::Bounds thumb = thumb_of(win, "gain");
        EXPECT_TRUE(shot.shows(thumb.at(0.5f, 0.5f), p.thumb));
        const fw::Bounds track = win.find({"gain", "track"}).bounds();
        // Ten pixels in from the left is bare rail: gain's fill starts at its default of 50, in
        // the middle. The fill colour may be translucent, so the page's background is given as the
        // ground below it.
        EXPECT_TRUE(shot.shows({track.left() + 10, track.top() + 9}, p.fill, p.background));
        // Gain runs from 0 to 100, with the default at 50 and the value at 75, so 62 percent of
        // the width falls between the tick and the thumb, on the filled part.
        EXPECT_TRUE(shot.shows({track.left() + track.size.width * 0.62f, track.top() + 9},
                               p.text_muted, p.background));
        // ink() measures what is painted over the given ground; a small minimum shows that text is
        // there without tying the test to the shapes of the letters.
        EXPECT_GT(shot.ink(win.find({"gain", "label"}).bounds(), p.background), 10);
        EXPECT_GT(shot.ink(win.find({"gain", "value"}).bounds(), p.background), 10);
    };
    // Both calls use a point in the bottom right padding, so the button is let go away from the
    // sliders.
    const auto rest = [&](ViewWindow& win) {
        win.hover({350, 230});
        win.mouse_up({350, 230});
    };
    // Comes first, while nothing is focused or being edited.
    shoot_all(window, "slider", "rest", rest, common);
    shoot_all(
        window, "slider", "hover",
        [&](ViewWindow& win) { win.hover(win.find({"gain", "track"}).point(0.3f, 0.5f)); },
        [&](const Shot& shot, ViewWindow& win) {
            common(shot, win);
            // The reset button shows while the pointer is over the slider.
            EXPECT_GT(shot.ink(win.find({"gain", "reset"}).bounds(), palette().background), 4);
        });
    // rest() lets go of the press held since the previous variant, so each variant starts a new
    // one on the thumb.
    shoot_all(
        window, "slider", "pressed",
        [&](ViewWindow& win) {
            rest(win);
            win.mouse_down(thumb_of(win, "gain").at(0.5f, 0.5f));
        },
        common);
    shoot_all(
        window, "slider", "focused",
        [&](ViewWindow& win) {
            rest(win);
            // Without the blur the two tabs would start from the track focused in the previous
            // variant.
            win.update([](auto&, fw::Window& w, auto&) { fw::blur(w); });
            // Off its default the slider's Reset is the first tab stop, the
            // track the second.
            win.key("tab");
            win.key("tab");
        },
        [&](const Shot& shot, ViewWindow& win) {
            common(shot, win);
            const fw::Bounds track = win.find({"gain", "track"}).bounds();
            // Three pixels above the middle of the track's top edge, outside the track itself, so
            // only the ring can give this colour.
            EXPECT_TRUE(shot.shows({track.at(0.5f, 0).x, track.top() - 3}, palette().focus_ring,
                                   palette().background));
        });
    // Each variant first leaves the entry opened by the one before, then clicks the value again to
    // open a new one.
    shoot_all(
        window, "slider", "editing",
        [&](ViewWindow& win) {
            win.key("escape");
            rest(win);
            win.click(win.find({"pitch", "value"}).point(0.5f, 0.5f));
        },
        [&](const Shot& shot, ViewWindow& win) {
            const fw::Bounds entry = win.find({"pitch", "entry"}).bounds();
            // The entry has its own raised ground, so its text is measured against that and not
            // against the page.
            EXPECT_GT(shot.ink(entry, palette().surface_raised), 6);
        });
    // Leaves the entry open since the last "editing" shot, so that the read-only pictures show the
    // plain value.
    window.key("escape");
    read_only = true;
    // `read_only` is a plain local whose change the window does not notice; the refresh asks for a
    // draw that reads it.
    window.update([](auto&, fw::Window& w, auto&) { w.refresh(); });
    // The common checks apply unchanged: a read-only slider keeps its thumb, its fill and its
    // texts.
    shoot_all(window, "slider", "disabled", rest, common);
}

// ---- icon button

TEST_F(Gallery, IconButton) {
    bool disabled = false;
    bool selected = false;
    // The metronome takes the opposite of `selected` and the microphone the opposite of
    // `disabled`, so the resting picture already holds one selected and one disabled button. When
    // a flag flips, those two flip against the rest.
    ViewWindow window = open({220, 60}, [&](fw::Window&, fw::App&) {
        const auto noop = [](const fw::ClickEvent&, fw::Window&, fw::App&) {};
        return fw::div()
            .flex()
            .gap(8)
            .child(button::icon_button("loop-button", "icons/repeat.svg")
                       .tooltip("Loop")
                       .selected(selected)
                       .disabled(disabled)
                       .on_click(noop))
            .child(button::icon_button("metronome-button", "icons/metronome.svg")
                       .tooltip("Metronome")
                       .selected(!selected)
                       .disabled(disabled)
                       .on_click(noop))
            .child(button::icon_button("mic", "icons/mic.svg")
                       .tooltip("Record")
                       .selected(selected)
                       .disabled(!disabled)
                       .on_click(noop))
            .child(button::icon_button("scissors", "icons/scissors.svg")
                       .tooltip("Split")
                       .disabled(disabled)
                       .on_click(noop));
    });
    const auto check = [&](const Shot& shot, ViewWindow& win) {
        const ui::palette::Palette& p = palette();
        EXPECT_TRUE(shot.shows({2, 58}, p.background));
        // Six pixels in from the corner lies the 16 px square of the icon. Any ink will do, since
        // in each state at least one of the buttons is disabled.
        for (const char* id : {"loop-button", "metronome-button", "mic", "scissors"}) {
            const fw::Bounds b = win.find(id).bounds();
            EXPECT_GT(shot.ink({{b.left() + 6, b.top() + 6}, {16, 16}}, p.background), 0) << id;
        }
    };
    // The common check plus the selected ground on the metronome. It serves only the states where
    // both flags are false; the "selected" and "disabled" shots change that button and use `check`
    // alone.
    const auto metronome = [&](const Shot& shot, ViewWindow& win) {
        check(shot, win);
        const fw::Bounds b = win.find("metronome-button").bounds();
        // Two pixels in from the left edge is clear of the icon, which begins at six, so only the
        // button's ground is there: the foreground at 12 percent.
        EXPECT_TRUE(shot.shows({b.left() + 2, b.top() + 14}, theme("foreground").opacity(0.12f),
                               palette().background));
    };
    // Found at the time of the call, in the window as it is laid out for that variant.
    const auto loop = [](ViewWindow& win) { return win.find("loop-button").point(0.5f, 0.5f); };
    shoot_all(window, "icon-button", "rest", settle, metronome);
    shoot_all(
        window, "icon-button", "hover", [&](ViewWindow& win) { win.hover(loop(win)); },
        [&](const Shot& shot, ViewWindow& win) {
            metronome(shot, win);
            const fw::Bounds b = win.find("loop-button").bounds();
            // A hovered button gets the foreground at 7 percent, weaker than the 12 of a selected
            // one, so the two states can be told apart.
            EXPECT_TRUE(shot.shows({b.left() + 2, b.top() + 14}, theme("foreground").opacity(0.07f),
                                   palette().background));
        });
    // The press is held during the shot, and settle() ends the previous variant's press before the
    // new one starts.
    shoot_all(
        window, "icon-button", "pressed",
        [&](ViewWindow& win) {
            settle(win);
            win.mouse_down(loop(win));
        },
        metronome);
    shoot_all(
        window, "icon-button", "focused",
        [&](ViewWindow& win) {
            settle(win);
            // One tab from no focus lands on the first button, the loop.
            win.key("tab");
        },
        [&](const Shot& shot, ViewWindow& win) {
            metronome(shot, win);
            const fw::Bounds b = win.find("loop-button").bounds();
            EXPECT_TRUE(shot.shows({b.left() + 14, b.top() - 3}, palette().focus_ring,
                                   palette().background));
        });
    // The loop and the microphone are now selected and the metronome is not. The microphone stays
    // disabled, so this picture also shows the two states together.
    selected = true;
    shoot_all(window, "icon-button", "selected", settle, check);
    // Cleared again before the disabled shot, so that the two pictures differ from the resting one
    // in one flag each. In the disabled shot the microphone is the only enabled button.
    selected = false;
    disabled = true;
    shoot_all(window, "icon-button", "disabled", settle, check);
}

// ---- fitted label

TEST_F(Gallery, FitLabel) {
    ViewWindow window = open({320, 150}, [](fw::Window&, fw::App& a) {
        const ui::palette::Palette& p = ui::palette::current(a);
        // Gives each label the same padded box on the surface colour, so all three can be measured
        // against p.surface, and only the width decides what happens to the text.
        const auto box = [&](const char* id, float width, fw::AnyElement label) {
            return fw::div()
                .id(id)
                .w(width)
                .h(28)
                .px(6)
                .flex()
                .items_center()
                .rounded(4)
                .bg(p.surface)
                .text_color(p.text)
                .text_size(13)
                .child(std::move(label));
        };
        // The first box has room for its text, the second is too narrow for it, and the third, at
        // 79 px, is below its label's threshold of 80 even before the padding is taken off.
        return fw::div()
            .flex_col()
            .gap(8)
            .child(box("fits", 240,
                       fw::into_any_element(ui::fit::fit_label("status-clip", "Clip 3 of 12"))))
            .child(box(
                "cut", 140,
                fw::into_any_element(
                    ui::fit::fit_label("file-info", "48000 Hz · Stereo · 24-bit · 3:12").flex_1())))
            .child(
                box("hidden", 79,
                    fw::into_any_element(ui::fit::fit_label("status-hint", "Drag to select a range")
                                             .hide_below(80)
                                             .flex_1())));
    });
    const auto check = [&](const Shot& shot, ViewWindow& win) {
        const ui::palette::Palette& p = palette();
        EXPECT_GT(shot.ink(win.find("fits").bounds(), p.surface), 20);
        EXPECT_GT(shot.ink(win.find("cut").bounds(), p.surface), 20);
        // Hidden: nothing painted inside its box.
        EXPECT_EQ(shot.ink(win.find("hidden").bounds(), p.surface), 0);
        // Read from the label's laid-out lines, since ink alone would not show that the text was
        // cut.
        EXPECT_TRUE(win.find("file-info").lines().at(0).ends_with("…"));
    };
    shoot_all(window, "fit-label", "rest", settle, check);
    // The pointer rests on the cut label, the one whose tooltip has something to add. The clock
    // has to move past the delay in each variant, as settle() takes the pointer away first.
    shoot_all(
        window, "fit-label", "hover",
        [&](ViewWindow& win) {
            settle(win);
            win.hover(win.find("file-info").point(0.5f, 0.5f));
            harness.app().advance_clock(std::chrono::milliseconds(600));
        },
        [&](const Shot& shot, ViewWindow& win) {
            // The labels must look the same with the tooltip open.
            check(shot, win);
            EXPECT_GT(shot.ink(win.find("tip").bounds(), palette().surface_raised), 20);
        });
}

// ---- menu

std::vector<menu::MenuItem> track_menu() {
    // Has a row of each kind: with a shortcut, with shortcut and icon, disabled, dangerous, and
    // both dangerous and disabled, with a separator between the groups. The last row is disabled,
    // which the keyboard shot below relies on.
    const auto noop = [](fw::Window&, fw::App&) {};
    return {menu::MenuItem::entry("rename", "Rename", noop).shortcut("f2"),
            menu::MenuItem::entry("duplicate", "Duplicate", noop)
                .shortcut("secondary-d")
                .icon("icons/layers.svg"),
            menu::MenuItem::entry("lock", "Lock the track against edits", noop)
                .icon("icons/lock.svg")
                .disabled(),
            menu::MenuItem::separator(),
            menu::MenuItem::entry("delete", "Delete", noop).danger().icon("icons/x.svg"),
            menu::MenuItem::entry("delete-all", "Delete every track", noop).danger().disabled()};
}

TEST_F(Gallery, Menu) {
    ViewWindow window = open({300, 260}, [](fw::Window&, fw::App& a) {
        const ui::palette::Palette& p = ui::palette::current(a);
        // The test supplies the card round the menu, so the rows are measured against
        // surface_raised. Its shadow is stronger in the dark theme, 0.5 against 0.1.
        return fw::div()
            .id("card")
            .w(240)
            .p(4)
            .rounded(8)
            .bg(p.surface_raised)
            .shadow({{fw::black().opacity(p.dark ? 0.5f : 0.1f), {0, 4}, 16, 0}})
            .child(menu::Menu(track_menu()));
    });
    const auto check = [&](const Shot& shot, ViewWindow& win) {
        const ui::palette::Palette& p = palette();
        for (const char* id : {"rename", "duplicate", "lock", "delete", "delete-all"}) {
            // The label alone is measured, so an icon or a shortcut in the row cannot make up for
            // a missing text.
            EXPECT_GT(shot.ink(win.find({id, "label"}).bounds(), p.surface_raised), 8) << id;
        }
        const fw::Bounds card = win.find("card").bounds();
        // Two pixels down is within the card's 4 px padding, above the first row, and 12 px in is
        // past its 8 px corner.
        EXPECT_TRUE(shot.shows({card.left() + 12, card.top() + 2}, p.surface_raised));
        // The separator is the only thing between these two rows, so the gap of 9 px is its whole
        // height with its margins.
        EXPECT_FLOAT_EQ(win.find("delete").bounds().top() - win.find("lock").bounds().bottom(), 9);
    };
    const auto row = [](ViewWindow& win) { return win.find("duplicate").point(0.5f, 0.5f); };
    // The point is off the card, which starts at the page's 16 px padding and ends 240 px further,
    // at 256.
    shoot_all(window, "menu", "rest", [](ViewWindow& win) { win.hover({290, 250}); }, check);
    shoot_all(
        window, "menu", "hover", [&](ViewWindow& win) { win.hover(row(win)); },
        [&](const Shot& shot, ViewWindow& win) {
            check(shot, win);
            const fw::Bounds b = win.find("duplicate").bounds();
            // Three pixels in from the row's left edge is ahead of icon and label, so the point
            // shows just the row's ground.
            EXPECT_TRUE(shot.shows({b.left() + 3, b.top() + 16}, palette().hover_overlay,
                                   palette().surface_raised, 4));
        });
    // The press paints the active overlay in place of the hover one, on the same row and at the
    // same point as the hover shot.
    shoot_all(
        window, "menu", "pressed", [&](ViewWindow& win) { win.mouse_down(row(win)); },
        [&](const Shot& shot, ViewWindow& win) {
            check(shot, win);
            const fw::Bounds b = win.find("duplicate").bounds();
            EXPECT_TRUE(shot.shows({b.left() + 3, b.top() + 16}, palette().active_overlay,
                                   palette().surface_raised, 4));
        });
    shoot_all(
        window, "menu", "focused",
        [&](ViewWindow& win) {
            // The press held since the last shot is released away from the card, so it picks no
            // entry, and the pointer stays out there so that the highlight can only come from the
            // keyboard.
            win.mouse_up({290, 250});
            win.hover({290, 250});
            win.key("end");  // the keyboard's highlight on the last enabled row
        },
        [&](const Shot& shot, ViewWindow& win) {
            check(shot, win);
            // End stops at "delete": the row after it, "delete-all", is disabled and is passed
            // over. The highlight has the same colour as a hovered row.
            const fw::Bounds b = win.find("delete").bounds();
            EXPECT_TRUE(shot.shows({b.left() + 3, b.top() + 16}, palette().hover_overlay,
                                   palette().surface_raised, 4));
        });
}

// ---- overflow row

TEST_F(Gallery, OverflowRow) {
    // The bar is 150 px wide, too narrow for its six tools, so in each shot the row has to hide
    // some and offer them through its menu button.
    ViewWindow window = open({300, 260}, [](fw::Window&, fw::App& a) {
        const ui::palette::Palette& p = ui::palette::current(a);
        const auto noop = [](fw::Window&, fw::App&) {};
        overflow::OverflowRow row = overflow::overflow_row("transport-tools").gap(6);
        const char* tools[][3] = {{"loop", "icons/repeat.svg", "Loop"},
                                  {"metronome", "icons/metronome.svg", "Metronome"},
                                  {"snap", "icons/magnet.svg", "Snap to markers"},
                                  {"zoom-in", "icons/zoom-in.svg", "Zoom in"},
                                  {"zoom-out", "icons/zoom-out.svg", "Zoom out"},
                                  {"split", "icons/scissors.svg", "Split at the playhead"}};
        for (const auto& tool : tools) {
            // Each tool is given twice, as a button for the row and as an entry for the menu. The
            // "-entry" in the id keeps the two apart, so a test can look for either one.
            row = std::move(row).item(
                button::icon_button(tool[0], tool[1]).tooltip(tool[2]),
                menu::MenuItem::entry(std::string(tool[0]) + "-entry", tool[2], noop)
                    .icon(tool[1]));
        }
        return fw::div().id("bar").w(150).h(40).px(4).flex().rounded(6).bg(p.surface).child(
            std::move(row));
    });
    // The menu button's id is the row's own id with "-more-button" added.
    const auto more = [](ViewWindow& win) {
        return win.find("transport-tools-more-button").point(0.5f, 0.5f);
    };
    const auto check = [&](const Shot& shot, ViewWindow& win) {
        EXPECT_TRUE(win.find("transport-tools-more-button").visible());
        // The hidden loop button is still found but is not visible, so the test asks for visible()
        // and not for its absence.
        EXPECT_FALSE(win.find("loop").visible());
        EXPECT_GT(shot.ink(win.find("transport-tools-more-button").bounds(), palette().surface), 4);
    };
    shoot_all(window, "overflow-row", "rest", settle, check);
    shoot_all(
        window, "overflow-row", "hover", [&](ViewWindow& win) { win.hover(more(win)); }, check);
    // Without the settle() the menu button would still be held from the previous variant when the
    // next press comes.
    shoot_all(
        window, "overflow-row", "pressed",
        [&](ViewWindow& win) {
            settle(win);
            win.mouse_down(more(win));
        },
        check);
    // Three tabs from no focus. The check is the common one and does not look at the ring, so
    // where the focus landed is seen in the kept picture only.
    shoot_all(
        window, "overflow-row", "focused",
        [&](ViewWindow& win) {
            settle(win);
            win.key("tab");
            win.key("tab");
            win.key("tab");
        },
        check);
    // Here "selected" means that the menu is open. The pointer moves away after the click so that
    // it does not hover over the button.
    shoot_all(
        window, "overflow-row", "selected",
        [&](ViewWindow& win) {
            settle(win);
            win.click(more(win));
            win.hover({290, 250});
        },
        [&](const Shot& shot, ViewWindow& win) {
            // The loop has no visible button in the bar, but its entry must be in the menu.
            const fw::Bounds entry = win.find("loop-entry").bounds();
            EXPECT_GT(shot.ink(entry, palette().surface_raised), 10);
            // Closes the menu once the picture is taken, so the next variant's click starts from a
            // closed one.
            win.key("escape");
        });
}

// ---- button

TEST_F(Gallery, Button) {
    bool disabled = false;
    // The first row holds the four variants, the second the sizes and icons, and the last is a
    // full-width button whose label is too long for its 180 px. `disabled` is read on each draw
    // and turns all eight off together.
    ViewWindow window = open({460, 170}, [&disabled](fw::Window&, fw::App&) {
        using fw::pack::ButtonSize;
        using fw::pack::ButtonVariant;
        const auto noop = [](fw::Window&, fw::App&) {};
        const auto row = [] { return fw::div().flex().items_center().gap(10); };
        return fw::div()
            .flex_col()
            .gap(12)
            .child(
                row()
                    .child(button::button("primary", "Export")
                               .variant(ButtonVariant::Primary)
                               .disabled(disabled)
                               .on_click(noop))
                    .child(button::button("secondary", "Cancel").disabled(disabled).on_click(noop))
                    .child(button::button("ghost", "Skip")
                               .variant(ButtonVariant::Ghost)
                               .disabled(disabled)
                               .on_click(noop))
                    .child(button::button("danger", "Delete")
                               .variant(ButtonVariant::Danger)
                               .disabled(disabled)
                               .on_click(noop)))
            .child(row()
                       .child(button::button("small", "Show all")
                                  .size(ButtonSize::Small)
                                  .disabled(disabled)
                                  .on_click(noop))
                       .child(button::button("large", "Record")
                                  .size(ButtonSize::Large)
                                  .variant(ButtonVariant::Primary)
                                  .icon("icons/mic.svg")
                                  .disabled(disabled)
                                  .on_click(noop))
                       .child(button::button("icon", "Add track")
                                  .icon("icons/plus.svg")
                                  .disabled(disabled)
                                  .on_click(noop)))
            .child(fw::div().w(180).flex().child(
                button::button("full", "Export every track as its own file")
                    .full_width()
                    .disabled(disabled)
                    .on_click(noop)));
    });
    const auto check = [&](const Shot& shot, ViewWindow& win) {
        const ui::palette::Palette& p = palette();
        EXPECT_TRUE(shot.shows({2, 168}, p.background));
        // A disabled button fades as a whole, so the colour expected at its edge is its own at 40
        // percent over the page. The flag is read when the check runs, which lets one check serve
        // all states.
        const float opacity = disabled ? 0.4f : 1.0f;
        const fw::Bounds primary = win.find("primary").bounds();
        // Three pixels in is ahead of the text, and 16 px down is half the height of a medium
        // button.
        EXPECT_TRUE(shot.shows({primary.left() + 3, primary.top() + 16}, p.primary.opacity(opacity),
                               p.background));
        const fw::Bounds danger = win.find("danger").bounds();
        EXPECT_TRUE(shot.shows({danger.left() + 3, danger.top() + 16}, p.danger.opacity(opacity),
                               p.background));
        for (const char* id :
             {"primary", "secondary", "ghost", "danger", "small", "large", "icon", "full"}) {
            // The ground to measure against differs by variant: a button without a background of
            // its own, or with one at half alpha or less, stands on the page's colour.
            const fw::Hsla ground = win.find(id).style().background.value_or(p.background);
            // A faded label may leave little ink, so a disabled button only has to show more than
            // none.
            EXPECT_GT(shot.ink(win.find(id).bounds(), ground.a > 0.5f ? ground : p.background),
                      disabled ? 0 : 8)
                << id;
        }
        EXPECT_TRUE(win.find("full").lines().at(0).ends_with("…"));
    };
    // Makes a function that finds the button's centre when called, in the layout of the variant
    // being shot.
    const auto on = [](const char* id) {
        return [id](ViewWindow& win) { return win.find(id).point(0.5f, 0.5f); };
    };
    shoot_all(window, "button", "rest", settle, check);
    // The ghost button has no ground of its own, so the hover overlay is seen directly over the
    // page's colour.
    shoot_all(
        window, "button", "hover", [&](ViewWindow& win) { win.hover(on("ghost")(win)); },
        [&](const Shot& shot, ViewWindow& win) {
            check(shot, win);
            const fw::Bounds ghost = win.find("ghost").bounds();
            EXPECT_TRUE(shot.shows({ghost.left() + 3, ghost.top() + 16}, palette().hover_overlay,
                                   palette().background, 4));
        });
    // The common check is left out here, because it expects the primary button in its resting
    // colour while the pressed one shows primary_active.
    shoot_all(
        window, "button", "pressed",
        [&](ViewWindow& win) {
            settle(win);
            win.mouse_down(on("primary")(win));
        },
        [&](const Shot& shot, ViewWindow& win) {
            const fw::Bounds primary = win.find("primary").bounds();
            EXPECT_TRUE(shot.shows({primary.left() + 3, primary.top() + 16},
                                   palette().primary_active, palette().background));
        });
    // Two tabs from no focus: the first stops at the primary button, the second at the secondary
    // one.
    shoot_all(
        window, "button", "focused",
        [&](ViewWindow& win) {
            settle(win);
            win.key("tab");
            win.key("tab");
        },
        [&](const Shot& shot, ViewWindow& win) {
            check(shot, win);
            const fw::Bounds secondary = win.find("secondary").bounds();
            // Three pixels above the button's top edge, where the page would show if there were no
            // ring.
            EXPECT_TRUE(shot.shows({secondary.left() + 20, secondary.top() - 3},
                                   palette().focus_ring, palette().background));
        });
    // Last, because the flag turns off all the buttons that the hover, press and focus shots need
    // enabled.
    disabled = true;
    shoot_all(window, "button", "disabled", settle, check);
}

// ---- empty state

TEST_F(Gallery, EmptyState) {
    // The width of 388 is what the page leaves: 420 less 16 px of padding on both sides.
    ViewWindow window = open({420, 300}, [](fw::Window&, fw::App&) {
        return fw::div().w(388).child(
            empty::empty_state("learn-empty", "No guides yet",
                               "Guides show you how to record, cut and share a show. "
                               "They appear here when the program has some for you.",
                               "icons/graduation-cap.svg")
                .action("Show all guides", [](fw::Window&, fw::App&) {}));
    });
    const auto check = [&](const Shot& shot, ViewWindow& win) {
        const ui::palette::Palette& p = palette();
        // The children come in the order tile, title, body; the check relies on the first two
        // places.
        const fw::Bounds tile = win.find("learn-empty").children().at(0).bounds();
        // Six pixels in from the tile's left edge is beside the icon, so the point shows the
        // tile's fill over the page.
        EXPECT_TRUE(shot.shows({tile.left() + 6, tile.top() + 22}, p.fill, p.background));
        EXPECT_GT(shot.ink(tile, p.background), 6);
        EXPECT_GT(shot.ink(win.find("learn-empty").children().at(1).bounds(), p.background), 20);
        // The action is a secondary button, so its label is measured against the raised surface.
        EXPECT_GT(shot.ink(win.find("learn-empty-action").bounds(), p.surface_raised), 10);
    };
    shoot_all(window, "empty-state", "rest", settle, check);
    // Needs no settle(): the resting shots before it left no button held and no focus.
    shoot_all(
        window, "empty-state", "hover",
        [&](ViewWindow& win) { win.hover(win.find("learn-empty-action").point(0.5f, 0.5f)); },
        check);
    shoot_all(
        window, "empty-state", "focused",
        [&](ViewWindow& win) {
            settle(win);
            // The action button is the only control on the page, so one tab reaches it.
            win.key("tab");
        },
        check);
}

// ---- tab strip

TEST_F(Gallery, TabStrip) {
    std::size_t selected = 0;
    // The second tab is modified and the last has a name too long for its tab. The strip gets 748
    // px, which is the 780 of the window less the page's padding.
    ViewWindow window = open({780, 120}, [&selected](fw::Window&, fw::App&) {
        return fw::div().w(748).child(
            tabs::tab_strip("doc-tabs")
                .tab(tabs::Tab("a", "Morning Show, Episode 3"))
                .tab(tabs::Tab("b", "Interview take 2").modified())
                .tab(tabs::Tab("c", "Music bed"))
                .tab(tabs::Tab("d", "A very long file name that does not fit.wav"))
                .selected(selected)
                .on_select([](std::size_t, fw::Window&, fw::App&) {})
                .on_close([](std::size_t, fw::Window&, fw::App&) {}));
    });
    const auto check = [&](const Shot& shot, ViewWindow& win) {
        const ui::palette::Palette& p = palette();
        const fw::Bounds strip = win.find("doc-tabs").bounds();
        // The strip's own ground shows in its corner, outside the tabs, and is darker or lighter
        // than the chosen tab's surface, checked next.
        EXPECT_TRUE(shot.shows({strip.left() + 3, strip.top() + 3}, p.surface_sunken));
        // A tab's id is the strip's id, a dash and the tab's key. The choice covers just the two
        // values that `selected` takes in this test, 0 and 1.
        const fw::Bounds chosen = win.find(selected == 0 ? "doc-tabs-a" : "doc-tabs-b").bounds();
        EXPECT_TRUE(shot.shows({chosen.left() + 6, chosen.bottom() - 3}, p.surface));
        for (const char* id : {"doc-tabs-a", "doc-tabs-b", "doc-tabs-c", "doc-tabs-d"}) {
            // A tab with a background of its own is measured against the surface, one without
            // against the sunken strip, so the ground does not count as ink.
            EXPECT_GT(shot.ink(win.find({id, "label"}).bounds(),
                               win.find(id).style().background ? p.surface : p.surface_sunken),
                      10)
                << id;
        }
    };
    shoot_all(window, "tab-strip", "rest", settle, check);
    // The pointer is on the second tab while the first is selected, so the picture shows a hovered
    // tab next to the chosen one.
    shoot_all(
        window, "tab-strip", "hover",
        [&](ViewWindow& win) { win.hover(win.find({"doc-tabs-b", "label"}).point(0.5f, 0.5f)); },
        check);
    // Presses the third tab's close button and holds it. The next settle() lets go in the corner,
    // so the press does not end on the button.
    shoot_all(
        window, "tab-strip", "pressed",
        [&](ViewWindow& win) {
            settle(win);
            win.mouse_down(win.find({"doc-tabs-c", "close"}).point(0.5f, 0.5f));
        },
        check);
    // One tab gives the focus to the strip as a whole: the ring is looked for above the strip's
    // top edge and not round a single tab.
    shoot_all(
        window, "tab-strip", "focused",
        [&](ViewWindow& win) {
            settle(win);
            win.key("tab");
        },
        [&](const Shot& shot, ViewWindow& win) {
            check(shot, win);
            const fw::Bounds strip = win.find("doc-tabs").bounds();
            EXPECT_TRUE(shot.shows({strip.left() + 40, strip.top() - 3}, palette().focus_ring,
                                   palette().background));
        });
    // The chosen tab is now the modified one, so this picture shows the unsaved dot on the
    // selected surface.
    selected = 1;
    shoot_all(window, "tab-strip", "selected", settle, check);
}

// ---- segmented control

TEST_F(Gallery, SegmentedControl) {
    // One index serves all three controls. The first has only two options, so the value has to
    // stay 0 or 1.
    std::size_t selected = 1;
    ViewWindow window = open({420, 200}, [&selected](fw::Window&, fw::App&) {
        using namespace segmented;
        const auto noop = [](std::size_t, fw::Window&, fw::App&) {};
        // The first control has icons with labels, the second is compact with icons only and names
        // its options in tooltips, and the third shares 380 px among three labels, the last one
        // long.
        return fw::div()
            .flex_col()
            .gap(12)
            .items_start()
            .child(segmented_control("mode")
                       .option(option().label("Single file").icon("icons/audio-waveform.svg"))
                       .option(option().label("Multitrack").icon("icons/layers.svg"))
                       .selected(selected)
                       .on_change(noop))
            .child(segmented_control("tool")
                       .density(Density::Compact)
                       .option(option().icon("icons/move-horizontal.svg").tip({.label = "Select"}))
                       .option(option().icon("icons/scissors.svg").tip({.label = "Cut"}))
                       .option(option().icon("icons/brush.svg").tip({.label = "Brush"}))
                       .selected(selected)
                       .on_change(noop))
            .child(fw::div().w(380).child(
                segmented_control("loudness")
                    .full_width()
                    .option(option().label("Podcast"))
                    .option(option().label("Streaming"))
                    .option(option().label("Broadcast, European and American standards"))
                    .selected(selected)
                    .on_change(noop)));
    });
    const auto check = [&](const Shot& shot, ViewWindow& win) {
        const ui::palette::Palette& p = palette();
        // The track's padding beside the last segment, never the chosen one.
        const fw::Bounds tool = win.find("tool").bounds();
        EXPECT_TRUE(shot.shows({tool.right() - 1, tool.top() + 12}, p.fill, p.background));
        // A segment is found by its control's id and its index.
        const fw::Bounds chosen = win.find({"mode", selected}).bounds();
        // Three layers lie here: the chosen segment's colour, the track's fill and the page.
        // shows() takes a colour and one ground, so over() first works out what the fill looks
        // like on the page.
        EXPECT_TRUE(shot.shows({chosen.left() + 3, chosen.top() + 14}, p.segment_selected,
                               over(p.fill, p.background)));
        // The long label must not push its neighbours out: each of the three segments still has to
        // show some text.
        for (int i = 0; i < 3; ++i) {
            EXPECT_GT(shot.ink(win.find({"loudness", i}).bounds(), p.background), 8) << i;
        }
    };
    shoot_all(window, "segmented", "rest", settle, check);
    // The pointer is on the first option while the second is selected, so hover and selection
    // appear side by side.
    shoot_all(
        window, "segmented", "hover",
        [&](ViewWindow& win) { win.hover(win.find({"mode", 0}).point(0.5f, 0.5f)); }, check);
    // One tab reaches the first control, and the ring goes round its whole track, so the point
    // lies 3 px above the track's edge.
    shoot_all(
        window, "segmented", "focused",
        [&](ViewWindow& win) {
            settle(win);
            win.key("tab");
        },
        [&](const Shot& shot, ViewWindow& win) {
            check(shot, win);
            const fw::Bounds track = win.find("mode").bounds();
            EXPECT_TRUE(shot.shows({track.left() + 30, track.top() - 3}, palette().focus_ring,
                                   palette().background));
        });
    // The first options are chosen now, so the check follows `selected` to another segment.
    selected = 0;
    shoot_all(window, "segmented", "selected", settle, check);
}

// ---- checklist

TEST_F(Gallery, Checklist) {
    // With one step done, the second is the current one and carries the hint.
    std::size_t done = 1;
    ViewWindow window = open({340, 330}, [&done](fw::Window&, fw::App&) {
        checklist::Checklist list =
            checklist::checklist("guide", "Record your first take and share it with a friend")
                .hint("Press R, or the red button, to start.")
                .on_close([](fw::Window&, fw::App&) {});
        const char* steps[] = {"Open the demo session", "Record a take",
                               "Cut the pauses out of the middle of the interview", "Export"};
        for (std::size_t i = 0; i < 4; ++i) {
            // The list is rebuilt on each draw, so the ticks follow `done`: with 1 only the first
            // step is ticked, with 4 all are.
            list = std::move(list).item(checklist::ChecklistItem(steps[i]).done(i < done));
        }
        return list;
    });
    const auto check = [&](const Shot& shot, ViewWindow& win) {
        const ui::palette::Palette& p = palette();
        const fw::Bounds card = win.find("guide").bounds();
        // Three pixels below the card's top edge is above the heading, and 20 px in is past the
        // corner, so the point shows the card's ground.
        EXPECT_TRUE(shot.shows({card.left() + 20, card.top() + 3}, p.surface_raised, p.background));
        for (std::size_t i = 0; i < 4; ++i) {
            // Done, current and coming steps look different, but each row must show its text on
            // the card.
            EXPECT_GT(shot.ink(win.find(fw::ElementId("step", i)).bounds(), p.surface_raised), 20);
        }
    };
    shoot_all(window, "checklist", "rest", settle, check);
    shoot_all(
        window, "checklist", "hover",
        [&](ViewWindow& win) { win.hover(win.find({"guide", "close"}).point(0.5f, 0.5f)); }, check);
    // One tab from no focus; the check does not look for a ring, so the focus is seen in the kept
    // picture.
    shoot_all(
        window, "checklist", "focused",
        [&](ViewWindow& win) {
            settle(win);
            win.key("tab");
        },
        check);
    // All four steps are done now, so the card has no current step and shows its footer with the
    // Done button.
    done = 4;
    shoot_all(window, "checklist", "selected", settle, [&](const Shot& shot, ViewWindow& win) {
        check(shot, win);
        const fw::Bounds ok = win.find("guide-done").bounds();
        // Three pixels in from the button's left edge is ahead of the text, so the point shows the
        // primary colour alone.
        EXPECT_TRUE(shot.shows({ok.left() + 3, ok.top() + 14}, palette().primary));
    });
}

}  // namespace
}  // namespace ui::components
