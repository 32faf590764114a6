// Step 4: hitboxes, mouse phases, occlusion, clicks, state layers, window
// listeners, cursors; focus, key order, actions.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/element_window.hpp"
#include "framework/testing/keyboard_layout.hpp"
#include "framework/view/elements.hpp"
#include "framework/view/keyed_focus.hpp"

// Drives the view layer the way a user would and checks the outcome: each test builds an element
// tree in a test window, feeds it scripted pointer, key, scroll, drag or clock input, and reads
// back logs, focus, styles, bounds or offsets. The builder closure given to open_element_window
// reads the test's locals by reference, so those locals are declared before the window, and a
// changed flag shows up once refresh() has led to a new frame. Listeners mostly append to a log
// whose exact order is the assertion. The actions declared here are what the key bindings and
// direct dispatches trigger.
FW_ACTION(sound, PlayPause)
FW_ACTION(sound, Undo)
FW_ACTION(fw_test, NextField)

namespace fw {
namespace {

using namespace std::chrono_literals;
using testing::TestApp;
using Log = std::vector<std::string>;

// A box that logs every mouse-down phase it sees.
Div logging(const char* id, Log& log, bool stop_in_capture = false) {
    // The listeners keep id as a bare pointer and log as a reference, so pass a string literal and
    // a log that outlives the window. Both phases are logged by the same element, which is what
    // lets a test read the whole route of one press from a single vector.
    return div()
        .id(id)
        .capture_mouse_down(MouseButton::Left,
                            [&log, id, stop_in_capture](const MouseDownEvent&, Window& w, App&) {
                                log.push_back(std::string("capture ") + id);
                                // Stopping during capture ends the capture walk for elements
                                // further in and also cancels the whole bubble phase, so the
                                // "bubble" entry of this same element is not logged either.
                                if (stop_in_capture) {
                                    stop_propagation(w);
                                }
                            })
        .on_mouse_down(MouseButton::Left, [&log, id](const MouseDownEvent&, Window&, App&) {
            log.push_back(std::string("bubble ") + id);
        });
}

// The window-wide listener is registered while the canvas paints. The canvas is the first child,
// so it paints before "outer" and "inner"; its listener is therefore first in capture and, because
// bubble runs the same list backwards, last in bubble. Moving the canvas behind the logging boxes
// would change the expected order.
TEST(MouseDispatch, CaptureRunsInPaintOrderAndBubbleInReverse) {
    struct Case {
        const char* name;
        bool stop_in_inner_capture;
        Log expected;
    };
    std::vector<Case> cases = {
        {"both phases",
         false,
         {"capture window", "capture outer", "capture inner", "bubble inner", "bubble outer",
          "bubble window"}},
        {"stop in the inner capture ends both",
         true,
         {"capture window", "capture outer", "capture inner"}},
    };
    // Every case gets its own app, log and window, so click counts, hover and focus from one case
    // cannot leak into the next.
    for (const Case& c : cases) {
        TestApp app;
        Log log;
        auto win = testing::open_element_window(app, {200, 200}, [&](Window&, App&) {
            return div()
                .size_full()
                .child(canvas(nullptr,
                              [&](Bounds, Window& w, App&) {
                                  on_mouse_event<MouseDownEvent>(
                                      w, [&](const MouseDownEvent&, DispatchPhase phase, Window&,
                                             App&) {
                                          log.push_back(phase == DispatchPhase::Capture
                                                            ? "capture window"
                                                            : "bubble window");
                                      });
                              })
                           .absolute()
                           .size_full())
                .child(logging("outer", log)
                           .size(100)
                           .child(logging("inner", log, c.stop_in_inner_capture).size(50)));
        });
        // Inner is 50 square at the top left of outer, so its middle is (25, 25) and the press
        // lies within both boxes. Capture goes from outer to inner, bubble from inner to outer.
        win.mouse_down(win.find("inner").point(0.5, 0.5));
        EXPECT_EQ(log, c.expected) << c.name;
        log.clear();
        // Outer ends at 100, so (150, 150) hits neither box, and the stop in the inner capture
        // cannot run. Both cases must then log the same two window entries.
        win.mouse_down(win.point(150, 150));  // outside both: only the window
        EXPECT_EQ(log, (Log{"capture window", "bubble window"})) << c.name;
    }
}

// The cover has no listeners or background of its own; occlude() alone must keep the press and the
// hover style from the box below. It is 60 square over a box 100 square, which leaves a strip from
// 60 to 100 where the lower box can still be reached.
TEST(MouseDispatch, AnOccludingElementBlocksInputAndHoverBeneathIt) {
    TestApp app;
    Log log;
    auto win = testing::open_element_window(app, {200, 200}, [&](Window&, App&) {
        return div()
            .relative()
            .size_full()
            .child(logging("under", log).size(100).hover([](StyleLayer s) {
                return std::move(s).bg(rgb(0xff0000));
            }))
            .child(div().id("cover").absolute().top(0).left(0).size(60).occlude());
    });
    win.mouse_down(win.point(30, 30));  // over the cover
    EXPECT_EQ(log, Log{});
    // The style's background is optional, and "under" sets none outside its hover layer. An empty
    // value therefore proves the hover layer was not applied, without comparing colours.
    EXPECT_FALSE(win.find("under").style().background);
    win.mouse_down(win.point(80, 80));  // beside it
    EXPECT_EQ(log, (Log{"capture under", "bubble under"}));
    // No separate pointer move is sent: the press at (80, 80) is itself enough to put the pointer
    // over "under" and bring in the hover layer.
    EXPECT_EQ(win.find("under").style().background, rgb(0xff0000));
}

// A row that keeps an item laid out but hidden (to measure it) under a
// shown one: a press on the shown one reaches only it.
TEST(MouseDispatch, NothingInsideAnInvisibleElementIsHit) {
    // The "measured" button has the same size and place as "shown" and comes later in the tree, so
    // it would be the topmost hit if it counted. It sits two levels below the invisible box, which
    // checks that invisibility holds for descendants and not just for the element it was set on.
    TestApp app;
    std::vector<std::string> clicks;
    auto win = testing::open_element_window(app, {200, 200}, [&](Window&, App&) {
        auto button = [&](const char* id) {
            return div().id(id).size(100).on_click(
                [&clicks, id](const ClickEvent&, Window&, App&) { clicks.emplace_back(id); });
        };
        return div()
            .relative()
            .size_full()
            .child(button("shown"))
            .child(
                div().absolute().top(0).left(0).invisible().child(div().child(button("measured"))));
    });
    win.click(win.find("shown").point(0.5, 0.5));
    EXPECT_EQ(clicks, std::vector<std::string>{"shown"});
}

// A click needs press and release on the same element. The click_count carried by the release
// event is logged next to the id, so "b 2" means the second click of a double click on b.
TEST(Clicks, NeedDownAndUpOnOneElementAndCountWithinTimeAndDistance) {
    TestApp app;
    std::vector<std::string> clicks;
    auto win = testing::open_element_window(app, {300, 100}, [&](Window&, App&) {
        auto button = [&](const char* id) {
            return div().id(id).size(100).on_click(
                [&clicks, id](const ClickEvent& e, Window&, App&) {
                    clicks.push_back(std::string(id) + " " + std::to_string(e.up.click_count));
                });
        };
        return div().flex().child(button("a")).child(button("b"));
    });
    // The boxes sit side by side, 100 wide each, so a is (50, 50) and b is (150, 50).
    Point a = win.find("a").point(0.5, 0.5);
    Point b = win.find("b").point(0.5, 0.5);
    win.click(a);
    win.mouse_down(a);
    win.mouse_up(b);  // released elsewhere: no click
    EXPECT_EQ(clicks, (std::vector<std::string>{"a 1"}));

    // The pause separates the presses on a from what follows, so that the double click on b starts
    // counting from 1 again.
    app.advance_clock(1s);
    clicks.clear();
    win.double_click(b);
    EXPECT_EQ(clicks, (std::vector<std::string>{"b 1", "b 2"}));
    app.advance_clock(401ms);  // too late for a third
    win.click(b);
    // The new x is 156, still well inside b, which spans 100 to 200. Only the distance from the
    // previous press can reset the count here, not a change of element; hence "b 1" a second time
    // rather than "b 2".
    win.click({b.x + 6, b.y});  // too far for a second
    EXPECT_EQ(clicks, (std::vector<std::string>{"b 1", "b 2", "b 1", "b 1"}));
}

// The render counter goes up each time the builder runs, which makes a needless redraw visible.
// "plain" listens for moves but has no state that depends on hover, "styled" has a hover layer,
// and "watched" has only a hover listener.
TEST(HoverStyles, APointerMoveRedrawsOnlyWhenAHoverDependentElementChanges) {
    TestApp app;
    int renders = 0;
    std::vector<bool> hovers;
    auto win = testing::open_element_window(app, {300, 200}, [&](Window&, App&) {
        ++renders;
        return div()
            .flex()
            .child(div().id("plain").size(100).on_mouse_move(
                [](const MouseMoveEvent&, Window&, App&) {}))
            .child(div().id("styled").size(100).bg(rgb(0x000000)).hover([](StyleLayer s) {
                return std::move(s).bg(rgb(0x00ff00));
            }))
            .child(div().id("watched").size(100).on_hover(
                [&](bool on, Window&, App&) { hovers.push_back(on); }));
    });
    win.draw();
    // Later checks are relative to this count, so the test does not depend on how many frames
    // opening the window takes.
    const int first = renders;
    win.hover(win.find("plain").point(0.2, 0.5));
    win.hover(win.find("plain").point(0.8, 0.5));
    EXPECT_EQ(renders, first);  // no hover state changed
    win.hover(win.find("styled").point(0.5, 0.5));
    EXPECT_EQ(renders, first + 1);
    EXPECT_EQ(win.find("styled").style().background, rgb(0x00ff00));
    // The resolved style and the painted quad are checked separately: the style could be right
    // while the scene still held the quad of the earlier frame.
    EXPECT_EQ(win.scene().quads_in({"styled"}).at(0).background, rgb(0x00ff00));
    win.hover(win.find("styled").point(0.9, 0.9));
    EXPECT_EQ(renders, first + 1);  // still over it
    win.hover(win.find("watched").point(0.5, 0.5));
    // The pointer goes straight from "styled" to "watched". Losing the hover changes the look of
    // "styled" just as gaining it did, so this single move costs one more render and brings the
    // black background back.
    EXPECT_EQ(renders, first + 2);  // the styled one left its hover
    EXPECT_EQ(win.find("styled").style().background, rgb(0x000000));
    // The boxes are 100 high, so (150, 150) lies below all three. That takes the pointer off
    // "watched" and yields the closing false; the list then holds exactly one enter and one leave.
    win.hover(win.point(150, 150));
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
}

// Inner is 50 square in the corner of outer, which is 200 square. Being over inner counts as being
// over outer too, so going from inner to the rest of outer turns off inner alone, and outer goes
// off only when the pointer leaves its own 200.
TEST(HoverListeners, NestedElementsEnterAndLeaveOnlyWhenTheirOwnHoverChanges) {
    TestApp app;
    Log log;
    // The name is taken and captured by value because the returned closure lives on in the element
    // tree after this call has ended; the log is shared by reference.
    auto listener = [&](std::string name) {
        return
            [&log, name](bool on, Window&, App&) { log.push_back(name + (on ? " on" : " off")); };
    };
    auto win = testing::open_element_window(app, {300, 300}, [&](Window&, App&) {
        return div().size_full().child(
            div()
                .id("outer")
                .size(200)
                .on_hover(listener("outer"))
                .child(div().id("inner").size(50).on_hover(listener("inner"))));
    });
    win.draw();
    // One move enters both elements, and the expected log fixes the order: outer is told before
    // inner.
    win.hover(win.find("inner").point(0.5, 0.5));
    win.hover(win.find("inner").point(0.6, 0.5));  // no change: no call
    win.hover(win.find("outer").point(0.9, 0.9));
    // The root fills the 300 square window, so (250, 250) is still over an element, but outside
    // outer.
    win.hover(win.point(250, 250));
    EXPECT_EQ(log, (Log{"outer on", "inner on", "inner off", "outer off"}));
}

// Two state layers that do not depend simply on the pointer being over the element: active lasts
// from press to release wherever the pointer goes, and group_hover follows the hover of the
// ancestor that carries the group name.
TEST(StateStyles, ActiveWhileTheLeftButtonIsHeldAndGroupHoverFromTheGroup) {
    TestApp app;
    auto win = testing::open_element_window(app, {300, 100}, [&](Window&, App&) {
        return div()
            .flex()
            .child(div().id("button").size(50).active(
                [](StyleLayer s) { return std::move(s).bg(rgb(0x0000ff)); }))
            .child(
                div()
                    .id("slider")
                    .group("slider-gain")
                    .w(200)
                    .h(40)
                    .child(div().id("reset").size(20).group_hover("slider-gain", [](StyleLayer s) {
                        return std::move(s).bg(rgb(0x111111));
                    })));
    });
    Point button = win.find("button").point(0.5, 0.5);
    win.mouse_down(button);
    EXPECT_EQ(win.find("button").style().background, rgb(0x0000ff));
    // The button ends at 50 and (250, 90) is far from it, yet the active colour stays. It is the
    // held button that counts, and the release on the next step clears it although it too happens
    // elsewhere.
    win.mouse_move(win.point(250, 90), MouseButton::Left);  // still held, elsewhere
    EXPECT_EQ(win.find("button").style().background, rgb(0x0000ff));
    win.mouse_up(win.point(250, 90));
    EXPECT_FALSE(win.find("button").style().background);

    EXPECT_FALSE(win.find("reset").style().background);
    // The slider spans x 50 to 250, so 0.9 along it is x 230, while the reset box covers only 50
    // to 70. The reset box takes its colour without being hovered itself.
    win.hover(win.find("slider").point(0.9, 0.5));  // over the group, not the reset
    EXPECT_EQ(win.find("reset").style().background, rgb(0x111111));
}

// A layer's text colour reaches the text and icons inside (a button's
// hover colours).
TEST(StateStyles, ALayersTextColourReachesTheTextAndIconsInside) {
    // The colour is set on the parent alone; neither the svg nor the text child has one. Both must
    // pick up whatever the parent's resolved style says, first the base grey, then the hover
    // layer's darker colour.
    TestApp app;
    auto win = testing::open_element_window(app, {200, 100}, [&](Window&, App&) {
        return div()
            .id("reset")
            .flex()
            .w(100)
            .text_color(rgb(0x777777))
            .hover([](StyleLayer s) { return std::move(s).text_color(rgb(0x111111)); })
            .child(svg("icons/rotate-ccw.svg").size(14))
            .child("Reset");
    });
    // The icon's source is registered before the scene is first read, so that the svg child has
    // something to paint when icons_in looks for it.
    win.assets().add("icons/rotate-ccw.svg", "<svg/>");
    EXPECT_EQ(win.scene().text_in({"reset"}).at(0).color, rgb(0x777777));
    win.hover(win.find("reset").point(0.5, 0.5));
    EXPECT_EQ(win.scene().text_in({"reset"}).at(0).color, rgb(0x111111));
    EXPECT_EQ(win.scene().icons_in({"reset"}).at(0).color, rgb(0x111111));
}

// A listener registered during paint belongs to that frame only. The canvas has to register it
// again in each frame that wants it, and a frame that does not do so drops it without any call to
// unregister.
TEST(WindowListeners, HoldForOneFrameAndSeeEveryEventWherever) {
    TestApp app;
    bool listening = true;
    int moves = 0;
    auto win = testing::open_element_window(app, {200, 200}, [&](Window&, App&) {
        return div().size_full().child(canvas(nullptr, [&](Bounds, Window& w, App&) {
            if (listening) {
                on_mouse_event<MouseMoveEvent>(
                    w, [&](const MouseMoveEvent&, DispatchPhase phase, Window&, App&) {
                        // A window listener is called in both phases. Adding the comparison, which
                        // is 1 for capture and 0 for bubble, counts each move once, so two moves
                        // give 2 and not 4.
                        moves += phase == DispatchPhase::Capture;
                    });
            }
        }));
    });
    win.hover(win.point(10, 10));
    win.hover(win.point(190, 190));
    EXPECT_EQ(moves, 2);
    listening = false;
    // Changing the flag does nothing by itself, since the listener of the last painted frame still
    // stands. A new frame must be painted with listening false before the following move can show
    // that it is gone.
    win.window().refresh();
    win.draw();
    win.hover(win.point(10, 10));
    EXPECT_EQ(moves, 2);  // the next frame registered none
}

// Over "link" the pointer is also over the parent, so both cursors are candidates and the one
// nearer the top, the child's, wins. At (150, 50) the link, 50 square, is out of reach and the
// parent's cursor applies.
TEST(Cursors, TheTopmostHoveredElementWithACursorSetsIt) {
    TestApp app;
    auto win = testing::open_element_window(app, {200, 100}, [&](Window&, App&) {
        return div()
            .flex()
            .cursor(Cursor::IBeam)
            .size_full()
            .child(div().id("link").size(50).cursor_pointer());
    });
    win.hover(win.find("link").point(0.5, 0.5));
    EXPECT_EQ(win.cursor(), Cursor::PointingHand);
    EXPECT_EQ(win.surface().cursor, Cursor::PointingHand);  // reached the system window
    win.hover(win.point(150, 50));
    EXPECT_EQ(win.cursor(), Cursor::IBeam);
    EXPECT_EQ(win.surface().cursor, Cursor::IBeam);
}

// ---- focus

struct Fields {
    // The initialisers run for each Fields object, so every test that declares one starts with
    // four fresh handles. They live outside the builder because a handle has to stay the same from
    // frame to frame for the focus to stay with it.
    FocusHandle first = FocusHandle::create();
    FocusHandle second = FocusHandle::create();
    // Can be tracked by an element like the others, but Tab passes over it.
    FocusHandle skipped = FocusHandle::create().tab_stop(false);
    FocusHandle third = FocusHandle::create();
};

// "inside" handles the press but tracks no focus, so the search goes on to its parent, "first".
// Having a mouse listener does not make an element focusable, and it does not stop its ancestor
// from taking the focus.
TEST(Focus, APressFocusesTheNearestFocusableAncestorUnlessPrevented) {
    TestApp app;
    Fields f;
    auto win = testing::open_element_window(app, {300, 100}, [&](Window&, App&) {
        return div()
            .flex()
            .child(div().id("first").size(50).track_focus(f.first).child(
                div().id("inside").size(20).on_mouse_down(
                    MouseButton::Left, [](const MouseDownEvent&, Window&, App&) {})))
            .child(div().id("second").size(50).track_focus(f.second).on_mouse_down(
                MouseButton::Left,
                [](const MouseDownEvent&, Window& w, App&) { prevent_default(w); }));
    });
    win.click(win.find("inside").point(0.5, 0.5));
    EXPECT_EQ(win.focused(), f.first);
    win.click(win.find("second").point(0.5, 0.5));
    // prevent_default suppresses the whole focus change: "second" does not gain the focus, and
    // "first" does not lose it either.
    EXPECT_EQ(win.focused(), f.first);  // prevented
    EXPECT_TRUE(win.update([&](testing::ElementRoot&, Window& w, Context<testing::ElementRoot>&) {
        return f.first.is_focused(w);
    }));
}

// As in a browser: Space must not press the last button again after a press
// on something that takes no focus.
TEST(Focus, APressOutsideEveryFocusableElementClearsTheFocus) {
    TestApp app;
    Fields f;
    int spaces = 0;
    auto win = testing::open_element_window(app, {300, 100}, [&](Window&, App&) {
        return div()
            .flex()
            .child(div().id("button").size(40).track_focus(f.first).on_key_down(
                [&](const KeyDownEvent& e, Window&, App&) {
                    // Adds 1 for Space and 0 for other keys.
                    spaces += e.keystroke.key == "space";
                }))
            .child(div().id("label").size(40).on_mouse_down(
                MouseButton::Left, [](const MouseDownEvent&, Window&, App&) {}))
            .child(div().id("refocus").size(40).on_mouse_down(
                MouseButton::Left,
                [&](const MouseDownEvent&, Window& w, App&) { focus(w, f.second); }))
            .child(div().id("target").size(40).track_focus(f.second));
    });
    struct Press {
        const char* where;  // none: an empty part of the window
        std::optional<FocusHandle> focus_after;
    };
    // The third row guards the order of steps: the listener sets a focus itself, and the clearing
    // that follows from pressing an unfocusable element must not wipe it out.
    const Press presses[] = {
        {"label", std::nullopt},  // a listener, no focus
        {nullptr, std::nullopt},  // nothing at all
        {"refocus", f.second},    // its listener gives the focus elsewhere
    };
    for (const Press& press : presses) {
        win.click(win.find("button").point(0.5, 0.5));
        // Asserted, not just expected, because the rest of the round proves nothing unless the
        // button really held the focus beforehand.
        ASSERT_TRUE(win.find("button").focused());
        // The four boxes take up 160 by 40 at the top left, so (250, 80) is over none of them.
        win.click(press.where != nullptr ? win.find(press.where).point(0.5, 0.5)
                                         : win.point(250, 80));
        EXPECT_EQ(win.focused(), press.focus_after) << (press.where ? press.where : "empty");
        win.key("space");
    }
    EXPECT_EQ(spaces, 0);
}

// Stops are visited in tree order: a, b, then d, since c tracks a handle that is no tab stop. The
// fourth Tab wraps to a, and Shift+Tab from a wraps the other way, to d.
TEST(Focus, TabOrderFollowsTheTreeWrapsAndSkipsNonStops) {
    TestApp app;
    Fields f;
    // Controls whether d is in the tree at all. It is d that holds the focus when this turns
    // false, which is the situation the last check needs.
    bool show_third = true;
    auto win = testing::open_element_window(app, {400, 100}, [&](Window&, App&) {
        return div()
            .flex()
            .child(div().id("a").size(50).track_focus(f.first))
            .child(div().id("b").size(50).track_focus(f.second))
            .child(div().id("c").size(50).track_focus(f.skipped))
            .when(show_third, [&](Div d) {
                return std::move(d).child(div().id("d").size(50).track_focus(f.third));
            });
    });
    std::vector<FocusId> order;
    for (int i = 0; i < 4; ++i) {
        win.key("tab");
        order.push_back(win.focused()->id());
    }
    EXPECT_EQ(order,
              (std::vector<FocusId>{f.first.id(), f.second.id(), f.third.id(), f.first.id()}));
    win.key("shift-tab");
    EXPECT_EQ(win.focused(), f.third);
    show_third = false;  // a focused element left unrendered loses the focus
    win.window().refresh();
    EXPECT_FALSE(win.focused());
}

// Regions are visited in tree order: bar, empty, area, panel. Entering one goes to its first stop,
// so the bar is reached at b1 and not b2, and "empty" is passed over in both directions because it
// has no stop to go to.
TEST(Focus, F6AndCtrlTabMoveBetweenRegionsWhateverTabDoesInside) {
    TestApp app;
    // Tab inside the middle region is a binding, as in the sound area.
    app.bind_keys({KeyBinding("tab", fw_test::NextField{}, "Area")});
    FocusHandle bar = FocusHandle::create();
    FocusHandle bar_second = FocusHandle::create();
    FocusHandle area = FocusHandle::create();
    FocusHandle panel = FocusHandle::create();
    FocusHandle loose = FocusHandle::create();
    bool sheet = false;
    FocusHandle in_sheet = FocusHandle::create();
    auto win = testing::open_element_window(app, {400, 200}, [&](Window&, App&) {
        return div()
            .flex()
            .child(div()
                       .id("bar")
                       .focus_region()
                       .child(div().id("b1").size(20).track_focus(bar))
                       .child(div().id("b2").size(20).track_focus(bar_second)))
            .child(div().id("empty").focus_region().size(20))  // no stop: skipped
            .child(
                div()
                    .id("area")
                    .focus_region()
                    .key_context("Area")
                    .on_action<fw_test::NextField>([](const fw_test::NextField&, Window&, App&) {})
                    .size(40)
                    .track_focus(area))
            .child(div().id("loose").size(20).track_focus(loose))
            .child(
                div().id("panel").focus_region().child(div().id("p1").size(20).track_focus(panel)))
            .when(sheet, [&](Div d) {
                return std::move(d).child(div().id("sheet").trap_focus().focus_region().child(
                    div().id("s1").size(20).track_focus(in_sheet)));
            });
    });
    // Focus is set from code so that the walk starts in the middle region, with neighbours on both
    // sides.
    win.update(
        [&](testing::ElementRoot&, Window& w, Context<testing::ElementRoot>&) { focus(w, area); });
    // The listener for NextField does nothing, but it counts as handling the action, so the key
    // never gets as far as moving the focus.
    win.key("tab");  // the binding: the focus stays
    EXPECT_EQ(win.focused(), area);
    struct Step {
        const char* key;
        // A pointer into the handles above, so the table names the expected target without making
        // handles of its own.
        FocusHandle* after;
    };
    // Starting at area: forward to panel, forward again wraps to bar, forward past the empty
    // region to area, back past it to bar, back wraps to panel, forward wraps to bar. Ctrl+Tab and
    // F6 are mixed on purpose, since both must move through the same sequence.
    const Step steps[] = {
        {"f6", &panel},
        {"f6", &bar},
        {"ctrl-tab", &area},
        {"shift-f6", &bar},
        {"ctrl-shift-tab", &panel},
        {"f6", &bar},
    };
    for (const Step& step : steps) {
        win.key(step.key);
        EXPECT_EQ(win.focused(), *step.after) << step.key;
    }
    // From a stop outside every region, F6 goes to the first region.
    win.update(
        [&](testing::ElementRoot&, Window& w, Context<testing::ElementRoot>&) { focus(w, loose); });
    // "loose" comes after area and before panel in the tree, so going to the next region from its
    // position would give panel. The expected bar shows that the position of a stop outside the
    // regions is not used.
    win.key("f6");
    EXPECT_EQ(win.focused(), bar);
    // A sheet that traps the focus keeps F6 inside.
    sheet = true;
    win.window().refresh();
    win.key("f6");
    EXPECT_EQ(win.focused(), in_sheet);
    win.key("f6");
    EXPECT_EQ(win.focused(), in_sheet);
}

// Five fields of 40 make 200 of content in a view of 100, so the offset runs from 0 to 100.
// Bringing a field into view moves the list only as far as needed: a field below the view ends
// flush with the bottom edge, one above it with the top.
TEST(Focus, AFocusMovedByKeysOrCodeIsScrolledIntoViewAPressedOneIsNot) {
    TestApp app;
    ScrollHandle scroll;
    std::vector<FocusHandle> fields;
    for (int i = 0; i < 5; ++i) {
        fields.push_back(FocusHandle::create());
    }
    auto win = testing::open_element_window(app, {200, 300}, [&](Window&, App&) {
        Div list = div().id("list").flex_col().h(100).overflow_y_scroll().track_scroll(scroll);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // flex_shrink_0 keeps each field at its full 40. Without it the column could squeeze
            // all five into the 100 available, and there would be nothing to scroll. Each child()
            // consumes the list and returns it, hence the move and the assignment back.
            list = std::move(list).child(
                div().id(ElementId("field", i)).h(40).flex_shrink_0().track_focus(fields[i]));
        }
        return div().child(std::move(list));
    });
    for (int i = 0; i < 3; ++i) {
        win.key("tab");
    }
    EXPECT_EQ(win.focused(), fields[2]);  // 80 to 120: its bottom below the view
    // Field 2 ends at 120 and the view is 100 high, so the least movement that shows it whole is
    // 120 - 100 = 20.
    EXPECT_EQ(scroll.offset().y, 20);
    win.key("tab");
    win.key("tab");
    // The fourth field ends at 160 and needs 60; the fifth ends at 200 and needs 100, which is
    // also the largest offset possible.
    EXPECT_EQ(scroll.offset().y, 100);  // the last, at the end
    win.key("tab");                     // round to the first: back to the top
    EXPECT_EQ(scroll.offset().y, 0);
    win.update([&](testing::ElementRoot&, Window& w, Context<testing::ElementRoot>&) {
        focus(w, fields[3]);
    });
    win.draw();
    // Field 3 spans 120 to 160, so from offset 0 the list moves by 160 - 100 = 60. The focus was
    // set from code here, with no key involved.
    EXPECT_EQ(scroll.offset().y, 60);
    // A press on the partly shown first field leaves the scroll alone.
    win.click(win.find(ElementId("field", 1)).point(0.5, 0.9));
    // Field 1 spans 40 to 80, so at offset 60 it shows from -20 to 20. The press at 0.9 of its
    // height lands at y 16, on the visible half. Revealing it whole would have moved the offset to
    // 40; staying at 60 shows that a press does not scroll.
    EXPECT_EQ(win.focused(), fields[1]);
    EXPECT_EQ(scroll.offset().y, 60);
}

// The menu listener runs although its element is not focusable and nothing has the focus, so F10
// is not routed like an ordinary key. With modifiers it is a different key and must not reach the
// listener.
TEST(Focus, F10RunsTheLastMenuKeyListenerInsideTheTrapUnlessABindingTakesIt) {
    TestApp app;
    int opened = 0;
    bool sheet = false;
    FocusHandle field = FocusHandle::create();
    auto win = testing::open_element_window(app, {400, 200}, [&](Window&, App&) {
        return div()
            .flex()
            .child(div().id("menu").size(20).on_menu_key([&](Window&, App&) { ++opened; }))
            .child(div().id("field").size(20).track_focus(field))
            .when(sheet, [&](Div d) {
                return std::move(d).child(div().id("sheet").trap_focus().size(20));
            });
    });
    win.key("f10");
    EXPECT_EQ(opened, 1);
    win.key("shift-f10");  // a context menu's key, not the menu bar's
    EXPECT_EQ(opened, 1);
    // The sheet has no menu-key listener of its own. The one on "menu" is outside the trap, so F10
    // finds nothing to run and the count stays at 1.
    sheet = true;
    win.window().refresh();
    win.key("f10");  // the menu bar lies behind the sheet
    EXPECT_EQ(opened, 1);
}

// The invisible box still has layout and its child still tracks a handle that would normally be a
// stop. Tab must go from a straight to b and then wrap, as if the second handle were not in the
// tree.
TEST(Focus, AnInvisibleElementsFieldsAreNoTabStopsAndLoseTheFocus) {
    TestApp app;
    Fields f;
    auto win = testing::open_element_window(app, {400, 100}, [&](Window&, App&) {
        return div()
            .relative()
            .flex()
            .child(div().id("a").size(50).track_focus(f.first))
            .child(div().absolute().top(0).left(0).invisible().child(
                div().id("measured").size(50).track_focus(f.second)))
            .child(div().id("b").size(50).track_focus(f.third));
    });
    std::vector<FocusId> order;
    for (int i = 0; i < 3; ++i) {
        win.key("tab");
        order.push_back(win.focused()->id());
    }
    EXPECT_EQ(order, (std::vector<FocusId>{f.first.id(), f.third.id(), f.first.id()}));
    // Setting the focus from code gets past the tab order, so this covers the other way in. The
    // next frame has to let go of the focus because the element tracking the handle is hidden.
    fw::focus(win.window(), f.second);
    win.window().refresh();
    win.draw();
    EXPECT_FALSE(win.focused()) << "a hidden field keeps no focus";
}

// Whether the focus style shows depends on the last kind of input and not only on who has the
// focus. The click focuses the button without the style; the arrow key leaves the focus where it
// is and yet brings the style in.
TEST(Focus, FocusVisibleShowsOnlyAfterKeyboardInput) {
    TestApp app;
    FocusHandle handle = FocusHandle::create();
    auto win = testing::open_element_window(app, {200, 100}, [&](Window&, App&) {
        return div().id("button").size(50).track_focus(handle).focus_visible(
            [](StyleLayer s) { return std::move(s).bg(rgb(0x3399ff)); });
    });
    win.click(win.find("button").point(0.5, 0.5));
    EXPECT_EQ(win.focused(), handle);
    EXPECT_FALSE(win.find("button").style().background);  // reached by the mouse
    win.key("left");
    EXPECT_EQ(win.find("button").style().background, rgb(0x3399ff));
}

// keyed_focus_handle keeps the handle for the caller under a key, so the builder can ask anew in
// each frame and get the same one. The vector records what each build received, which makes both
// reuse and replacement visible.
TEST(Focus, AKeyedHandleLastsWhileItsElementRendersAndIsATabStop) {
    TestApp app;
    bool shown = true;
    std::vector<FocusHandle> made;
    auto win = testing::open_element_window(app, {200, 100}, [&](Window& w, App&) {
        Div root = div();
        // The handle is asked for only in frames that show the field, so a hidden frame neither
        // uses the key nor renders the element.
        if (shown) {
            const FocusHandle focus = keyed_focus_handle("field", w);
            made.push_back(focus);
            root = std::move(root).child(div().id("field").size(50).track_focus(focus));
        }
        return root;
    });
    auto redraw = [&] {
        win.window().refresh();
        win.draw();
    };
    win.draw();
    redraw();
    // One entry from the first draw and one from the redraw. The comparison below needs both, so a
    // wrong count ends the test here.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1], made[0]) << "the same handle in consecutive frames";
    win.key("tab");
    EXPECT_EQ(win.focused(), made[0]);
    // A complete frame must be drawn without the field. Setting the flag to false and back with no
    // draw between would never give the key a frame of absence, and the old handle would be kept.
    shown = false;
    redraw();
    shown = true;
    redraw();
    EXPECT_NE(made.back(), made[0]) << "a new handle once the element was gone a frame";
}

// ---- keys: listeners, then bindings, then Tab, then text

// A button as the component library builds it: Enter and Space on the focused button
// stop propagation and activate it.
Div button(const char* id, const FocusHandle& handle, Log& log) {
    return div().id(id).size(40).track_focus(handle).on_key_down(
        [&log, id](const KeyDownEvent& e, Window& w, App&) {
            // Only these two keys are claimed. Others, such as Tab and Ctrl+Z, go on to the
            // bindings. Without stop_propagation, Space in SoundArea would also reach the
            // PlayPause binding.
            if (e.keystroke.key == "space" || e.keystroke.key == "enter") {
                stop_propagation(w);
                log.push_back(std::string(id) + " activated");
            }
        });
}

// A key goes first to listeners, from there to bindings whose context encloses the focus, and only
// then to the built-in Tab movement. Each row stops at a different stage, and the log together
// with the final focus shows which.
TEST(KeyOrder, ListenersThenBindingsThenTab) {
    struct Case {
        const char* name;
        // Read with a plain comparison: "play" picks that button, and any other text picks the
        // outside one. The same goes for focus_after.
        const char* focus;  // "play" (inside SoundArea) or "outside"
        const char* key;
        Log expected;
        const char* focus_after;
    };
    // In the Tab row that starts outside, that button is the last stop, so the focus wraps to
    // "play" and the log stays empty. In the Ctrl+Z row the focus is in SoundArea, and the binding
    // for SoundEditor still applies because that context is on an ancestor.
    std::vector<Case> cases = {
        {"space on the button in SoundArea reaches the button, not the binding",
         "play",
         "space",
         {"play activated"},
         "play"},
        {"tab in SoundArea is the binding", "play", "tab", {"next field"}, "play"},
        {"tab outside it moves the focus", "outside", "tab", {}, "play"},
        {"ctrl-z bubbles to the editor's binding", "play", "ctrl-z", {"undo"}, "play"},
        {"space outside SoundArea has no binding",
         "outside",
         "space",
         {"outside activated"},
         "outside"},
    };
    for (const Case& c : cases) {
        TestApp app;
        Log log;
        // Space and Tab are bound only within SoundArea, which lets the same two keys be tried
        // with a binding in reach and without one.
        app.bind_keys({KeyBinding("space", sound::PlayPause{}, "SoundArea"),
                       KeyBinding("tab", fw_test::NextField{}, "SoundArea"),
                       KeyBinding("ctrl-z", sound::Undo{}, "SoundEditor")});
        FocusHandle play = FocusHandle::create();
        FocusHandle outside = FocusHandle::create();
        auto win = testing::open_element_window(app, {400, 100}, [&](Window&, App&) {
            return div()
                .id("editor")
                .key_context("SoundEditor")
                .flex()
                .on_action<sound::Undo>(
                    [&](const sound::Undo&, Window&, App&) { log.push_back("undo"); })
                .child(
                    div()
                        .id("area")
                        .key_context("SoundArea")
                        .on_action<sound::PlayPause>([&](const sound::PlayPause&, Window&, App&) {
                            log.push_back("play-pause");
                        })
                        .on_action<fw_test::NextField>([&](const fw_test::NextField&, Window&,
                                                           App&) { log.push_back("next field"); })
                        .child(button("play", play, log)))
                .child(button("outside", outside, log));
        });
        win.update([&](testing::ElementRoot&, Window& w, Context<testing::ElementRoot>&) {
            focus(w, std::string(c.focus) == "play" ? play : outside);
        });
        win.key(c.key);
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_EQ(win.focused(), std::string(c.focus_after) == "play" ? play : outside) << c.name;
    }
}

// ---- actions

TEST(Actions, CaptureFromTheRootBubbleBackThenTheApp) {
    struct Case {
        const char* name;
        // An action's bubble phase ends at the first listener that runs, unless that listener
        // calls propagate. This is the reverse of mouse and key events, which go on until
        // something stops them.
        bool propagates;  // both bubble listeners call propagate
        bool focus_inner;
        Log expected;
    };
    // Capture listeners do not use the action up: both of them run before the first bubble
    // listener in the focused cases. In the last case nothing is focused, so the route consists of
    // the root element only, and inner hears nothing in either phase.
    std::vector<Case> cases = {
        {"the first bubble listener handles it",
         false,
         true,
         {"capture outer", "capture inner", "bubble inner"}},
        {"propagate lets it go on, past the root to the app",
         true,
         true,
         {"capture outer", "capture inner", "bubble inner", "bubble outer", "app"}},
        {"without a focus it starts at the root view's root element",
         false,
         false,
         {"capture outer", "bubble outer"}},
    };
    for (const Case& c : cases) {
        TestApp app;
        Log log;
        // The app's listener comes after the whole element route, so it logs only in the case
        // where outer propagates as well.
        app.on_action<sound::Undo>([&](const sound::Undo&, App&) { log.push_back("app"); });
        FocusHandle inner = FocusHandle::create();
        auto win = testing::open_element_window(app, {200, 200}, [&](Window&, App&) {
            // Wraps a div with one listener for each phase. The name is copied into the closures
            // because it is a parameter and they outlive this call.
            auto listen = [&](Div d, std::string name, bool propagates) {
                return std::move(d)
                    .capture_action<sound::Undo>([&log, name](const sound::Undo&, Window&, App&) {
                        log.push_back("capture " + name);
                    })
                    .on_action<sound::Undo>(
                        [&log, name, propagates](const sound::Undo&, Window& w, App&) {
                            log.push_back("bubble " + name);
                            if (propagates) {
                                propagate(w);
                            }
                        });
            };
            return listen(div().id("outer"), "outer", c.propagates)
                .child(listen(div().id("inner").track_focus(inner), "inner", c.propagates));
        });
        if (c.focus_inner) {
            win.update([&](testing::ElementRoot&, Window& w, Context<testing::ElementRoot>&) {
                focus(w, inner);
            });
        }
        win.dispatch(sound::Undo{});
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

// Two things depend on position in the tree: where an action dispatched from a handle starts, and
// which bindings count as available for the element that has the focus.
TEST(Actions, DispatchFromAHandleAndTheBindingsWhereTheFocusIs) {
    TestApp app;
    Log log;
    app.bind_keys({KeyBinding("space", sound::PlayPause{}, "SoundArea"),
                   KeyBinding("k", sound::PlayPause{}),
                   KeyBinding("ctrl-z", sound::Undo{}, "SoundEditor")});
    FocusHandle area = FocusHandle::create();
    FocusHandle other = FocusHandle::create();
    auto win = testing::open_element_window(app, {200, 200}, [&](Window&, App&) {
        return div()
            .key_context("SoundEditor")
            .child(div()
                       .id("area")
                       .key_context("SoundArea")
                       .track_focus(area)
                       .on_action<sound::PlayPause>([&](const sound::PlayPause&, Window&, App&) {
                           log.push_back("area plays");
                       }))
            .child(div().id("other").track_focus(other));
    });
    win.draw();
    win.update([&](testing::ElementRoot&, Window& w, Context<testing::ElementRoot>&) {
        // The focus is put on "other" first, so that the action can only reach the area's listener
        // by starting from the given handle. Starting from the focus, it would bubble through
        // "other" and the root, and neither listens for PlayPause.
        focus(w, other);
        dispatch_action_from(w, area, sound::PlayPause{});
    });
    EXPECT_EQ(log, (Log{"area plays"}));
    // Asks which keystrokes would trigger PlayPause from the current focus, as text. It is called
    // before and after the focus moves, so it has to query the window each time.
    auto texts = [&] {
        return win.update([&](testing::ElementRoot&, Window& w, Context<testing::ElementRoot>&) {
            std::vector<std::string> out;
            for (const Keystroke& k : bindings_for_action(w, sound::PlayPause{})) {
                out.push_back(k.text());
            }
            return out;
        });
    };
    // "other" is in SoundEditor but not in SoundArea, so the space binding does not apply. The k
    // binding names no context and applies everywhere. With the focus on the area, both are
    // listed, space before k.
    EXPECT_EQ(texts(), (std::vector<std::string>{"k"}));
    win.update(
        [&](testing::ElementRoot&, Window& w, Context<testing::ElementRoot>&) { focus(w, area); });
    win.draw();
    EXPECT_EQ(texts(), (std::vector<std::string>{"space", "k"}));
}

// ---- the slider drag, with a slider built as the component library builds its
// track: a press applies the value and starts a drag; while dragging, window
// listeners registered in paint move it and only a left release ends it.

struct SliderState {
    // Kept in an entity and not in TinySlider, because the slider value is built anew and used up
    // in every frame while a drag lasts over many.
    bool dragging = false;
};

// Stateless description of a slider for one frame. Its id is the key under which the drag state is
// found again, so the id must stay the same between frames and differ from those of sibling
// sliders.
struct TinySlider {
    ElementId id;
    double value = 0;
    double min = 0;
    double max = 100;
    // May be left empty; a press then still starts a drag, but no change is reported.
    Fn<void(double, Window&, App&)> on_change;

    // Callable only on an rvalue, since it moves on_change out and the slider cannot be rendered
    // twice.
    AnyElement render(Window& window, App& app) && {
        auto state = with_element_state<Entity<SliderState>>(
            window, id, [&](std::optional<Entity<SliderState>>& s) {
                // The slot is empty the first time this id is rendered, and the entity is created
                // then. Later frames find it filled and return the same entity, which is how
                // dragging survives a rebuild.
                if (!s) {
                    s = app.new_entity<SliderState>(
                        [](Context<SliderState>&) { return SliderState{}; });
                }
                return *s;
            });
        // Filled by the first canvas callback, once layout knows the track's rectangle, and read
        // later by the event listeners. It is shared because those closures are made before the
        // bounds exist.
        auto bounds = std::make_shared<std::optional<Bounds>>();
        // apply is copied into the press listener and the move listener; the shared pointer lets
        // all the copies call the one function that was moved out of the slider.
        auto change = std::make_shared<Fn<void(double, Window&, App&)>>(std::move(on_change));
        auto apply = [bounds, change, min = min, max = max](Point at, Window& w, App& a) {
            // Nothing to do before the track has been laid out, or when no listener was given.
            if (!*bounds || !*change) {
                return;
            }
            // The clamp keeps the value within min and max however far the pointer is from the
            // track, and the lower limit of 1 on the width prevents a division by zero on a
            // collapsed track. For a track from x 10 that is 380 wide, a pointer at 105 gives 95 /
            // 380 = 0.25, and with 0 to 100 the value 25.
            float fraction = std::clamp(
                (at.x - (*bounds)->left()) / std::max((*bounds)->width(), 1.0f), 0.0f, 1.0f);
            (*change)(min + (max - min) * fraction, w, a);
        };
        // Read once while the tree is built and copied into the paint closure. A change of state
        // thus takes effect only in the next frame, which is why both places that set it also
        // notify.
        bool dragging = state.read(app).dragging;
        return into_any_element(div().id(id).w_full().child(
            div()
                .id("track")
                .relative()
                .w_full()
                .h(18)
                .on_mouse_down(MouseButton::Left,
                               [apply, state](const MouseDownEvent& e, Window& w, App& a) {
                                   // Keeps the press from changing the focus, so starting to drag
                                   // does not take it from whatever had it.
                                   prevent_default(w);
                                   // The value jumps to the pressed spot at once; a press without
                                   // any move is already a change.
                                   apply(e.position, w, a);
                                   state.update(a, [](SliderState& s, Context<SliderState>& cx) {
                                       s.dragging = true;
                                       // Without this the view would not be rebuilt, the paint
                                       // callback would still see dragging as false, and the move
                                       // and release listeners would never be registered.
                                       cx.notify();
                                   });
                               })
                .child(canvas([bounds](Bounds b, Window&, App&) { *bounds = b; },
                              [apply, state, dragging](Bounds, Window& w, App&) {
                                  // An idle slider registers nothing, so moves and releases
                                  // elsewhere in the window do not concern it.
                                  if (!dragging) {
                                      return;
                                  }
                                  // Registered for the window and not on the track, because the
                                  // pointer may leave the narrow track during a drag and must
                                  // still move the value.
                                  on_mouse_event<MouseMoveEvent>(
                                      w, [apply](const MouseMoveEvent& e, DispatchPhase phase,
                                                 Window& w, App& a) {
                                          // The listener is called in both phases; acting in
                                          // capture alone applies each move once, and before
                                          // elements under the pointer can stop the event in
                                          // bubble. Moves without the left button held are
                                          // ignored.
                                          if (phase == DispatchPhase::Capture &&
                                              e.pressed_button == MouseButton::Left) {
                                              apply(e.position, w, a);
                                          }
                                      });
                                  on_mouse_event<MouseUpEvent>(
                                      w, [state](const MouseUpEvent& e, DispatchPhase phase,
                                                 Window&, App& a) {
                                          // Releasing another button leaves the drag running.
                                          // Capture is used so that an element under the pointer
                                          // cannot swallow the release in bubble and leave the
                                          // slider stuck to the pointer.
                                          if (phase == DispatchPhase::Capture &&
                                              e.button == MouseButton::Left) {
                                              state.update(
                                                  a, [](SliderState& s, Context<SliderState>& cx) {
                                                      s.dragging = false;
                                                      // The rebuild that follows paints without
                                                      // registering the listeners, and that is what really
                                                      // ends the drag.
                                                      cx.notify();
                                                  });
                                          }
                                      });
                              })
                           .absolute()
                           .size_full())));
    }
};

// The padding of 10 leaves a track 380 wide starting at x 10. The callback writes the test's value
// and refreshes, closing the loop that an owner of the slider would normally provide.
TEST(Slider, DragClampsAtEndsAndOnlyLeftReleaseEndsIt) {
    TestApp app;
    double value = 50;
    auto win = testing::open_element_window(app, {400, 80}, [&](Window&, App&) {
        return div().p(10).child(TinySlider{.id = "gain",
                                            .value = value,
                                            .min = 0,
                                            .max = 100,
                                            .on_change = [&](double v, Window& w, App&) {
                                                value = v;
                                                w.refresh();
                                            }});
    });
    // Looked up by the path of ids, slider then track. Its rectangle does not depend on the value,
    // so the same result serves for the entire drag.
    auto track = win.find({"gain", "track"});
    win.mouse_down(track.point(0.25, 0.5));  // a quarter along
    EXPECT_EQ(value, 25);
    // Three track widths along is x 1150, far outside the window. The fraction 3.0 is clamped to
    // 1, so the value is 100.
    win.mouse_move(track.point(3.0, 0.5), MouseButton::Left);  // far past the end
    EXPECT_EQ(value, 100);
    win.mouse_up(win.point(5, 70), MouseButton::Right);  // right release: still dragging
    // A fraction of -1.0 is clamped to 0. The value can only get from 100 to 0 if the right
    // release before it left the drag alone.
    win.mouse_move(track.point(-1.0, 0.5), MouseButton::Left);
    EXPECT_EQ(value, 0);
    win.mouse_up(win.point(5, 70));  // left release, off the track
    // The move still claims the left button is held, so the button check alone would let it
    // through. The value stays at 0 because the listeners are no longer registered.
    win.mouse_move(track.point(0.5, 0.5), MouseButton::Left);
    EXPECT_EQ(value, 0);  // the drag has ended
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

// ---- scrolling and uniform lists

TEST(Scroll, TheInnermostContainerTakesTheWheelAndItsHandleKeepsTheOffset) {
    TestApp app;
    ScrollHandle outer;
    auto win = testing::open_element_window(app, {200, 200}, [&](Window&, App&) {
        // Ten rows of 20 make 200 in a list 100 high, so the inner list can scroll by 100 at most.
        // The rows must not shrink, or they would fit and the wheel would pass to the outer
        // container.
        std::vector<Div> inner_rows;
        for (int i = 0; i < 10; ++i) {
            inner_rows.push_back(div()
                                     .id(ElementId{"inner-row", static_cast<std::uint64_t>(i)})
                                     .h(20)
                                     .flex_shrink_0());
        }
        return div()
            .id("outer")
            .track_scroll(outer)
            .overflow_y_scroll()
            .h(200)
            .flex_col()
            .child(div().id("list").overflow_y_scroll().h(100).flex_col().flex_shrink_0().children(
                std::move(inner_rows)))
            .child(div().id("tall").h(400).flex_shrink_0());
    });
    EXPECT_EQ(win.find(ElementId{"inner-row", 0}).bounds().top(), 0);
    // A negative wheel delta moves the content up: the row goes to -30, while an offset read from
    // a handle grows as a positive number. The outer handle staying at 0 shows that the wheel was
    // used once only.
    win.scroll(win.find("list").point(0.5, 0.5), {0, -30});  // the inner one scrolls
    EXPECT_EQ(win.find(ElementId{"inner-row", 0}).bounds().top(), -30);
    EXPECT_EQ(outer.offset().y, 0);
    // The final flag marks the delta as lines instead of pixels. Only 70 of the 100 are left at
    // this point, and two lines cover that, so the list stops at its end.
    win.scroll(win.find("list").point(0.5, 0.5), {0, -2}, true);  // lines: to its end
    EXPECT_EQ(win.find(ElementId{"inner-row", 0}).bounds().top(), -100);
    // "tall" starts at 100 and is 400 high, so a tenth of the way down is y 140, inside the
    // window. Its middle, at 300, would lie below the window's edge.
    win.scroll(win.find("tall").point(0.5, 0.1), {0, -50});
    EXPECT_EQ(outer.offset().y, 50);
    // The list counts with its own height of 100, not with the 200 of rows inside it: 100 + 400 =
    // 500.
    EXPECT_EQ(outer.content_size().height, 500);
    EXPECT_EQ(win.find("tall").bounds().top(), 50);
    // Changing the offset through the handle goes around the window's input path, so a refresh is
    // requested before the new position is read. "tall" is then back directly below the list, at
    // 100.
    outer.scroll_to_top();
    win.window().refresh();
    EXPECT_EQ(win.find("tall").bounds().top(), 100);
}

TEST(Scroll, TheThumbCanBeDragged) {
    TestApp app;
    ScrollHandle scroll;
    auto win = testing::open_element_window(app, {200, 100}, [&](Window&, App&) {
        return div().id("pane").track_scroll(scroll).overflow_y_scroll().size_full().child(
            div().h(400));
    });
    // The thumb is a quarter of the track, at the right edge.
    std::vector<Quad> quads = win.scene().quads_in({"pane"});
    ASSERT_FALSE(quads.empty());
    // The thumb is painted after the pane's content, so it is the last quad.
    Bounds thumb = quads.back().bounds;
    // The view shows 100 of 400, so the thumb takes 100 * 100 / 400 = 25 of the track.
    EXPECT_EQ(thumb.height(), 25);
    // The thumb can travel 100 - 25 = 75 while the content can scroll 400 - 100 = 300, so each
    // pixel dragged scrolls 4, and 75 reaches the end exactly.
    win.drag(thumb.at(0.5, 0.5), {thumb.at(0.5, 0.5).x, thumb.at(0.5, 0.5).y + 75});
    EXPECT_EQ(scroll.offset().y, 300);  // dragged to the end
}

// The builder records each index it is asked for, so the test sees directly that a list of 100,000
// rows costs only what fits in the view. Row positions follow from the fixed height of 20, without
// building the rows above.
TEST(UniformList, BuildsOnlyTheRowsInView) {
    TestApp app;
    std::vector<std::size_t> built;
    auto win = testing::open_element_window(app, {300, 200}, [&](Window&, App&) {
        return div().size_full().child(
            uniform_list("files", 100'000, 20, [&](std::size_t i, Window&, App&) {
                built.push_back(i);
                return into_any_element(
                    div().id(ElementId{"file", i}).child("file " + std::to_string(i)));
            }).size_full());
    });
    win.draw();
    // 200 / 20 = 10 rows, 0 to 9, with no partly shown row at either edge.
    EXPECT_EQ(built.size(), 10u);
    EXPECT_EQ(win.find({"files", ElementId{"file", 9}}).bounds(), (Bounds{{0, 180}, {300, 20}}));
    built.clear();
    win.scroll(win.point(10, 10), {0, -50'010});  // far down
    ASSERT_FALSE(built.empty());
    // 50,010 / 20 is 2500.5, so row 2500 is the first one still partly in view.
    EXPECT_EQ(built.front(), 2500u);
    // The view now starts halfway through a row, so it crosses 11 of them: 2500 to 2510, with the
    // first and last half shown.
    EXPECT_LE(built.size(), 11u);
    EXPECT_EQ(win.find(ElementId{"file", 2500}).text(), "file 2500");
    // Row 2500 starts at 50,000 in the content, and 50,000 - 50,010 = -10.
    EXPECT_EQ(win.find(ElementId{"file", 2500}).bounds().top(), -10);
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

// ---- tooltips and animation

TEST(Tooltips, ShowAfterARestBelowTheElementAtThePointerAndHideOnLeaveOrPress) {
    TestApp app;
    auto win = testing::open_element_window(app, {300, 200}, [&](Window&, App&) {
        return div()
            .flex()
            .child(div().id("save").w(100).h(30).tooltip(
                [](Window&, App&) { return div().id("tip").px(4).child("Save (Ctrl+S)"); }))
            .child(div().id("other").w(100).h(30));
    });
    // The element is 100 by 30 at the window's corner, so this is (30, 15).
    Point over = win.find("save").point(0.3, 0.5);
    win.hover(over);
    app.advance_clock(499ms);
    EXPECT_FALSE(win.try_find({"tip"}));
    win.hover({over.x + 1, over.y});  // a move restarts the rest
    // With the first wait that makes 998 ms over the element, but only 499 since the last move.
    // One more millisecond completes the 500 ms of rest.
    app.advance_clock(499ms);
    EXPECT_FALSE(win.try_find({"tip"}));
    app.advance_clock(1ms);
    ASSERT_TRUE(win.try_find({"tip"}));
    // Horizontally the tip starts at the pointer's resting x; vertically it depends on the element
    // and not on the pointer: the bottom edge at 30 plus a gap of 6.
    EXPECT_EQ(win.find("tip").bounds().origin, (Point{over.x + 1, 36}));
    EXPECT_EQ(win.find("tip").text(), "Save (Ctrl+S)");
    win.hover({over.x + 5, over.y});  // still over the element: it stays
    EXPECT_TRUE(win.try_find({"tip"}));
    win.hover(win.find("other").point(0.5, 0.5));  // leave
    EXPECT_FALSE(win.try_find({"tip"}));

    win.hover(over);
    app.advance_clock(500ms);
    EXPECT_TRUE(win.try_find({"tip"}));
    // The pointer has not left the element, so the press alone must hide the tip.
    win.mouse_down(over);  // a press hides it
    EXPECT_FALSE(win.try_find({"tip"}));
}

TEST(Tooltips, StayInsideTheWindow) {
    TestApp app;
    auto win = testing::open_element_window(app, {200, 100}, [&](Window&, App&) {
        return div().flex().justify_end().child(div().id("edge").w(20).h(90).tooltip(
            [](Window&, App&) { return div().id("tip").w(80).h(20); }));
    });
    win.hover(win.find("edge").point(0.9, 0.5));
    app.advance_clock(500ms);
    // The pointer rests at x 198 and the element's bottom is at 90, so a tip of 80 by 20 placed
    // there would run over both the right and the lower edge. It is moved back on each axis until
    // it just fits: 200 - 80 = 120 and 100 - 20 = 80.
    EXPECT_EQ(win.find("tip").bounds(), (Bounds{{120, 80}, {80, 20}}));
}

// The animation's progress is kept under the key "grow" between frames. Width is 200 times
// progress, so 50 of 100 ms gives 100 and the full time gives 200.
TEST(Animation, RunsOnTheAppClockUntilDoneAndRestartsAfterAFrameWithout) {
    TestApp app;
    bool shown = true;
    std::vector<float> widths;
    auto win = testing::open_element_window(app, {400, 100}, [&](Window&, App&) {
        return div().when(shown, [](Div d) {
            return std::move(d).child(with_animation(
                "grow", Animation{.duration = 100ms}, div().id("bar").h(10),
                [](Div bar, float progress) { return std::move(bar).w(200 * progress); }));
        });
    });
    // Looks the bar up again on each call, because its bounds belong to one frame and change with
    // the next.
    auto width = [&] { return win.find("bar").bounds().width(); };
    EXPECT_EQ(width(), 0);
    app.advance_clock(50ms);
    EXPECT_EQ(width(), 100);
    app.advance_clock(50ms);
    EXPECT_EQ(width(), 200);
    EXPECT_FALSE(win.window().wants_animation_frame());  // done: no more frames
    // Taken after the animation has finished. If it went on asking for frames, the count would
    // rise with the next step of the clock.
    std::uint64_t frames = win.frame().frame_count();
    app.advance_clock(50ms);
    EXPECT_EQ(win.frame().frame_count(), frames);
    shown = false;
    win.window().refresh();
    // This frame without the bar is what discards the finished progress. Were the flag turned back
    // before a draw, the bar would still be at its full width.
    win.draw();
    shown = true;
    win.window().refresh();
    EXPECT_EQ(width(), 0);  // started again
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

// The inner box fills the top left 100 square of an element that also accepts files, so the log
// tells which of the two was chosen. "window" adds one entry for a drop, "tracks" one for each
// path.
TEST(FileDrops, ReachTheInnermostElementThatTakesThemAndDragOverShowsMeanwhile) {
    TestApp app;
    std::vector<std::string> dropped;
    auto win = testing::open_element_window(app, {300, 200}, [&](Window&, App&) {
        return div()
            .id("window")
            .size_full()
            .on_drop_paths([&](const std::vector<std::filesystem::path>&, Point, Window&, App&) {
                dropped.push_back("window");
            })
            .child(div()
                       .id("tracks")
                       .size(100)
                       .drag_over([](StyleLayer s) {
                           return std::move(s).border(2).border_color(rgb(0x2563eb));
                       })
                       .on_drop_paths([&](const std::vector<std::filesystem::path>& paths, Point at,
                                          Window&, App&) {
                           for (const auto& p : paths) {
                               // The position is cut to an integer first, since to_string on a
                               // floating value would add decimals to the logged text.
                               dropped.push_back(p.string() + " at " +
                                                 std::to_string(static_cast<int>(at.x)));
                           }
                       }));
    });
    EXPECT_EQ(win.find("tracks").style().border_widths.top, 0);
    // Files are only held over the box here. The drag_over layer must show without anything being
    // delivered.
    win.drag_paths_over(win.point(50, 50), {"/music/a.wav"});
    EXPECT_EQ(win.find("tracks").style().border_widths.top, 2);  // painted inward
    // The border of 2 does not add to the box, so the layout stays put while the highlight comes
    // and goes.
    EXPECT_EQ(win.find("tracks").bounds().width(), 100);
    win.drop_paths(win.point(50, 50), {"/music/a.wav", "/music/b.flac"});
    // The exact list also proves that "window" was not told: the innermost taker ends the search.
    EXPECT_EQ(dropped, (std::vector<std::string>{"/music/a.wav at 50", "/music/b.flac at 50"}));
    EXPECT_EQ(win.find("tracks").style().border_widths.top, 0);
    win.drop_paths(win.point(200, 150), {"/music/c.wav"});
    EXPECT_EQ(dropped.back(), "window");
    win.drag_paths_over(win.point(50, 50), {"/music/a.wav"});
    // The drag leaves the window without a drop, and the highlight must go even though no further
    // position is reported.
    win.input(FileDragExitEvent{});
    EXPECT_EQ(win.find("tracks").style().border_widths.top, 0);
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

// A popup drawn deferred (above everything, without the masks around it)
// keeps the dispatch context of where it stands: its actions bubble to the
// editor, and it takes the pointer over what it covers.
TEST(Deferred, KeepTheDispatchContextOfWhereTheyStandAndTakeThePointerOnTop) {
    // The menu item stands inside "clip", which is 50 square and hides overflow, but it is drawn
    // from (10, 10) to (210, 40). "below" comes later in the tree and covers the whole window, so
    // in plain paint order it would lie above the menu.
    TestApp app;
    Log log;
    FocusHandle item = FocusHandle::create();
    auto win = testing::open_element_window(app, {300, 300}, [&](Window&, App&) {
        return div()
            .id("editor")
            .key_context("SoundEditor")
            .size_full()
            .on_action<sound::Undo>(
                [&](const sound::Undo&, Window&, App&) { log.push_back("editor undoes"); })
            .child(div().id("clip").overflow_hidden().size(50).child(
                deferred(anchored().position({10, 10}).child(
                    div()
                        .id("menu-item")
                        .w(200)
                        .h(30)
                        .track_focus(item)
                        .occlude()
                        .on_mouse_down(MouseButton::Left,
                                       [&](const MouseDownEvent&, Window&, App&) {
                                           log.push_back("menu pressed");
                                       })))))
            .child(div().id("below").absolute().top(0).left(0).size(300).on_mouse_down(
                MouseButton::Left,
                [&](const MouseDownEvent&, Window&, App&) { log.push_back("below pressed"); }));
    });
    win.click(win.point(150, 20));  // outside the clip, over the menu and "below"
    EXPECT_EQ(log, (Log{"menu pressed"}));
    // The menu ends at y 40, so this press goes to "below", which is not focusable and clears the
    // focus.
    win.click(win.point(150, 100));
    EXPECT_EQ(log, (Log{"menu pressed", "below pressed"}));
    log.clear();
    // Focuses the item again, since the press on "below" took the focus away. The dispatch that
    // follows must start from the item to show that its route leads up to the editor.
    win.click(win.point(150, 20));
    EXPECT_EQ(win.focused(), item);
    win.dispatch(sound::Undo{});
    EXPECT_EQ(log, (Log{"menu pressed", "editor undoes"}));
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

TEST(ScriptedInput, PinchesAndKeysAsALayoutTypesThem) {
    TestApp app;
    float zoom = 1;
    Log log;
    // Written with the character and without Shift. The keystroke must match by what the layout
    // types, not by which physical key was pressed.
    app.bind_keys({KeyBinding("ctrl-=", sound::Undo{})});
    auto win = testing::open_element_window(app, {200, 100}, [&](Window&, App&) {
        return div()
            .id("wave")
            .size_full()
            .on_pinch([&](const PinchEvent& e, Window&, App&) { zoom *= 1 + e.delta; })
            .on_action<sound::Undo>(
                [&](const sound::Undo&, Window&, App&) { log.push_back("ctrl-= reached"); });
    });
    // A delta of 0.5 multiplies the zoom by 1 + 0.5.
    win.pinch(win.point(50, 50), 0.5f);
    EXPECT_FLOAT_EQ(zoom, 1.5f);
    // "ctrl-=" is Ctrl+Shift+0 on a German layout.
    win.key(testing::KeyboardLayout::german().press("Digit0", {.control = true, .shift = true}));
    // Nothing has the focus, so the action starts at the root element, which is the one that
    // listens for it.
    EXPECT_EQ(log, (Log{"ctrl-= reached"}));
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

// Step 4 of the key order: a text input that stops printable keys (as the
// pack's does) keeps bare-letter bindings from firing and still gets the
// text; Ctrl makes no text; prevent_default keeps it out; an input method's
// commit goes straight in.
TEST(KeyOrder, TextGoesIntoTheFocusedInputLast) {
    TestApp app;
    Log log;
    std::string typed;
    // Both bindings are without a context, so they would fire even with the focus in the input
    // unless the input itself stops the key.
    app.bind_keys({KeyBinding("k", sound::PlayPause{}), KeyBinding("ctrl-z", sound::Undo{})});
    app.on_action<sound::PlayPause>([&](const sound::PlayPause&, App&) { log.push_back("play"); });
    app.on_action<sound::Undo>([&](const sound::Undo&, App&) { log.push_back("undo"); });
    FocusHandle input = FocusHandle::create();
    bool block_x = true;
    auto win = testing::open_element_window(app, {200, 100}, [&](Window&, App&) {
        return div()
            .capture_key_down([&](const KeyDownEvent& e, Window& w, App&) {
                // Sits on the root in the capture phase, so it decides before the input's own
                // listener runs. prevent_default is separate from stopping propagation: the key
                // still travels on, but its text is not inserted.
                if (block_x && e.keystroke.key == "x") {
                    prevent_default(w);
                }
            })
            .child(
                div()
                    .id("input")
                    .size(50)
                    .track_focus(input)
                    .on_key_down([](const KeyDownEvent& e, Window& w, App&) {
                        const Modifiers& m = e.keystroke.mods;
                        // Shift is left out of the test because a shifted key still types a
                        // character. Keys with Ctrl, Alt or the platform key are let through, so
                        // that their bindings keep working while the input has the focus.
                        if (e.keystroke.key_char && !m.control && !m.alt && !m.platform) {
                            stop_propagation(w);
                        }
                    })
                    .on_text_input([&](const std::string& text, Window&, App&) { typed += text; }));
    });
    // Nothing is focused yet, so no listener stops the key and the binding runs. The same key is
    // sent again below with the input focused, where it becomes text.
    win.key("k");  // a bare-letter binding would take it outside the input
    EXPECT_EQ(log, Log{"play"});
    win.update(
        [&](testing::ElementRoot&, Window& w, Context<testing::ElementRoot>&) { focus(w, input); });
    win.key("k");
    win.key("shift-o");
    win.key("ctrl-z");  // no text, and the binding
    win.key("x");       // prevented
    win.type_text("é+4");
    // From the keys come "k" and the shifted "O"; Ctrl+Z and the prevented x add nothing; the
    // committed text is appended as a whole. The log gains only "undo", so the second k did not
    // run its binding.
    EXPECT_EQ(typed, "kOé+4");
    EXPECT_EQ(log, (Log{"play", "undo"}));
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

TEST(WindowControls, TheTitleBarMovesMaximizesMinimizesAndAsksBeforeClosing) {
    testing::TestApp app;
    FocusHandle field = FocusHandle::create();
    auto win = testing::open_element_window(app, {300, 100}, [&](Window&, App&) {
        return div()
            .flex_col()
            .child(div()
                       .id("title-bar")
                       .flex()
                       .h(30)
                       .window_control(WindowControl::Drag)
                       .child(div().flex_1())
                       .child(div().id("switch").size(30).on_mouse_down(
                           MouseButton::Left,
                           [](const MouseDownEvent&, Window& w, App&) { prevent_default(w); }))
                       .child(div().id("min").size(30).window_control(WindowControl::Minimize))
                       .child(div().id("max").size(30).window_control(WindowControl::Maximize))
                       .child(div().id("close").size(30).window_control(WindowControl::Close)))
            .child(div().id("field").size(40).track_focus(field));
    });
    // Gives the focus a known holder, so that the later check can tell whether pressing the title
    // bar takes or clears it.
    win.click(win.find("field").point(0.5, 0.5));
    // The four controls take the right 120 of the 300, so the bar is free up to x 180. At 0.2 the
    // point is x 60, over the spacer, which has no control role and leaves the press to the bar.
    const Point bar = win.find("title-bar").point(0.2, 0.5);
    win.mouse_down(bar);
    win.mouse_up(bar);
    // The first press starts a window move straight away. The second press of the double click
    // maximizes instead, and the move count staying at 1 shows that it did not start another.
    EXPECT_EQ(win.surface().system_moves, 1u);
    EXPECT_FALSE(win.surface().maximized);
    win.mouse_down(bar);  // the second press of a double click
    win.mouse_up(bar);
    EXPECT_TRUE(win.surface().maximized);
    EXPECT_EQ(win.surface().system_moves, 1u);
    EXPECT_EQ(win.focused(), field);  // the title bar takes no focus
    // A control inside the bar claims its own presses, double ones too.
    win.double_click(win.find("switch").point(0.5, 0.5));
    // The switch calls prevent_default on the press. That is enough to keep the bar around it from
    // moving the window or, on the second press, from changing its maximized state.
    EXPECT_EQ(win.surface().system_moves, 1u);
    EXPECT_TRUE(win.surface().maximized);

    win.click(win.find("max").point(0.5, 0.5));
    // The window was maximized by the double click, so the button acts as a toggle and restores
    // it.
    EXPECT_FALSE(win.surface().maximized);
    // Pressed and released elsewhere: nothing.
    win.mouse_down(win.find("min").point(0.5, 0.5));
    // Like an ordinary click, a window control needs press and release on the same element.
    win.mouse_up(win.find("field").point(0.5, 0.5));
    EXPECT_FALSE(win.surface().minimized);
    win.click(win.find("min").point(0.5, 0.5));
    EXPECT_TRUE(win.surface().minimized);

    bool may_close = false;
    int asked = 0;
    win.update([&](testing::ElementRoot&, Window& w, Context<testing::ElementRoot>&) {
        // The callback is asked on each attempt to close and its answer decides. It reads
        // may_close by reference, so the test can refuse first and agree later without registering
        // it again.
        w.on_should_close([&](Window&, App&) {
            ++asked;
            return may_close;
        });
    });
    win.click(win.find("close").point(0.5, 0.5));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(win.surface().open);
    may_close = true;
    win.click(win.find("close").point(0.5, 0.5));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(win.surface().open);
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

// Each entry holds who lost the focus and who has it by then, so one string checks both that the
// listener ran and that it ran after the change.
TEST(Focus, TheElementLeftByTheFocusHearsOfIt) {
    testing::TestApp app;
    Fields f;
    std::vector<std::string> lost;
    auto win = testing::open_element_window(app, {300, 100}, [&](Window&, App&) {
        auto field = [&](const char* id, const FocusHandle& handle) {
            return div().id(id).size(40).track_focus(handle).on_focus_lost(
                [&lost, &f, id](Window& w, App&) {
                    // Told after the focus moved: it no longer holds it.
                    std::optional<FocusHandle> now = focused(w);
                    // now is empty when the focus was cleared; an empty optional equals neither
                    // handle and falls through to " for none".
                    lost.push_back(std::string(id) + (now == f.first    ? " for first"
                                                      : now == f.second ? " for second"
                                                                        : " for none"));
                });
        };
        return div().flex().child(field("first", f.first)).child(field("second", f.second));
    });
    win.click(win.find("first").point(0.5, 0.5));
    // Gaining the focus from nobody is no loss for anyone.
    EXPECT_TRUE(lost.empty());
    win.click(win.find("second").point(0.5, 0.5));
    EXPECT_EQ(lost, (std::vector<std::string>{"first for second"}));
    // "second" is the last of two stops. The loss is reported for a move by key just as for one by
    // the mouse.
    win.key("tab");  // wraps round to the first
    EXPECT_EQ(lost, (std::vector<std::string>{"first for second", "second for first"}));
    win.click(win.point(250, 80));  // outside: the focus is cleared
    EXPECT_EQ(lost,
              (std::vector<std::string>{"first for second", "second for first", "first for none"}));
    // A second press outside changes nothing, so nobody is told and the count stays at 3.
    win.click(win.point(250, 80));  // nothing held it
    EXPECT_EQ(lost.size(), 3u);
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

struct DraggedRow {
    // Carried from on_drag to on_drop. The struct's type is what pairs them: the bin asks for
    // DraggedRow, and so does the query for what is being dragged.
    std::string name;
};

// Rows dragged onto a bin inside the window, with a preview at the pointer
// while they move; a press without a move stays a click.
TEST(DragAndDrop, AValueDraggedInsideTheWindowReachesTheElementThatTakesIt) {
    testing::TestApp app;
    std::vector<std::string> dropped;
    std::vector<std::string> clicked;
    std::vector<std::string> previews;
    auto win = testing::open_element_window(app, {300, 200}, [&](Window& w, App&) {
        auto row = [&](const char* name) {
            return div()
                .id(name)
                .h(20)
                .on_drag(DraggedRow{name})
                .on_click([&clicked, name](const ClickEvent&, Window&, App&) {
                    clicked.push_back(name);
                });
        };
        // Null unless a DraggedRow is on its way. The tree is built from this, so the preview
        // element exists only in frames drawn during a drag.
        const DraggedRow* moving = dragged<DraggedRow>(w);
        if (moving != nullptr) {
            // One entry for each build during a drag, which is why the test checks only that there
            // are some and what the last one says.
            previews.push_back(moving->name);
        }
        return div()
            .flex_col()
            .child(row("a"))
            .child(row("b"))
            .child(div()
                       .id("bin")
                       .h(50)
                       .child(div().id("lid").h(10))
                       .on_drop<DraggedRow>([&](const DraggedRow& r, Point, Window&, App&) {
                           dropped.push_back(r.name);
                       }))
            .child(div().id("floor").h(50))
            .when(moving != nullptr,
                  [&](Div d) { return std::move(d).child(div().id("preview").w(30).h(10)); });
    });
    win.click(win.find("a").point(0.5, 0.5));
    EXPECT_EQ(clicked, (std::vector<std::string>{"a"}));
    win.mouse_down(win.find("b").point(0.5, 0.5));
    // The row is 20 high, so a tenth of it is a move of 2 px. A hand that shakes a little while
    // clicking must not start a drag.
    win.mouse_move(win.find("b").point(0.5, 0.6), MouseButton::Left);  // under 4 px: no drag
    EXPECT_TRUE(previews.empty());
    // The lid lies at y 40 to 50 and the press was at 30, so this move is long enough and the drag
    // begins.
    win.mouse_move(win.find("lid").point(0.5, 0.5), MouseButton::Left);
    EXPECT_EQ(win.find("preview").bounds().width(), 30);
    win.mouse_up(win.find("lid").point(0.5, 0.5));  // inside the bin, on its lid
    // The lid takes no drops itself, so the value goes to the nearest ancestor that does, the bin.
    EXPECT_EQ(dropped, (std::vector<std::string>{"b"}));
    EXPECT_EQ(clicked, (std::vector<std::string>{"a"}));  // a drag is no click
    EXPECT_FALSE(previews.empty());
    EXPECT_EQ(previews.back(), "b");
    // Released where nothing takes it: nothing happens, the preview goes.
    win.drag(win.find("a").point(0.5, 0.5), win.find("floor").point(0.5, 0.5), 3);
    // The floor accepts nothing, so the drop list is unchanged. The clicks are unchanged too: a
    // drag that ends nowhere is still not a click on row a.
    EXPECT_EQ(dropped, (std::vector<std::string>{"b"}));
    EXPECT_EQ(clicked, (std::vector<std::string>{"a"}));
    win.draw();
    EXPECT_EQ(dragged<DraggedRow>(win.window()), nullptr);
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

using testing::TestApp;

// A popup opened from inside a scroll container is placed against the
// window: taller than the container, it gives it nothing to scroll, so the
// rows beside it stay where they are under the wheel.
TEST(Scroll, WhatIsPlacedAgainstTheWindowIsNoContent) {
    // The row is 80 high in a card of 100, so the card has nothing to scroll on its own account.
    // Only the popup, 300 high, could make its content too tall.
    TestApp app;
    ScrollHandle scroll;
    auto win = testing::open_element_window(app, {400, 400}, [&](Window&, App&) {
        return div().child(div()
                               .id("card")
                               .track_scroll(scroll)
                               .overflow_y_scroll()
                               .h(100)
                               .flex_col()
                               .child(div().id("row").h(80).flex_shrink_0())
                               .child(deferred(anchored().position({200, 0}).child(
                                   div().id("popup").w(100).h(300)))));
    });
    win.scroll(win.find("row").point(0.5, 0.5), {0, -50});
    // Had the popup counted as content, there would be 200 to scroll, and the wheel would have
    // moved the offset to 50 and the row to -50.
    EXPECT_EQ(scroll.offset().y, 0);
    EXPECT_EQ(win.find("row").bounds().top(), 0);
    // The popup keeps its full height and is not cut down to the card's 100.
    EXPECT_EQ(win.find("popup").bounds().height(), 300);
}

}  // namespace
}  // namespace fw
