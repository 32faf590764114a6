// The learn panel drawn by the Qt back end, offscreen, light and dark at
// scale 1 and 2, kept under build/.../renders/app_shell_learn/ for people
// to look at; a few pixels of each render are checked.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/shell/learn/catalogue.hpp"
#include "app/shell/learn/show_me.hpp"
#include "app/shell/learn/tests/panel_fixture.hpp"
#include "app/ui/chrome/tour/tour.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "framework/qt/qt_image_codec.hpp"

namespace shell::learn::testing {
namespace {

using ui::testing::renders::Renders;
using ui::testing::renders::Shot;

// Each test opens a panel in the harness, brings it to a state and hands a check to shoot_all,
// which runs it on every render variant. The checks look up the palette and the element bounds at
// that moment, because theme and scale change between variants.
class LearnRenders : public ::testing::Test {
protected:
    void SetUp() override {
        Renders::use_qt_services(harness);
        // The guides' pictures are JPEG data, so a real codec has to be in place before a panel
        // draws them.
        harness.app().test_platform().services().image_codec =
            std::make_shared<fw::qt::QtImageCodec>();
    }
    const ui::palette::Palette& palette() { return ui::palette::current(harness.app()); }

    // A background behind the host, as the side column and the start screen
    // give the panel.
    ViewWindow open(const fw::Entity<LearnPanel>& panel, fw::Size size) {
        // The builder holds its own handle to the panel and reads the palette when it runs, not
        // when the window is opened. The padding of 16 on each side is where the width limits in
        // the tests come from.
        return harness.open(size, [panel](fw::Window&, fw::App& app) {
            const ui::palette::Palette& p = ui::palette::current(app);
            fw::Div host = fw::div().id("host").size_full().p(16).flex_col().bg(p.background);
            // Only for the large panel does the host scroll; the compact one is placed in it as it
            // is.
            if (panel.read(app).large) {
                return std::move(host).overflow_y_scroll().child(panel);
            }
            return std::move(host).child(panel);
        });
    }

    // Theme and scale are set first and the window is drawn with them before the shot is taken, so
    // that the bounds a check reads belong to the picture it tests. The trace names the view,
    // state and variant, which tells failures of the same check apart.
    void shoot_all(ViewWindow& window, std::string_view view, std::string_view state,
                   const std::function<void(const Shot&, ViewWindow&)>& check) {
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(view) + "-" + std::string(state) + "-" + variant.name());
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.draw();
            check(renders.shoot(harness, window, view, state, variant), window);
        }
    }

    // Text and icons inside the element show.
    void expect_ink(const Shot& shot, ViewWindow& window, const char* id, int least = 10) {
        // The comparison is strict: with the default of 10, a count of exactly 10 still fails.
        EXPECT_GT(shot.ink(window.find(id).bounds(), palette().surface_raised), least) << id;
    }

    // Members are destroyed in reverse order, so the data folder is still there while the harness
    // and its app shut down.
    DataFolder folder;
    ViewHarness harness;
    Renders renders{"app_shell_learn"};
};

TEST_F(LearnRenders, SidePanelList) {
    auto panel = LearnPanel::create(harness.app(), Presentation::Compact);
    // Opening and closing a guide marks it as read. Without this the list would have no
    // "learn-read" mark for the check below to find.
    open_guide(harness.app(), panel, "play");
    panel.update(harness.app(), [](LearnPanel& p, auto& cx) { p.close_guide(cx); });
    ViewWindow window = open(panel, {412, 900});
    shoot_all(window, "list", "side", [&](const Shot& shot, ViewWindow& win) {
        const fw::Bounds card = win.find("open").bounds();
        EXPECT_TRUE(shot.shows(card.at(0.9f, 0.9f), palette().surface_raised));
        // The card's picture is drawn, not the placeholder.
        EXPECT_FALSE(win.try_find({"learn-picture-placeholder"}));
        EXPECT_GT(shot.ink(win.find("learn-progress").bounds(), palette().background), 10);
        EXPECT_GT(shot.ink(win.find("learn-read").bounds(), palette().surface_raised), 5);
        // The list starts at least 16 below the search field; the half unit allows for rounding in
        // the layout.
        EXPECT_LE(win.find("learn-search").bounds().bottom() + 16,
                  win.find("learn-list").bounds().top() + 0.5f);
    });
}

TEST_F(LearnRenders, LargeList) {
    auto panel = LearnPanel::create(harness.app(), Presentation::Large);
    // The window is 900 wide and the host pads 16 on both sides: 900 - 32 = 868.
    set_width(harness.app(), panel, 868);
    ViewWindow window = open(panel, {900, 1500});
    shoot_all(window, "list", "large", [&](const Shot& shot, ViewWindow& win) {
        const fw::Bounds tile = win.find("open").bounds();
        // Halfway across and close to the lower edge, where the tile's own surface is expected and
        // not its picture or text.
        EXPECT_TRUE(shot.shows(tile.at(0.5f, 0.97f), palette().surface_raised));
        // "open" and "export" are the first and the fourth guide. Equal tops mean that the four
        // guides without a group share one row.
        EXPECT_FLOAT_EQ(tile.top(), win.find("export").bounds().top());
        expect_ink(shot, win, "fix");
    });
}

TEST_F(LearnRenders, GermanListAndGuide) {
    // Set before the panel is created, so that its first draw is already German. The language
    // outlives the test, hence the reset at the end.
    i18n::language::store(1);
    auto panel = LearnPanel::create(harness.app(), Presentation::Large);
    set_width(harness.app(), panel, 868);
    ViewWindow window = open(panel, {900, 1500});
    shoot_all(window, "list", "large-german", [&](const Shot& shot, ViewWindow& win) {
        expect_ink(shot, win, "clicks");
        // Only the words after the count are compared, so the number of guides read does not
        // matter here. The total is 4, not the 13 guides of the catalogue.
        EXPECT_NE(text_of(win.find("learn-progress")).find("von 4 gelesen"), std::string::npos);
    });
    // The same window is used again: the open panel has to switch from the list to the guide by
    // itself.
    open_guide(harness.app(), panel, "clicks");
    shoot_all(window, "guide", "large-german", [&](const Shot& shot, ViewWindow& win) {
        EXPECT_GT(shot.ink(win.find("learn-group-list").bounds(), palette().background), 50);
        // "clicks" has index 6 in the catalogue, and positions count from 1.
        EXPECT_EQ(text_of(win.find("learn-position")), "Anleitung 7 von 13");
    });
    i18n::language::store(0);
}

TEST_F(LearnRenders, SearchResults) {
    auto panel = LearnPanel::create(harness.app(), Presentation::Compact);
    set_search(harness.app(), panel, "noise");
    ViewWindow window = open(panel, {412, 700});
    shoot_all(window, "search", "noise", [&](const Shot& shot, ViewWindow& win) {
        expect_ink(shot, win, "noise");
        EXPECT_GT(shot.ink(win.find("learn-search").bounds(), palette().background), 10);
    });
    // A query chosen to match no guide, typed over the earlier one, so the results have to give
    // way to the empty message.
    set_search(harness.app(), panel, "zzqx");
    shoot_all(window, "search", "nothing", [&](const Shot& shot, ViewWindow& win) {
        EXPECT_GT(shot.ink(win.find("learn-empty").bounds(), palette().background), 20);
    });
}

TEST_F(LearnRenders, GuideCompactAndLarge) {
    auto side = LearnPanel::create(harness.app(), Presentation::Compact);
    open_guide(harness.app(), side, "fix");
    ViewWindow window = open(side, {412, 1500});
    shoot_all(window, "guide", "side", [&](const Shot& shot, ViewWindow& win) {
        // A tenth of the way down the button, above its label, so that the plain fill is tested.
        EXPECT_TRUE(shot.shows(win.find("learn-show-me").point(0.5f, 0.1f), palette().primary));
        EXPECT_GT(shot.ink(win.find("learn-body").bounds(), palette().background), 200);
        EXPECT_GT(shot.ink(win.find("learn-picture").bounds(), palette().background), 200);
        // The right padding of the host begins at 412 - 16 = 396. A body that reaches further has
        // failed to wrap; half a unit is left for rounding.
        EXPECT_LE(win.find("learn-body").bounds().right(), 396.5f);
    });
    auto large = LearnPanel::create(harness.app(), Presentation::Large);
    open_guide(harness.app(), large, "noise");
    // 1000 - 2 * 16 = 968, the room the host leaves inside its padding.
    set_width(harness.app(), large, 968);
    ViewWindow wide = open(large, {1000, 1300});
    shoot_all(wide, "guide", "large", [&](const Shot& shot, ViewWindow& win) {
        EXPECT_GT(shot.ink(win.find("learn-group-list").bounds(), palette().background), 50);
        EXPECT_GT(shot.ink(win.find("learn-note").bounds(), palette().background), 50);
        // However wide the panel, the text column stays within 640, and the side column starts at
        // least 40 to the right of it. Both limits allow half a unit for rounding.
        EXPECT_LE(win.find("learn-main").bounds().width(), 640.5f);
        EXPECT_GE(win.find("learn-side").bounds().left(),
                  win.find("learn-main").bounds().right() + 39.5f);
    });
}

// The longest guide body in German, in the narrow side column: it wraps
// inside the column as the English one does.
TEST_F(LearnRenders, GermanGuideInTheSidePanel) {
    i18n::language::store(1);
    auto side = LearnPanel::create(harness.app(), Presentation::Compact);
    open_guide(harness.app(), side, "fix");
    ViewWindow window = open(side, {412, 1700});
    shoot_all(window, "guide", "side-german", [&](const Shot& shot, ViewWindow& win) {
        EXPECT_GT(shot.ink(win.find("learn-body").bounds(), palette().background), 200);
        // The same limit as for the English guide: 412 - 16 = 396, plus half a unit.
        EXPECT_LE(win.find("learn-body").bounds().right(), 396.5f);
        EXPECT_LE(win.find("learn-note").bounds().right(), 396.5f);
    });
    i18n::language::store(0);
}

// The coach mark of "Show me" beside the side panel, as the main window
// shows both; the scrim covers the column around the panel.
TEST_F(LearnRenders, CoachMarkOverTheSidePanel) {
    auto panel = LearnPanel::create(harness.app(), Presentation::Compact);
    open_guide(harness.app(), panel, "noise");
    auto tour = ui::chrome::tour::Tour::create(harness.app());
    ViewWindow window = harness.open({900, 640}, [panel, tour](fw::Window&, fw::App& app) {
        const ui::palette::Palette& p = ui::palette::current(app);
        return fw::div()
            .id("page")
            .size_full()
            .relative()
            .flex()
            .flex_row()
            .bg(p.background)
            .child(fw::div().flex_1().p(16).child(
                fw::div().id("panel").w(160).h(300).ml_auto().bg(p.surface).child(
                    fw::canvas(
                        [](fw::Bounds b, fw::Window& w, fw::App& a) {
                            // Records where the element ended up, under the window's id and the
                            // name "panel". The tour finds the element to point at through such
                            // anchors, so the name has to match the target of the step.
                            ui::chrome::tour::TourAnchors::record(w.id(), "panel", b, a);
                        },
                        [](fw::Bounds, fw::Window&, fw::App&) {})
                        .size_full())))
            .child(fw::div().id("help-column").w(380).h_full().p(16).bg(p.surface).child(panel))
            .child(tour);
    });
    // The anchor is recorded while the window draws, so one draw has to come before the tour
    // starts.
    window.draw();
    window.update([&](auto&, fw::Window& w, auto& cx) {
        tour.update(cx.app(), [&](auto& t, auto& tcx) {
            // Index 5 is "noise", the guide that is open in the panel.
            t.start({coach_step(*catalogue()[5].show_me)}, w, tcx);
        });
    });
    for (const ui::testing::renders::RenderVariant& variant :
         ui::testing::renders::RENDER_VARIANTS) {
        SCOPED_TRACE(variant.name());
        harness.set_theme(variant.theme);
        window.set_scale_factor(variant.scale);
        window.draw();
        // The coach card enters with an animation. Moving the clock on by a second and drawing
        // again shows it at rest, so the shots do not depend on how far the entry has come.
        harness.app().advance_clock(std::chrono::seconds(1));
        window.draw();
        const Shot shot = renders.shoot(harness, window, "guide", "coach-mark", variant);
        const fw::Bounds column = window.find("help-column").bounds();
        // Four units in from the corner lies within the column's padding of 16, clear of the
        // panel's content. The colour expected there is the scrim laid over the column's surface.
        EXPECT_TRUE(shot.shows({column.right() - 4, column.bottom() - 4}, palette().scrim,
                               palette().surface));
    }
}

}  // namespace
}  // namespace shell::learn::testing
