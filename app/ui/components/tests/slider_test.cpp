// The slider driven through the framework's input path: pointer drags and
// presses, keys, the value entry, the reset button; what reaches the
// accessibility tree; and sliders that cannot take input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/ui/components/slider/slider.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace ui::components::slider {
namespace {

using ui::testing::Fake;
using ui::testing::ViewHarness;
using ui::testing::ViewWindow;

// What a test can vary about the slider. The defaults start it at 50, the same number open()
// passes as default_value, so a plain Knob{} draws without the Reset button.
struct Knob {
    double value = 50;
    double min = 0;
    double max = 100;
    double step = 1;
};

struct Model {
    Knob knob;
    std::vector<double> changes;  // every value on_change was given
};

// A slider built in steps, moved onto itself on the way.
Slider with_unit(Slider s) {
    // The name and the unit both have to survive this assignment: the tests below look for "Gain"
    // and for "42 %" on the finished slider.
    s = std::move(s).unit("%");
    return s;
}

class SliderTest : public ::testing::Test {
protected:
    // Puts the knob in the model and opens a page whose builder reads it back. The slider shows
    // what the model holds, so a change reaches the screen by way of on_change writing it there.
    ViewWindow open(Knob knob) {
        // Set before the window opens, so the first draw sees this knob. It also empties changes,
        // which lets one test call open() several times and start each round with no recorded
        // calls.
        fake_.set(harness_.app(), Model{knob, {}});
        return harness_.open({400, 140}, [fake = fake_](fw::Window& w, fw::App& a) {
            const Knob& k = fake.read(w, a).knob;
            return fw::div()
                .id("page")
                .size_full()
                .p(20)
                .flex_col()
                .gap(10)
                .child(with_unit(slider("gain", "Gain"))
                           .value(k.value)
                           .range(k.min, k.max)
                           .default_value(50)
                           .step(k.step)
                           .on_change([fake](double v, fw::Window&, fw::App& app) {
                               // Value and list are written in one change, so value() equals the
                               // last entry of changes() once the slider has reported something.
                               fake.change(app, [v](Model& m) {
                                   m.knob.value = v;
                                   m.changes.push_back(v);
                               });
                           }))
                // Another control: a press on it takes the focus.
                .child(fw::div()
                           .id("elsewhere")
                           .h(30)
                           .w_full()
                           .track_focus(elements::keyed_focus_handle("elsewhere", w)));
        });
    }
    // Reads the model, not the slider: it proves what on_change delivered.
    double value() { return fake_.get(harness_.app()).knob.value; }
    const std::vector<double>& changes() { return fake_.get(harness_.app()).changes; }
    // The pointer over the track at a fraction of its width.
    static fw::Point on_track(ViewWindow& window, float fraction) {
        // Looks the track up again on each call, so the point fits the current layout. On the 0 to
        // 100 range a fraction of 0.25 stands for the value 25.
        return window.find({"gain", "track"}).point(fraction, 0.5f);
    }

    ViewHarness harness_;
    // Has to stay below harness_: members are initialised in the order they are declared, and this
    // one is made from the harness.
    Fake<Model> fake_ = harness_.fake(Model{});
};

TEST_F(SliderTest, DraggingPastEitherEndHoldsTheEnds) {
    ViewWindow window = open({});
    const fw::Bounds track = window.find({"gain", "track"}).bounds();
    window.mouse_down(on_track(window, 0.25f));
    EXPECT_EQ(value(), 25);
    // 80 to the right of the track and 40 above it: the drag must go on outside the track's
    // bounds, with the value held at 100 rather than running past it.
    window.mouse_move({track.right() + 80, track.top() - 40}, fw::MouseButton::Left);
    EXPECT_EQ(value(), 100);
    window.mouse_move({track.left() - 80, track.bottom() + 40}, fw::MouseButton::Left);
    EXPECT_EQ(value(), 0);
    window.mouse_move(on_track(window, 0.4f), fw::MouseButton::Left);
    EXPECT_EQ(value(), 40);
    // A release anywhere ends the drag; later moves change nothing.
    window.mouse_up({5, 5});
    // The move still reports the left button as held, so the slider must go by the release it saw
    // and not by the button in the event.
    window.mouse_move(on_track(window, 0.9f), fw::MouseButton::Left);
    EXPECT_EQ(value(), 40);
    // One call for the press and one for each of the three moves before the release. A repeated or
    // late call would lengthen the list.
    EXPECT_EQ(changes(), (std::vector<double>{25, 100, 0, 40}));
}

// The release of the other button comes at a point in the page's padding, off the track. The move
// to 0.7 must still give 70, which shows that the left button's drag is alive.
TEST_F(SliderTest, ARightButtonReleaseDoesNotEndTheDrag) {
    ViewWindow window = open({});
    window.mouse_down(on_track(window, 0.1f));
    window.mouse_up({5, 5}, fw::MouseButton::Right);
    window.mouse_move(on_track(window, 0.7f), fw::MouseButton::Left);
    EXPECT_EQ(value(), 70);
}

// With a step of 0.5, Shift moves by ten steps, which is 5: 50 becomes 55. Ctrl changes nothing
// about the arrow, so ctrl-right goes from 50 to 50.5.
TEST_F(SliderTest, KeysStepShiftStepsTenfoldHomeAndEndJump) {
    ViewWindow window = open({.value = 50, .step = 0.5});
    window.key("tab");
    const fw::FocusHandle focus = *window.focused();
    struct Press {
        const char* key;
        double value;
    };
    // The rows build on one another: each press starts from the value the row above left. Left at
    // 0 and shift-up at 100 stay where they are.
    const Press presses[] = {
        {"right", 50.5},     {"up", 51},         {"left", 50.5},       {"down", 50},
        {"shift-right", 55}, {"shift-left", 50}, {"ctrl-right", 50.5}, {"home", 0},
        {"left", 0},         {"end", 100},       {"shift-up", 100},
    };
    for (const Press& p : presses) {
        window.key(p.key);
        EXPECT_EQ(value(), p.value) << p.key;
    }
    // The value left its default of 50 and came back on the way, so Reset appeared and went while
    // the track had to keep the focus.
    EXPECT_EQ(*window.focused(), focus);
}

TEST_F(SliderTest, WithoutAStepTheArrowsChangeNothing) {
    ViewWindow window = open({.value = 33.3, .step = 0});
    // Off its default the slider shows Reset, the first tab stop; the track
    // is the second.
    window.key("tab");
    window.key("tab");
    window.key("right");
    window.key("shift-left");
    // Checked before End is pressed, because End needs no step and does report a change.
    EXPECT_TRUE(changes().empty());
    window.key("end");
    EXPECT_EQ(value(), 100);
}

// Starts at 90 so that both results are visible: the press at 0.2 reports 20, then the double
// click reports the default. The second press must not report 20 again.
TEST_F(SliderTest, ADoubleClickSetsThePressedValueThenTheDefault) {
    ViewWindow window = open({.value = 90});
    window.double_click(on_track(window, 0.2f));
    EXPECT_EQ(changes(), (std::vector<double>{20, 50}));
    EXPECT_EQ(value(), 50);
}

TEST_F(SliderTest, TheResetButtonShowsOnlyAwayFromTheDefault) {
    ViewWindow window = open({.value = 50});
    EXPECT_FALSE(window.try_find({"gain", "reset"}).has_value());
    window.key("tab");
    window.key("right");
    // 50 plus one step is 51, off the default, so the button is there now. The ASSERT that follows
    // guards the later uses of the optional.
    const auto reset = window.try_find({"gain", "reset"});
    ASSERT_TRUE(reset.has_value());
    EXPECT_FLOAT_EQ(reset->bounds().size.width, 22);
    window.click(reset->point(0.5f, 0.5f));
    EXPECT_EQ(value(), 50);
    EXPECT_FALSE(window.try_find({"gain", "reset"}).has_value());
}

// From the keyboard: Shift+Tab from the track reaches Reset, Space presses
// it, and the focus is back on the track as the button goes.
TEST_F(SliderTest, TheResetButtonIsATabStopThatSpaceResets) {
    ViewWindow window = open({.value = 50});
    window.key("tab");
    // Taken while the value is at its default and the track is the first tab stop, to compare with
    // once Reset has come and gone.
    const fw::FocusHandle track = *window.focused();
    window.key("right");
    ASSERT_TRUE(window.try_find({"gain", "reset"}).has_value());
    window.key("shift-tab");
    ASSERT_TRUE(window.focused().has_value());
    EXPECT_NE(*window.focused(), track) << "Reset is no tab stop";
    window.key("space");
    EXPECT_EQ(value(), 50);
    EXPECT_FALSE(window.try_find({"gain", "reset"}).has_value());
    // Compares the optional itself with the handle, so a window left with no focus fails here too.
    EXPECT_EQ(window.focused(), track);
}

TEST_F(SliderTest, TypingASumAndEnterCommitsIt) {
    ViewWindow window = open({.value = 50});
    window.click(window.find({"gain", "value"}).point(0.5f, 0.5f));
    ASSERT_TRUE(window.try_find({"gain", "entry"}).has_value());
    // The entry opens with the bare number; the unit belongs to the text shown outside it, as in
    // "16 %" below.
    EXPECT_EQ(window.find({"gain", "entry"}).a11y()->value_text, "50");
    // Selects the old text so that typing replaces it. Without this the sum would be typed after
    // the 50 and read "5012+4".
    window.key("ctrl-a");
    window.type_text("12+4");
    window.key("enter");
    EXPECT_EQ(value(), 16);
    EXPECT_FALSE(window.try_find({"gain", "entry"}).has_value());
    EXPECT_EQ(window.find({"gain", "value"}).text(), "16 %");
    // The keys that follow go to the slider, not to nowhere.
    EXPECT_TRUE(window.find({"gain", "track"}).focused());
    window.key("right");
    EXPECT_EQ(value(), 17);
}

TEST_F(SliderTest, EscapeClosesTheEntryAndKeepsTheValue) {
    ViewWindow window = open({.value = 50});
    window.click(window.find({"gain", "value"}).point(0.5f, 0.5f));
    window.key("ctrl-a");
    window.type_text("12+4");
    window.key("escape");
    EXPECT_EQ(value(), 50);
    // The unchanged value alone would not rule out a call that passed 50 again; the empty list
    // does.
    EXPECT_TRUE(changes().empty());
    EXPECT_FALSE(window.try_find({"gain", "entry"}).has_value());
    EXPECT_TRUE(window.find({"gain", "track"}).focused());
}

TEST_F(SliderTest, LeavingTheEntryCommitsItAndRefusedTextChangesNothing) {
    ViewWindow window = open({.value = 50});
    window.click(window.find({"gain", "value"}).point(0.5f, 0.5f));
    window.type_text("%");  // "50%": half of 50
    // The click moves the focus off the entry, and that commits the text just as Enter does. The
    // result is 25, so the percentage is not taken of the range, where half of 100 would be 50.
    window.click(window.find("elsewhere").point(0.5f, 0.5f));
    EXPECT_EQ(value(), 25);
    EXPECT_FALSE(window.try_find({"gain", "entry"}).has_value());

    window.click(window.find({"gain", "value"}).point(0.5f, 0.5f));
    window.type_text("+");  // "25+": refused
    window.key("enter");
    EXPECT_EQ(value(), 25);
    // The one change is the 25 from the first entry. The refused text closes nothing into the
    // model and makes no call.
    EXPECT_EQ(changes().size(), 1U);
}

TEST_F(SliderTest, RoleNameAndValueReachTheAccessibilityTree) {
    ViewWindow window = open({.value = 42});
    const fw::AccessNode track = ui::testing::access_node(window, {"gain", "track"});
    EXPECT_EQ(track.a11y.role, fw::Role::Slider);
    EXPECT_EQ(track.a11y.name, "Gain");
    EXPECT_EQ(track.a11y.value_text, "42 %");
    // Value, minimum, maximum and step, as bare numbers; the unit reaches the tree in value_text.
    EXPECT_EQ(track.a11y.value, (fw::NumericValue{42, 0, 100, 1}));
    const fw::AccessNode value = ui::testing::access_node(window, {"gain", "value"});
    EXPECT_EQ(value.a11y.role, fw::Role::StaticText);
    EXPECT_EQ(value.a11y.name, "Type a number, or a sum such as 12+4 or 50%.: 42 %");
}

TEST_F(SliderTest, TheThumbAndFillFollowTheValueAndTheDefault) {
    ViewWindow window = open({.value = 75});
    const fw::Bounds track = window.find({"gain", "track"}).bounds();
    const auto parts = window.find({"gain", "track"}).children();
    // bounds recorder, rail, default tick, fill, thumb, drag registrar
    ASSERT_EQ(parts.size(), 6U);
    // The tick marks the default, 50 of 100, and the fill starts there instead of at the left end.
    // It runs to the value at 75, hence a quarter of the track's width.
    EXPECT_FLOAT_EQ(parts[2].bounds().left(), track.left() + track.size.width * 0.5f);
    EXPECT_FLOAT_EQ(parts[3].bounds().left(), track.left() + track.size.width * 0.5f);
    EXPECT_FLOAT_EQ(parts[3].bounds().size.width, track.size.width * 0.25f);
    // The thumb's left edge sits 8 before the value's position, so a point 8 inside the thumb
    // marks the value.
    EXPECT_FLOAT_EQ(parts[4].bounds().left() + 8, track.left() + track.size.width * 0.75f);
}

// Four knobs without a usable position: a range of no width with the value in it and outside it, a
// NaN value, and a minimum above the maximum. Drawing must work and no gesture may reach
// on_change.
TEST_F(SliderTest, AnEmptyRangeOrANaNValueDrawsAndIgnoresInput) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Knob& k :
         {Knob{.value = 3, .min = 3, .max = 3}, Knob{.value = 5, .min = 3, .max = 3},
          Knob{.value = nan}, Knob{.value = 50, .min = 90, .max = 10}}) {
        ViewWindow window = open(k);
        const fw::Bounds track = window.find({"gain", "track"}).bounds();
        const auto parts = window.find({"gain", "track"}).children();
        // The last child is the drag registrar. Its full width shows that the track was laid out
        // although the value has no place on it.
        EXPECT_FLOAT_EQ(parts.back().bounds().size.width, track.size.width);
        window.drag(on_track(window, 0.2f), on_track(window, 0.8f));
        window.double_click(on_track(window, 0.5f));
        window.key("tab");
        window.key("right");
        window.key("end");
        window.click(window.find({"gain", "value"}).point(0.5f, 0.5f));
        EXPECT_FALSE(window.try_find({"gain", "entry"}).has_value());
        EXPECT_TRUE(changes().empty()) << k.value << " in [" << k.min << ", " << k.max << "]";
        // Holds for the values 3, 5 and NaN too, though none of them equals the default of 50.
        EXPECT_FALSE(window.try_find({"gain", "reset"}).has_value());
    }
}

}  // namespace
}  // namespace ui::components::slider
