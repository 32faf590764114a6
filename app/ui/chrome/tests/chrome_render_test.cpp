// The toast layer and a tour step drawn by the Qt back end, offscreen, light
// and dark at scale 1 and 2, kept under build/.../renders/ui_chrome/ for
// people to look at; a few pixels of each render are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/ui/chrome/toast/toast.hpp"
#include "app/ui/chrome/tour/tour.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"

namespace ui::chrome {
namespace {

using ui::testing::ViewHarness;
using ui::testing::ViewWindow;
using ui::testing::renders::Renders;
using ui::testing::renders::Shot;
using namespace std::chrono_literals;

// Takes each state through one loop: set the variant's theme and scale on a window that is already
// open, draw, move the clock on a second, draw again, shoot, then hand the shot to a callback. The
// callbacks join two sources, element bounds from the view tree and pixels from the shot, and
// compare them with the palette of the theme then in force. A toast reaches the window through the
// app, while the tour is an entity that the page holds as a child and that is started once its
// anchor has been recorded.
class ChromeRenders : public ::testing::Test {
protected:
    void SetUp() override { Renders::use_qt_services(harness); }
    // Looked up on each call because shoot_all changes the theme between variants; a check must
    // compare with the colours its own shot was drawn in.
    const ui::palette::Palette& palette() { return ui::palette::current(harness.app()); }

    // The check runs once per variant, while the window still has that variant's theme and scale.
    // The language pass at the end gets the same window but not the check, so pixel checks cover
    // the variants only.
    void shoot_all(ViewWindow& window, std::string_view view, std::string_view state,
                   const std::function<void(const Shot&, ViewWindow&)>& check) {
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(view) + "-" + std::string(state) + "-" + variant.name());
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            // The clock is not set back between variants, so light and dark at two scales make a
            // state four seconds older by the last shot. The checks look up the toast card every
            // time, so a toast has to outlast the whole loop.
            window.draw();
            harness.app().advance_clock(1s);  // past the entry
            window.draw();
            check(renders.shoot(harness, window, view, state, variant), window);
        }
        ui::testing::renders::in_every_language(harness, window, renders, view, state);
    }

    // Windows are locals of the test bodies, so they are destroyed before the harness they were
    // opened from.
    ViewHarness harness;
    Renders renders{"ui_chrome"};
};

// A page of sample content with the toast layer over it.
ViewWindow open_page(ViewHarness& harness, fw::Size size) {
    // The palette is read inside the builder, so a redraw after a theme change picks up the new
    // colours. The lambda captures nothing and may outlive this function.
    return harness.open(size, [](fw::Window& w, fw::App& a) {
        const ui::palette::Palette& p = ui::palette::current(a);
        fw::Div page = fw::div()
                           .id("page")
                           .size_full()
                           .relative()
                           .bg(p.background)
                           .p(24)
                           .text_color(p.text)
                           .child(fw::text("An open recording, under the layer."));
        // The layer is optional: with no layer to render, the page stands alone.
        if (auto layer = toast::ToastLayer::render(w, a)) {
            page = std::move(page).child(std::move(*layer));
        }
        return page;
    });
}

// Without an action the toast has no button, and the check on the button is skipped for it.
toast::Toast toast_of(std::string text, toast::Sticky sticky, std::optional<std::string> action) {
    toast::Toast toast{.text = std::make_shared<const std::string>(std::move(text)),
                       .sticky = sticky,
                       .action = std::nullopt};
    if (action) {
        // The handler does nothing but is still a real callable, since these toasts are only drawn
        // and never pressed.
        toast.action =
            toast::ToastAction{.label = std::make_shared<const std::string>(*action),
                               .handler = std::make_shared<fw::Fn<void(fw::Window&, fw::App&)>>(
                                   [](fw::Window&, fw::App&) {})};
    }
    return toast;
}

TEST_F(ChromeRenders, Toasts) {
    ViewWindow window = open_page(harness, {720, 260});
    struct State {
        const char* name;
        toast::Toast toast;
    };
    const State states[] = {
        {"plain", toast_of("Saved.", toast::Sticky::No, std::nullopt)},
        {"action", toast_of("Your microphone sounds very quiet. Check the input in Settings.",
                            toast::Sticky::No, "Open Settings")},
        {"sticky",
         toast_of("The audio device went away, so playback stopped. Play again to use the "
                  "system's device.",
                  toast::Sticky::Yes, "Open Settings")},
        {"long", toast_of("Markers added for the speech. The recording held a long interview with "
                          "several speakers, and every sentence of it became a text marker on the "
                          "timeline, ready to be read, moved or exported as a list.",
                          toast::Sticky::No, "Copy the text")},
    };
    for (const State& state : states) {
        // The window stays open over all four states; only the app's toast changes.
        toast::show(state.toast, harness.app());
        shoot_all(window, "toast", state.name, [&](const Shot& shot, ViewWindow& win) {
            const auto card = win.find({"toast-layer", "toast-card"});
            const ui::palette::Palette& p = palette();
            // The point is given in fractions of the card: 4 % down a card 100 px high is 4 px
            // below its top edge, clear of the text.
            EXPECT_TRUE(shot.shows(card.point(0.5f, 0.04f), p.toast_background));
            // This corner lies inside the page's 24 px padding, so neither the page's text nor the
            // card should reach it.
            EXPECT_TRUE(shot.shows({4, 4}, p.background));
            const auto message = win.find({"toast-layer", "toast-card", "toast-message"});
            EXPECT_GT(shot.ink(message.bounds(), p.toast_background), 20);
            EXPECT_LE(message.bounds().right(), card.bounds().right());
            // The button must start where the message ends or further right, and its label must
            // stay on one line, so a long message has to wrap instead of squeezing the button.
            if (auto action = win.try_find({"toast-layer", "toast-card", "toast-action"})) {
                EXPECT_GE(action->bounds().left(), message.bounds().right());
                EXPECT_EQ(action->children().front().lines().size(), 1u);
            }
            const auto close = win.find({"toast-layer", "toast-card", "toast-close"});
            EXPECT_GT(shot.ink(close.bounds(), p.toast_background), 4);
            // At least 7 px stay free at the right: with a card ending at 700, the close button
            // ends at 693 or before.
            EXPECT_LE(close.bounds().right(), card.bounds().right() - 7);
        });
    }
}

TEST_F(ChromeRenders, TourStep) {
    // The builder captures this same entity, so starting the tour later changes what the open page
    // renders.
    auto tour = tour::Tour::create(harness.app());
    ViewWindow window = harness.open({900, 520}, [tour](fw::Window&, fw::App& a) {
        const ui::palette::Palette& p = ui::palette::current(a);
        return fw::div()
            .id("page")
            .size_full()
            .relative()
            .bg(p.background)
            .child(fw::div()
                       .id("export")
                       .absolute()
                       .left(560)
                       .top(24)
                       .w(96)
                       .h(32)
                       .rounded(6)
                       .bg(p.primary)
                       .child(fw::canvas(
                                  [](fw::Bounds b, fw::Window& w, fw::App& app) {
                                      // The canvas fills the button, so the bounds it receives are
                                      // the button's own. They are stored under the window's id
                                      // and the name that the steps give as their anchor.
                                      tour::TourAnchors::record(w.id(), "export", b, app);
                                  },
                                  [](fw::Bounds, fw::Window&, fw::App&) {})
                                  .size_full()))
            .child(tour);
    });
    // This draw runs the canvas callback, so the anchor's place is known before the tour starts.
    window.draw();
    const auto step = [](std::string anchor, std::string title, std::string body) {
        return tour::TourStep{.anchor = std::make_shared<const std::string>(std::move(anchor)),
                              .title = std::make_shared<const std::string>(std::move(title)),
                              .body = std::make_shared<const std::string>(std::move(body))};
    };
    // Starting needs both the window and the tour's own context, hence one update nested in the
    // other. Both steps point at the same anchor, which lets one check serve for both.
    window.update([&](auto&, fw::Window& w, auto&) {
        tour.update(harness.app(), [&](auto& t, auto& cx) {
            t.start({step("export", "Export when you are done",
                          "Save a copy as WAV, MP3 or another format. The original file stays "
                          "as it is."),
                     step("export", "That is all", "Open a file to begin.")},
                    w, cx);
        });
    });
    const auto check = [&](const Shot& shot, ViewWindow& win) {
        const ui::palette::Palette& p = palette();
        const auto card = win.find({"tour", "coach"});
        EXPECT_TRUE(shot.shows(card.point(0.5f, 0.03f), p.surface_raised));
        // The corner is expected to show the scrim over the page's background, so both colours are
        // passed.
        EXPECT_TRUE(shot.shows({4, 4}, p.scrim, p.background));
        for (const char* id : {"tour-counter", "tour-title", "tour-body"}) {
            const auto line = win.find({"tour", "coach", id});
            EXPECT_GT(shot.ink(line.bounds(), p.surface_raised), 10) << id;
            EXPECT_LE(line.bounds().right(), card.bounds().right() - 15) << id;
        }
        const auto buttons = win.find({"tour", "coach", "tour-buttons"});
        EXPECT_LE(buttons.bounds().bottom(), card.bounds().bottom() - 15);
        // The anchor shows through the hole in the scrim.
        EXPECT_TRUE(shot.shows(win.find({"export"}).point(0.5f, 0.5f), p.primary));
    };
    shoot_all(window, "tour", "first-step", check);
    // Moves from the first of the two steps to the last; the window and tour carry on from the
    // shots before.
    window.key("right");
    shoot_all(window, "tour", "last-step", check);
}

}  // namespace
}  // namespace ui::chrome
