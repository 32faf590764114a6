// The window root: sheets trap the focus and give it back, stack, close on
// Escape; dialogs close with a fade and stop counting as open at once.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/pack/controls.hpp"
#include "framework/pack/motion.hpp"
#include "framework/pack/tests/pack_window.hpp"
#include "framework/pack/text_input.hpp"

namespace fw::pack {
namespace {

using namespace std::chrono_literals;
using testing::TestApp;

// A sheet view with two fields; its release is counted.
struct NameSheet {
    Entity<TextInputState> first;
    Entity<TextInputState> second;
    // Shared with the test, which can therefore read the count after the view itself is gone.
    std::shared_ptr<int> released;
    ~NameSheet() {
        // A moved-from view has an empty pointer, so temporaries left behind by a move are not
        // counted; the count goes up once for each view that really ends.
        if (released) {
            ++*released;
        }
    }
    NameSheet(Entity<TextInputState> a, Entity<TextInputState> b, std::shared_ptr<int> counter)
        : first(std::move(a)), second(std::move(b)), released(std::move(counter)) {}
    // Has to be declared because the destructor above suppresses the implicit move constructor. A
    // copy made instead would share the counter and add its own destruction to the count.
    NameSheet(NameSheet&&) = default;

    AnyElement render(Window&, Context<NameSheet>&) {
        return into_any_element(div()
                                    .flex_col()
                                    .gap(12)
                                    .child(text_input("first", first))
                                    .child(text_input("second", second))
                                    .child(button("sheet-cancel")
                                               .label("Cancel")
                                               .on_click([](const ClickEvent&, Window& w, App& a) {
                                                   // Names no sheet. With two sheets stacked, pressing
                                                   // the button in the upper one closes that one, as
                                                   // the stacking test checks.
                                                   close_sheet(w, a);
                                               })));
    }
};

// f(Window&, App&) in an update of the window alone, as a listener runs.
template <class F>
auto in_window(TestApp& app, testing::TestWindow<Root>& win, F f) {
    auto result = AnyWindowHandle(win.handle()).update(app, f);
    // Lets the pending work finish before returning, so that callers can look at the window
    // straight away and find the sheet or dialog drawn and focused.
    app.run_until_parked();
    return *result;
}

struct Page {
    FocusHandle before = FocusHandle::create();
    FocusHandle after = FocusHandle::create();
    // Counts presses that got through to the page, which shows whether a sheet or a fading dialog
    // lets them pass.
    int clicks = 0;
};

auto page_window(TestApp& app, Page& page) {
    return testing::open_pack_window(app, {600, 400}, [&](Window&, App&) {
        return div()
            .flex()
            .gap(10)
            .p(10)
            .child(div()
                       .id("before")
                       .size(40)
                       .track_focus(page.before)
                       .on_click([&](const ClickEvent&, Window&, App&) { ++page.clicks; }))
            .child(div().id("after").size(40).track_focus(page.after));
    });
}

// The returned handle keeps the view alive as long as the caller holds it. A test that counts
// releases has to drop it or ignore it first.
Entity<NameSheet> open_name_sheet(TestApp& app, testing::TestWindow<Root>& win,
                                  std::shared_ptr<int> released) {
    Entity<NameSheet> sheet = app.new_entity<NameSheet>([&](Context<NameSheet>&) {
        return NameSheet(TextInputState::create(app), TextInputState::create(app), released);
    });
    // Opened through an update of the window, since that provides both the window and the app that
    // open_sheet asks for. The number is the card's width.
    in_window(app, win, [&](Window& w, App& a) { open_sheet(w, a, sheet, 400); });
    return sheet;
}

TEST(Sheets, TrapTheFocusAndEscapeClosesThemAndRestoresIt) {
    TestApp app;
    Page page;
    auto win = page_window(app, page);
    // Focuses the page's first element and also counts as its first click, hence the expected
    // total of 1 further down.
    win.click(win.find("before").point(0.5, 0.5));
    ASSERT_TRUE(page.before.is_focused(win.window()));
    auto released = std::make_shared<int>(0);
    {
        // The inner scope ends this handle before Escape is pressed, so that closing the sheet can
        // release the view.
        Entity<NameSheet> sheet = open_name_sheet(app, win, released);
        const FocusHandle first = sheet.read(app).first.read(app).focus_handle();
        const FocusHandle second = sheet.read(app).second.read(app).focus_handle();
        EXPECT_EQ(win.find("card").bounds().width(), 400);
        EXPECT_FALSE(page.before.is_focused(win.window()));  // the sheet has it
        // Opening moved the focus into the sheet but not yet onto a field, so the first Tab
        // arrives at the first one. The order is then second field, Cancel and back to the first.
        win.key("tab");
        EXPECT_TRUE(first.is_focused(win.window()));
        win.key("tab");
        EXPECT_TRUE(second.is_focused(win.window()));
        win.key("tab");
        EXPECT_FALSE(second.is_focused(win.window()));  // the Cancel button has it
        EXPECT_FALSE(first.is_focused(win.window()));
        win.key("tab");  // wraps inside the sheet, never to the page
        EXPECT_TRUE(first.is_focused(win.window()));
        // Going backwards wraps too: from the first field to Cancel, then to the second field.
        win.key("shift-tab");
        win.key("shift-tab");
        EXPECT_TRUE(second.is_focused(win.window()));
        // The scrim takes presses and does nothing.
        win.click(win.find("before").point(0.5, 0.5));
        EXPECT_EQ(page.clicks, 1);  // only the click that focused it
        EXPECT_EQ(in_window(app, win,
                            [](Window& w, App& a) { return Root::of(w).read(a).sheet_count(); }),
                  1u);
        // A press on the scrim leaves the focus in the sheet, on the field that had it.
        EXPECT_TRUE(second.is_focused(win.window()));
        // A press on a field inside the card gives it the focus.
        win.click(win.find("first").point(0.5, 0.5));
        EXPECT_TRUE(first.is_focused(win.window()));
    }
    win.key("escape");
    EXPECT_FALSE(win.try_find({"card"}).has_value());
    EXPECT_TRUE(page.before.is_focused(win.window()));
    EXPECT_EQ(*released, 1);  // the root held the only handle
    // Moves on from the restored element to its neighbour, so the trap has gone together with the
    // sheet.
    win.key("tab");
    EXPECT_TRUE(page.after.is_focused(win.window()));  // Tab reaches the page again
}

TEST(Sheets, StackAndCloseTopmostFirst) {
    TestApp app;
    Page page;
    auto win = page_window(app, page);
    win.click(win.find("before").point(0.5, 0.5));
    auto released = std::make_shared<int>(0);
    // The returned handle is dropped at once, here and for the second sheet, which leaves the
    // root's handles to decide when the views are released.
    open_name_sheet(app, win, released);
    win.key("tab");  // into the first sheet's first field
    // Remembered before the second sheet opens; closing that one should give the focus back to
    // this field and not to the page.
    std::optional<FocusHandle> in_first = win.focused();
    open_name_sheet(app, win, released);
    EXPECT_EQ(win.find_all({"card"}).size(), 2u);
    win.key("tab");
    win.key("tab");
    win.key("tab");  // stays in the topmost sheet
    EXPECT_NE(win.focused(), in_first);
    win.click(
        win.find({ElementId("sheet", 1), "card", "sheet-content", "sheet-cancel"}).point(0.5, 0.5));
    EXPECT_EQ(win.find_all({"card"}).size(), 1u);
    EXPECT_EQ(win.focused(), in_first);
    win.key("escape");
    EXPECT_TRUE(page.before.is_focused(win.window()));
    // Both views share one counter, so 2 means that each was released once.
    EXPECT_EQ(*released, 2);
}

TEST(Dialogs, AClosingDialogIsNotCountedAndFadesOut) {
    TestApp app;
    Page page;
    auto win = page_window(app, page);
    win.click(win.find("before").point(0.5, 0.5));
    std::vector<std::string> log;
    // Asks the window anew on each call, so the same helper gives the state before opening, while
    // open and while fading.
    auto has_modal = [&] {
        return in_window(app, win, [](Window& w, App& a) { return has_open_modal(w, a); });
    };
    EXPECT_FALSE(has_modal());
    in_window(app, win, [&](Window& w, App& a) {
        return add_dialog(
            w, a, [](Window&, App&) { return into_any_element(text("Connect?")); }, 360,
            [&](Window&, App&) { log.push_back("closed"); });
    });
    EXPECT_TRUE(has_modal());
    EXPECT_EQ(win.find("dialog-content").text(), "Connect?");
    win.key("escape");
    // The callback has run as soon as Escape is handled; the clock has not been advanced, so it
    // does not wait for the fade.
    EXPECT_EQ(log, (std::vector<std::string>{"closed"}));
    EXPECT_FALSE(has_modal());                          // closing: no longer open
    EXPECT_TRUE(win.try_find({"card"}).has_value());    // but still fading
    EXPECT_TRUE(page.before.is_focused(win.window()));  // the focus is back already
    win.click(win.find("before").point(0.5, 0.5));      // and the page takes input
    // One click came from focusing the element at the start, the other went through while the card
    // was still on screen.
    EXPECT_EQ(page.clicks, 2);
    app.advance_clock(60ms);
    // Sixty milliseconds in, the card is partly transparent but still present. Another 80 bring
    // the total to 140, by which time the fade is over and the card is removed.
    EXPECT_LT(win.find({ElementId("dialog", 1)}).style().opacity, 1.0f);
    app.advance_clock(80ms);
    EXPECT_FALSE(win.try_find({"card"}).has_value());
}

// Asked for by the system or by the program's own choice.
TEST(Dialogs, WithReducedMotionAClosingDialogGoesAtOnce) {
    enum class AskedBy { System, Program };
    for (const AskedBy asked : {AskedBy::System, AskedBy::Program}) {
        TestApp app;
        // The two settings are separate calls, one for what the system reports and one for the
        // program's preference. Each round uses a new app, so that one setting cannot hide a
        // failure of the other.
        if (asked == AskedBy::System) {
            app.set_reduced_motion(true);
        } else {
            set_reduced_motion_preference(true, app);
        }
        Page page;
        auto win = page_window(app, page);
        in_window(app, win, [&](Window& w, App& a) {
            return add_dialog(
                w, a, [](Window&, App&) { return into_any_element(text("Hi")); }, 300);
        });
        EXPECT_TRUE(win.try_find({"card"}).has_value());
        win.key("escape");
        // The clock is never advanced in this test, so a card that faded would still be found
        // here.
        EXPECT_FALSE(win.try_find({"card"}).has_value())
            << (asked == AskedBy::System ? "system" : "program");
    }
}

TEST(Dialogs, TheCloseButtonRunsOnCloseAndASheetCountsAsModal) {
    TestApp app;
    Page page;
    auto win = page_window(app, page);
    int closes = 0;
    in_window(app, win, [&](Window& w, App& a) {
        return add_dialog(
            w, a, [](Window&, App&) { return into_any_element(text("Hi")); }, 300,
            [&](Window&, App&) { ++closes; });
    });
    win.click(win.find("dialog-close").point(0.5, 0.5));
    EXPECT_EQ(closes, 1);
    auto released = std::make_shared<int>(0);
    open_name_sheet(app, win, released);
    // The closed dialog no longer counts, even if its card is still fading, so the answer comes
    // from the sheet.
    EXPECT_TRUE(in_window(app, win, [](Window& w, App& a) { return has_open_modal(w, a); }));
}

TEST(RootDeathTest, AWindowWithoutARootIsAProgrammingError) {
    // The statement runs in a child process, so the app and the window are built inside it and the
    // abort does not end the test run. The window is opened without the pack's root, which makes
    // the lookup fail with the message below.
    EXPECT_DEATH(
        {
            TestApp app;
            auto win = fw::testing::open_element_window(app, {100, 100},
                                                        [](Window&, App&) { return div(); });
            win.update([](fw::testing::ElementRoot&, Window& w,
                          Context<fw::testing::ElementRoot>&) { (void)Root::of(w); });
        },
        "the window has no pack::Root");
}

}  // namespace
}  // namespace fw::pack
