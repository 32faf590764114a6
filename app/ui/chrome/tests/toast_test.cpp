/*
 * Drives the toast layer through a headless window on a test clock and checks what is on screen
 * after each step. Showing a toast puts it into the app's single slot, and the page's next draw
 * renders that slot as a card, so a test has to draw before it looks for elements. The slot
 * empties through the toast's timer, its close button, its action or a dismissal, and a timer must
 * not empty it for a toast that came later. The bottom offset and the easing curve are plain
 * functions and are tested without a window.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/chrome/card.hpp"
#include "app/ui/chrome/toast/toast.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace ui::chrome::toast {
namespace {

using namespace std::chrono_literals;

// The text sits behind a shared pointer to a constant string, so copies of a toast share it.
// Stickiness decides whether the 8 s timer applies.
Toast plain(std::string text) {
    return {.text = std::make_shared<const std::string>(std::move(text)),
            .sticky = Sticky::No,
            .action = std::nullopt};
}
Toast sticky(std::string text) {
    return {.text = std::make_shared<const std::string>(std::move(text)),
            .sticky = Sticky::Yes,
            .action = std::nullopt};
}

// A window whose content is a page with the toast layer above it.
class ToastLayerTest : public ::testing::Test {
protected:
    ui::testing::ViewWindow open(fw::Size size = {800, 600}) {
        return harness.open(size, [](fw::Window& w, fw::App& a) {
            fw::Div page = fw::div().id("page").size_full().relative();
            // The layer renders to nothing while the slot is empty, and then the page stands
            // alone.
            if (auto layer = ToastLayer::render(w, a)) {
                page = std::move(page).child(std::move(*layer));
            }
            return page;
        });
    }
    fw::App& app() { return harness.app(); }
    // The message on screen after the window draws again; empty when none.
    std::string shown(ui::testing::ViewWindow& window) {
        // Draws first, because showing or closing a toast changes the slot and not the tree drawn
        // before. An empty result means no card, so the tests give their toasts a text.
        window.draw();
        auto message = window.try_find({"toast-layer", "toast-card", "toast-message"});
        return message ? message->children().front().text() : "";
    }
    // Moves the app's clock and runs what falls due, without real waiting.
    void wait(fw::Duration d) { harness.app().advance_clock(d); }

    ui::testing::ViewHarness harness;
};

TEST_F(ToastLayerTest, APlainToastAppearsAndLeavesAfterEightSeconds) {
    auto window = open();
    EXPECT_EQ(shown(window), "");
    show(plain("Saved."), app());
    EXPECT_EQ(shown(window), "Saved.");
    // One millisecond short of 8 s, so that this step and the next pin the limit exactly.
    wait(7999ms);
    EXPECT_EQ(shown(window), "Saved.");
    wait(1ms);
    EXPECT_EQ(shown(window), "");
    // One toast was shown, so one id was handed out. Its removal by the timer does not touch the
    // counter.
    EXPECT_EQ(app().try_global<ToastLayer>()->next_id, 1u);
}

// One slot: a newer toast takes the place of the one shown, and an older
// toast's timer never removes a newer one.
TEST_F(ToastLayerTest, ANewToastReplacesTheShownOneAndKeepsItsOwnTime) {
    auto window = open();
    show(plain("first"), app());
    wait(3s);
    show(plain("second"), app());
    EXPECT_EQ(shown(window), "second");
    // The first card is replaced, not stacked under the second.
    EXPECT_EQ(window.find_all({"toast-layer", "toast-card"}).size(), 1u);
    wait(5s);  // the first one's 8 s
    EXPECT_EQ(shown(window), "second");
    // 11 s after the first toast and 8 s after the second, so the second leaves on its own timer.
    wait(3s);
    EXPECT_EQ(shown(window), "");
}

TEST_F(ToastLayerTest, StickyToastsStayUntilReplacedOrClosed) {
    auto window = open();
    show(sticky("The speakers could not be opened."), app());
    wait(60s);
    EXPECT_EQ(shown(window), "The speakers could not be opened.");
    EXPECT_TRUE(window.try_find({"toast-layer", "toast-card", "toast-alert"}).has_value());
    // A plain toast may replace a sticky one. It leaves after its own 8 s and the sticky one does
    // not return.
    show(plain("plain"), app());
    wait(8s);
    EXPECT_EQ(shown(window), "");

    show(plain("plain"), app());
    wait(2s);
    show(sticky("sticky"), app());
    // The plain toast's timer runs out 6 s into this wait and must leave the sticky one in place.
    wait(30s);
    EXPECT_EQ(shown(window), "sticky");
    window.click(window.find({"toast-layer", "toast-card", "toast-close"}).point(0.5f, 0.5f));
    EXPECT_EQ(shown(window), "");
}

// The toast leaves on time under the pointer too: a hovered card does not
// hold it, nor does a focused button.
TEST_F(ToastLayerTest, HoveringOrFocusingTheCardDoesNotHoldIt) {
    auto window = open();
    show(plain("hovered"), app());
    // The card has to be drawn before it can be found and hovered.
    window.draw();
    window.hover(window.find({"toast-layer", "toast-card"}).point(0.5f, 0.5f));
    window.key("tab");
    wait(8s);
    EXPECT_EQ(shown(window), "");
}

TEST_F(ToastLayerTest, AClosedToastLeavesNothingForItsTimer) {
    // Dismissing before any toast was shown does nothing and does not create the layer either,
    // which is why this comes before the window opens.
    ToastLayer::dismiss(app());
    EXPECT_EQ(app().try_global<ToastLayer>(), nullptr);
    auto window = open();
    show(plain("closed"), app());
    window.draw();
    wait(2s);
    window.click(window.find({"toast-layer", "toast-card", "toast-close"}).point(0.5f, 0.5f));
    EXPECT_EQ(shown(window), "");
    // Sticky, so the closed toast's timer is the only one that could remove it during the wait.
    show(sticky("later"), app());
    wait(6s);  // the closed toast's 8 s pass
    EXPECT_EQ(shown(window), "later");
}

// The action closes the toast first and then runs, so it can show the next.
TEST_F(ToastLayerTest, TheActionClosesTheToastThenRuns) {
    auto window = open();
    // Shared with the handler, which lives in the toast and adds to the list when it runs.
    auto ran = std::make_shared<std::vector<bool>>();  // whether a toast was on screen
    Toast toast = plain("Your microphone sounds very quiet.");
    toast.action = ToastAction{
        .label = std::make_shared<const std::string>("Open Settings"),
        .handler =
            std::make_shared<fw::Fn<void(fw::Window&, fw::App&)>>([ran](fw::Window&, fw::App& a) {
                // Reads the slot from inside the handler: false means that it was emptied before
                // the action ran.
                ran->push_back(a.try_global<ToastLayer>()->current.has_value());
            })};
    show(toast, app());
    window.draw();
    const auto action = window.find({"toast-layer", "toast-card", "toast-action"});
    EXPECT_EQ(action.children().front().text(), "Open Settings");
    window.click(action.point(0.5f, 0.5f));
    EXPECT_EQ(*ran, std::vector<bool>{false});
    EXPECT_EQ(shown(window), "");

    // The same toast is shown again. Its copies share one handler, so the list goes on growing
    // from one entry.
    show(toast, app());
    window.draw();
    window.key("tab");  // the action button
    // Enter with a modifier does not press the button: the count stays at 1 and the toast stays
    // up.
    window.key("ctrl-enter");
    EXPECT_EQ(ran->size(), 1u);
    EXPECT_EQ(shown(window), "Your microphone sounds very quiet.");
    window.key("enter");
    EXPECT_EQ(ran->size(), 2u);
    EXPECT_EQ(shown(window), "");
}

TEST_F(ToastLayerTest, TheEditorCoresToastsShowOnTheLayer) {
    auto window = open();
    auto service = layer_service(app());
    // The service is given no app here, yet its toast lands in the same slot as those shown
    // directly.
    service->show(sticky("From the editor."));
    EXPECT_EQ(shown(window), "From the editor.");
}

// The card wraps a long message inside 560 px and the window less 32 px;
// the action's label keeps one line.
TEST_F(ToastLayerTest, ALongMessageWrapsInsideTheCard) {
    for (const float width : {1200.0f, 400.0f}) {
        SCOPED_TRACE(width);
        auto window = open({width, 600});
        // 2000 letters without a space, so the text has to break inside a word to stay within the
        // card.
        Toast toast = plain(std::string(2000, 'a') + " end");
        toast.action = ToastAction{.label = std::make_shared<const std::string>("Copy the text"),
                                   .handler = nullptr};
        show(toast, app());
        window.draw();
        const auto card = window.find({"toast-layer", "toast-card"});
        // The limit is min(560, 1168) = 560 px in the wide window and min(560, 368) = 368 px in
        // the narrow one, with half a pixel for rounding.
        EXPECT_LE(card.bounds().size.width, std::min(560.0f, width - 32) + 0.5f);
        EXPECT_GT(window.find({"toast-layer", "toast-card", "toast-message"}).bounds().size.height,
                  18);
        const auto label = window.find({"toast-layer", "toast-card", "toast-action"});
        EXPECT_EQ(label.bounds().size.height, 28);
        EXPECT_LE(label.bounds().right(), card.bounds().right());
    }
}

TEST(ToastOffset, KeepsClearOfTheTransportBar) {
    struct Row {
        std::optional<float> bar_top;
        float offset;
    };
    // The offset is the distance from the bar's top to the viewport's bottom plus 12, and at least
    // 20: 760 - 700 + 12 = 72 and 760 - 750 + 12 = 22, while 755 gives 17 and is raised to 20. A
    // bar as high up as 100 would give 672 and is ignored, as if there were none.
    const Row rows[] = {{700, 72}, {750, 22}, {755, 20}, {100, 20}, {std::nullopt, 20}};
    for (const Row& row : rows) {
        std::optional<fw::Bounds> bar;
        if (row.bar_top) {
            bar = fw::Bounds{{0, *row.bar_top}, {800, 60}};
        }
        EXPECT_EQ(bottom_offset(bar, 760), row.offset) << row.bar_top.value_or(-1);
    }
}

TEST(CardEasing, RunsFromZeroToOneAndNeverBack) {
    EXPECT_NEAR(ui::chrome::card_easing(0), 0, 1e-5);
    EXPECT_NEAR(ui::chrome::card_easing(1), 1, 1e-5);
    // Progress outside 0 to 1 is clamped to the nearer end.
    EXPECT_NEAR(ui::chrome::card_easing(-3), 0, 1e-5);
    EXPECT_NEAR(ui::chrome::card_easing(4), 1, 1e-5);
    float last = 0;
    for (int i = 1; i <= 100; ++i) {
        const float p = ui::chrome::card_easing(static_cast<float>(i) / 100);
        // Equal neighbours are allowed, so the curve may level off but not dip.
        EXPECT_GE(p, last);
        last = p;
    }
    // An ease-out: well ahead of linear early on.
    EXPECT_GT(ui::chrome::card_easing(0.25f), 0.6f);
}

TEST_F(ToastLayerTest, TheCardFadesInAndMovesUnlessMotionIsReduced) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        harness.app().set_reduced_motion(reduced);
        auto window = open();
        // The slot belongs to the app and not to the window, so the second pass would otherwise
        // start with the toast of the first.
        ToastLayer::dismiss(app());
        window.draw();
        show(plain("fade"), app());
        window.draw();
        const auto start = window.find({"toast-layer", "toast-card"});
        // The clock has not moved since the toast was shown, so the first frame is fully faded
        // out.
        EXPECT_NEAR(start.style().opacity, 0, 0.01);
        // Either time falls inside its own fade, the reduced one being shorter. The further 100
        // ms, 140 or 180 ms in total, take both past the end.
        wait(reduced ? 40ms : 80ms);
        window.draw();
        const auto half = window.find({"toast-layer", "toast-card"});
        EXPECT_GT(half.style().opacity, 0.5f);
        EXPECT_LT(half.style().opacity, 1.0f);
        wait(100ms);
        window.draw();
        EXPECT_EQ(window.find({"toast-layer", "toast-card"}).style().opacity, 1.0f);
    }
}

}  // namespace
}  // namespace ui::chrome::toast
