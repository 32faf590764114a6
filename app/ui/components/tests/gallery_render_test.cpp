// Every component drawn by the Qt back end, offscreen, in its states (rest,
// hover, pressed, focused, disabled, selected: those it has), light and
// dark at scale 1 and 2, kept under build/.../renders/ui_components/ for
// people to look at; a few pixels of each render are checked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/slider/slider.hpp"
#include "app/ui/testing/renders.hpp"

namespace ui::components {
namespace {

using ui::testing::Renders;
using ui::testing::Shot;
using ui::testing::ViewHarness;
using ui::testing::ViewWindow;

class Gallery : public ::testing::Test {
protected:
    void SetUp() override { Renders::use_qt_services(harness); }

    const ui::palette::Palette& palette() { return ui::palette::current(harness.app()); }

    // A page in the window's background colour holding `content`.
    template <class F>
    ViewWindow open(fw::Size size, F content) {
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
        for (const ui::testing::RenderVariant& variant : ui::testing::render_variants) {
            SCOPED_TRACE(std::string(view) + "-" + std::string(state) + "-" + variant.name());
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            arrange(window);
            const Shot shot = renders.shoot(harness, window, view, state, variant);
            check(shot, window);
        }
    }

    ViewHarness harness;
    Renders renders{"ui_components"};
};

// ---- slider

fw::AnyElement slider_sheet(fw::Window&, fw::App&, bool read_only) {
    const auto changes = [read_only](slider::Slider s) {
        if (read_only) {
            return s;
        }
        return std::move(s).on_change([](double, fw::Window&, fw::App&) {});
    };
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
    const auto thumb_of = [](ViewWindow& win, const char* id) {
        return win.find({id, "track"}).children()[4].bounds();
    };
    const auto common = [&](const Shot& shot, ViewWindow& win) {
        const ui::palette::Palette& p = palette();
        EXPECT_TRUE(shot.shows({4, 236}, p.background));
        // The thumb's centre, the rail left of it, the fill between the
        // default tick and the thumb.
        const fw::Bounds thumb = thumb_of(win, "gain");
        EXPECT_TRUE(shot.shows(thumb.at(0.5f, 0.5f), p.thumb));
        const fw::Bounds track = win.find({"gain", "track"}).bounds();
        EXPECT_TRUE(shot.shows({track.left() + 10, track.top() + 9}, p.fill, p.background));
        EXPECT_TRUE(shot.shows({track.left() + track.size.width * 0.62f, track.top() + 9},
                               p.text_muted, p.background));
        EXPECT_GT(shot.ink(win.find({"gain", "label"}).bounds(), p.background), 10);
        EXPECT_GT(shot.ink(win.find({"gain", "value"}).bounds(), p.background), 10);
    };
    const auto rest = [&](ViewWindow& win) {
        win.hover({350, 230});
        win.mouse_up({350, 230});
    };
    shoot_all(window, "slider", "rest", rest, common);
    shoot_all(
        window, "slider", "hover",
        [&](ViewWindow& win) { win.hover(win.find({"gain", "track"}).point(0.3f, 0.5f)); },
        [&](const Shot& shot, ViewWindow& win) {
            common(shot, win);
            // The reset button shows while the pointer is over the slider.
            EXPECT_GT(shot.ink(win.find({"gain", "reset"}).bounds(), palette().background), 4);
        });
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
            win.update([](auto&, fw::Window& w, auto&) { fw::blur(w); });
            win.key("tab");
        },
        [&](const Shot& shot, ViewWindow& win) {
            common(shot, win);
            const fw::Bounds track = win.find({"gain", "track"}).bounds();
            EXPECT_TRUE(shot.shows({track.at(0.5f, 0).x, track.top() - 3}, palette().focus_ring,
                                   palette().background));
        });
    shoot_all(
        window, "slider", "editing",
        [&](ViewWindow& win) {
            win.key("escape");
            rest(win);
            win.click(win.find({"pitch", "value"}).point(0.5f, 0.5f));
        },
        [&](const Shot& shot, ViewWindow& win) {
            const fw::Bounds entry = win.find({"pitch", "entry"}).bounds();
            EXPECT_GT(shot.ink(entry, palette().surface_raised), 6);
        });
    window.key("escape");
    read_only = true;
    window.update([](auto&, fw::Window& w, auto&) { w.refresh(); });
    shoot_all(window, "slider", "disabled", rest, common);
}

}  // namespace
}  // namespace ui::components
