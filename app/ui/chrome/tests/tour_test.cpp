/*
 * Runs the guided tour over a small page and checks where its card goes, how keys move it and how
 * it ends. The page records its target's bounds for the window while drawing, and the tour takes
 * them from there to place the ring, the dimming bands and the card. What the page draws this
 * frame therefore reaches the tour in a later one, and several tests draw twice before they look.
 * Keys the tour does not take reach the page, which logs them, and each ending goes as an event to
 * an entity that keeps a list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/chrome/tour/tour.hpp"
#include "app/ui/testing/view_harness.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::chrome::tour {
namespace {

// The anchor is the name under which an element records its bounds; a name that no element records
// makes the tour pass the step over. The body is the same everywhere, as no test reads it.
TourStep step(std::string anchor, std::string title) {
    return {.anchor = std::make_shared<const std::string>(std::move(anchor)),
            .title = std::make_shared<const std::string>(std::move(title)),
            .body = std::make_shared<const std::string>("Body text.")};
}

TEST(TourPlacement, FirstSideThatFitsThenInsideTheWindow) {
    struct Row {
        const char* where;
        fw::Bounds anchor;
        fw::Size viewport;
        fw::Point card;
    };
    // The card is 300 by 190 px and keeps 16 px from the anchor. Right of the first anchor is 40 +
    // 120 + 16 = 176; left of the second is 1100 - 16 - 300 = 784. Below and above, the card is
    // centred on the anchor: 640 - 150 = 490, with y = 700 - 16 - 190 = 494 above. In the clamped
    // row no side fits, and below, y = 106, is pulled up to 300 - 190 - 8 = 102.
    const Row rows[] = {
        {"right", {{40, 100}, {120, 32}}, {1280, 800}, {176, 100}},
        {"left at the right edge", {{1100, 100}, {160, 32}}, {1280, 800}, {784, 100}},
        {"below a full-width anchor", {{0, 40}, {1280, 48}}, {1280, 800}, {490, 104}},
        {"above at the bottom", {{0, 700}, {1280, 48}}, {1280, 800}, {490, 494}},
        {"top edge, clamped down", {{0, 0}, {1280, 4}}, {1280, 800}, {490, 20}},
        {"left edge", {{0, 300}, {20, 20}}, {1280, 800}, {36, 300}},
        {"small window, clamped", {{100, 80}, {300, 10}}, {500, 300}, {100, 102}},
        {"small window, above", {{100, 280}, {300, 20}}, {500, 300}, {100, 74}},
        {"small window, below", {{0, 0}, {500, 10}}, {500, 300}, {100, 26}},
        {"tiny window", {{0, 0}, {10, 10}}, {200, 100}, {8, 8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        const fw::Point at = place_card(row.anchor, row.viewport);
        EXPECT_FLOAT_EQ(at.x, row.card.x);
        EXPECT_FLOAT_EQ(at.y, row.card.y);
        // The 8 px margin at the top left holds even where the card is larger than the window, as
        // in the last row.
        EXPECT_GE(at.x, 8);
        EXPECT_GE(at.y, 8);
        // 308 and 198 are the card's width and height plus the 8 px margin. In the tiny window
        // they give a negative limit, which the max raises to 8.
        EXPECT_LE(at.x, std::max(8.0f, row.viewport.width - 308));
        EXPECT_LE(at.y, std::max(8.0f, row.viewport.height - 198));
    }
}

// A page with an anchor "target" that records itself each frame (while
// `shows_target` says so), a focusable button, and the tour over it.
class TourTest : public ::testing::Test {
protected:
    void SetUp() override {
        tour = Tour::create(harness.app());
        // An entity is needed to receive events, so a bare list of endings serves as one. The list
        // keeps repeats and order, which lets the tests show that a tour ends exactly once.
        owner = harness.app().new_entity<std::vector<Ending>>(
            [](fw::Context<std::vector<Ending>>&) { return std::vector<Ending>{}; });
        // The subscription is stored in the fixture so that it lasts for the whole test.
        subscription = owner->update(harness.app(), [&](auto&, auto& cx) {
            // The context's type is deduced, so the template keyword is needed for the compiler to
            // read the angle bracket as a template argument list.
            return cx.template subscribe<TourFinished>(
                *tour, [](std::vector<Ending>& v, const TourFinished& e, auto&) {
                    v.push_back(e.ending);
                });
        });
    }
    ui::testing::ViewWindow open(fw::Size size = {1280, 800}) {
        // The callback reads the target's bounds and its flag through the fixture at each draw, so
        // a test can move or hide the target between two draws.
        return harness.open(size, [this](fw::Window&, fw::App&) {
            fw::Div page = fw::div()
                               .id("page")
                               .size_full()
                               .relative()
                               .on_key_down([this](const fw::KeyDownEvent& e, fw::Window&,
                                                   fw::App&) { passed.push_back(e.keystroke.key); })
                               .child(fw::div().id("before").size(20).track_focus(before));
            if (*shows_target) {
                page = std::move(page).child(
                    fw::div()
                        .id("target")
                        .absolute()
                        .left(target.origin.x)
                        .top(target.origin.y)
                        .w(target.size.width)
                        .h(target.size.height)
                        .child(fw::canvas(
                                   [](fw::Bounds b, fw::Window& w, fw::App& a) {
                                       // Recorded under the window's id from the bounds that
                                       // layout gave the canvas, which fills the target.
                                       TourAnchors::record(w.id(), "target", b, a);
                                   },
                                   [](fw::Bounds, fw::Window&, fw::App&) {})
                                   .size_full()));
            }
            // The tour is the last child, so it paints over the page.
            return std::move(page).child(*tour);
        });
    }
    // The next animation frame on the app clock.
    void frame(ui::testing::ViewWindow& window) {
        harness.app().advance_clock(std::chrono::milliseconds(16));
        window.draw();
    }
    // Starts after a first frame, as in the program, where the views have
    // recorded their anchors before a tour starts.
    void start(ui::testing::ViewWindow& window, std::vector<TourStep> steps) {
        window.draw();
        window.update([&](auto&, fw::Window& w, auto&) {
            // The steps are moved into the tour, so this inner function may run only once.
            tour->update(harness.app(),
                         [&](Tour& t, fw::Context<Tour>& cx) { t.start(std::move(steps), w, cx); });
        });
        window.draw();
    }
    // Reads the tour's state afresh, so a result used after a key or a frame is the current one.
    const Tour& read() { return tour->read(harness.app()); }
    const std::vector<Ending>& endings() { return owner->read(harness.app()); }

    ui::testing::ViewHarness harness;
    std::optional<fw::Entity<Tour>> tour;
    std::optional<fw::Entity<std::vector<Ending>>> owner;
    std::optional<fw::Subscription> subscription;
    std::shared_ptr<bool> shows_target = std::make_shared<bool>(true);
    // The same anchor and window size as the first placement row, so the card is expected at (176,
    // 100).
    fw::Bounds target{{40, 100}, {120, 32}};
    fw::FocusHandle before = fw::FocusHandle::create();
    std::vector<std::string> passed;
};

TEST_F(TourTest, StartingWithNoStepsStaysIdleAndKeepsTheFocus) {
    auto window = open();
    // The focus is put on the page first, so that the checks can tell a tour that left it alone
    // from one that took it and lost it.
    window.update([&](auto&, fw::Window& w, auto&) { fw::focus(w, before); });
    start(window, {});
    EXPECT_FALSE(read().current.has_value());
    EXPECT_EQ(window.focused(), before);
    EXPECT_FALSE(window.try_find({"tour"}).has_value());
}

TEST_F(TourTest, DrawsTheCardBesideTheAnchorAndWalksTheSteps) {
    auto window = open();
    window.update([&](auto&, fw::Window& w, auto&) { fw::focus(w, before); });
    start(window, {step("target", "One"), step("target", "Two")});
    harness.app().advance_clock(std::chrono::milliseconds(200));  // past the entry
    window.draw();
    const auto card = window.find({"tour", "coach"});
    EXPECT_EQ(card.bounds().origin, (fw::Point{176, 100}));
    EXPECT_EQ(card.bounds().size.width, 300);
    // The ring stands 4 px outside the target on each side: 40 - 4 = 36, 100 - 4 = 96, 120 + 8 =
    // 128 and 32 + 8 = 40. The left band fills the space from the window's edge to the ring at the
    // same height.
    EXPECT_EQ(window.find({"tour", "tour-ring"}).bounds(), (fw::Bounds{{36, 96}, {128, 40}}));
    EXPECT_EQ(window.find({"tour", "tour-band-left"}).bounds(), (fw::Bounds{{0, 96}, {36, 40}}));
    EXPECT_EQ(window.find({"tour", "coach", "tour-counter"}).children().front().text(),
              "Step 1 of 2");
    EXPECT_FALSE(window.try_find({"tour", "coach", "tour-buttons", "tour-back"}).has_value());
    // The tour takes the focus when it starts, which is how the keys below reach it.
    EXPECT_EQ(window.focused(), read().focus_handle);

    window.key("right");
    frame(window);
    EXPECT_EQ(read().current, 1u);
    EXPECT_TRUE(window.try_find({"tour", "coach", "tour-buttons", "tour-back"}).has_value());
    // On the last step the forward button changes its label, so the text is searched for in the
    // dump of the whole tree.
    EXPECT_NE(window.dump().find("Done"), std::string::npos);
    window.key("ctrl-left");  // modifiers do not matter
    EXPECT_EQ(read().current, 0u);
    window.key("left");  // nothing to go back to, and still not passed on
    EXPECT_EQ(read().current, 0u);
    window.key("x");
    // The arrow keys pressed before were taken by the tour, even the one that had no effect; only
    // the unknown key came through.
    EXPECT_EQ(passed, std::vector<std::string>{"x"});

    // The first press goes from step 0 to step 1, the second finishes the tour.
    window.key("enter");
    window.key("enter");
    EXPECT_FALSE(read().current.has_value());
    EXPECT_EQ(endings(), std::vector<Ending>{Ending::Completed});
    // The focus returns to the element that had it before the start.
    EXPECT_EQ(window.focused(), before);
    frame(window);
    EXPECT_FALSE(window.try_find({"tour"}).has_value());
}

TEST_F(TourTest, EscapeSkipsTheTour) {
    auto window = open();
    start(window, {step("target", "One"), step("target", "Two")});
    window.key("escape");
    EXPECT_FALSE(read().current.has_value());
    EXPECT_EQ(endings(), std::vector<Ending>{Ending::Skipped});
    // The key that ends the tour is taken too and does not reach the page.
    EXPECT_TRUE(passed.empty());
}

// An anchor that is never laid out: three renders draw nothing and ask for
// another frame, the fourth passes the step over; on the last step that
// ends the tour as completed.
TEST_F(TourTest, AMissingAnchorIsRedrawnThreeTimesThenSkipped) {
    auto window = open();
    // Starting draws once, which is the first miss, so the loop below counts on from 2.
    start(window, {step("nowhere", "Lost"), step("nowhere", "Lost too")});
    for (int render = 2; render <= 3; ++render) {
        frame(window);
        EXPECT_EQ(read().current, 0u) << render;
        EXPECT_EQ(read().missed_frames, render);
    }
    EXPECT_FALSE(window.try_find({"tour"}).has_value());
    frame(window);  // the fourth miss
    // The step is passed over outside the render that noticed the fourth miss, so the pending work
    // has to run before the state is read.
    harness.app().run_until_parked();
    EXPECT_EQ(read().current, 1u);
    EXPECT_EQ(read().missed_frames, 1);  // the new step's first render, counted afresh
    // The second step already has one miss, so three frames are enough to end the tour. The fourth
    // draws an idle tour and must not add another ending.
    for (int render = 0; render < 4; ++render) {
        frame(window);
        harness.app().run_until_parked();
    }
    EXPECT_FALSE(read().current.has_value());
    EXPECT_EQ(endings(), std::vector<Ending>{Ending::Completed});
}

TEST_F(TourTest, AnAnchorThatComesBackIsShownAgain) {
    auto window = open();
    *shows_target = false;
    // A single step, so passing it over would end the tour.
    start(window, {step("target", "One")});
    EXPECT_FALSE(window.try_find({"tour"}).has_value());
    *shows_target = true;
    frame(window);  // records the anchor again
    frame(window);
    EXPECT_TRUE(window.try_find({"tour", "coach"}).has_value());
    // The misses stayed below four, so the step is still the current one.
    EXPECT_EQ(read().current, 0u);
}

// The watcher sees the anchor move after the tour drew and asks for the
// next frame, so ring and card follow it one frame late.
TEST_F(TourTest, TheRingFollowsAnAnchorThatMoves) {
    auto window = open();
    start(window, {step("target", "One")});
    frame(window);
    target = {{300, 400}, {50, 20}};
    // Changing the fixture's bounds does not tell the window anything, so a redraw has to be asked
    // for.
    window.update([](auto&, fw::Window& w, auto&) { w.refresh(); });
    window.draw();
    // The draw before recorded the new bounds; this one places the ring by them, 300 - 4 = 296 and
    // 400 - 4 = 396.
    frame(window);
    EXPECT_EQ(window.find({"tour", "tour-ring"}).bounds(), (fw::Bounds{{296, 396}, {58, 28}}));
}

TEST_F(TourTest, DimmingBandsNeverGetNegativeSizes) {
    // Less than the ring's 4 px from the corner: the ring would start at 2 - 4 = -2, and the left
    // and top bands would get that as their size. They are held at 0.
    target = {{2, 2}, {100, 30}};
    auto window = open();
    start(window, {step("target", "Edge")});
    frame(window);
    EXPECT_EQ(window.find({"tour", "tour-band-left"}).bounds().size.width, 0);
    EXPECT_EQ(window.find({"tour", "tour-band-top"}).bounds().size.height, 0);
}

}  // namespace
}  // namespace ui::chrome::tour
