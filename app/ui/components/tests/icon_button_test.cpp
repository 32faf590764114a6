// The icon buttons' style of the one button through the framework's input
// path: clicks, keys, the tooltip hidden by a press, the disabled and
// selected looks, and what reaches the accessibility tree.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/components/button/button.hpp"
#include "app/ui/testing/view_harness.hpp"
#include "framework/pack/theme.hpp"

// Each test opens a small window holding one icon button inside a bar, drives it with simulated
// input, and checks the result. The button's click handler and the bar's handler for the action
// both append a word to one shared list, so the list shows which route an input took and in what
// order. Tooltip tests bind a key to the action first, then move the harness clock by hand instead
// of waiting.
FW_ACTION(icon_button_test, Loop)

namespace ui::components::button {
namespace {

using namespace std::chrono_literals;
using icon_button_test::Loop;
using ui::testing::ElementRef;

// Whether the text tooltip shows, with the action's binding.
bool tooltip_shows(ui::testing::ViewWindow& window) {
    // Looks for the key hint, not the tooltip's words, so a test must bind ctrl-l to the action
    // first. Without that binding this returns false even while a tooltip is up.
    const auto keys = window.find_all({"keys"});
    return keys.size() == 1 && keys[0].text() == "ctrl-l";
}

// Tests set these with designated initializers, which must follow the declaration order: selected,
// disabled, with_click.
struct Flags {
    std::optional<bool> selected = std::nullopt;  // none: a plain button, no toggle
    bool disabled = false;
    bool with_click = true;
};

class IconButtonTest : public ::testing::Test {
protected:
    ui::testing::ViewWindow open(Flags flags) {
        // Flags are captured by value because the builder is a stored callback that can outlive
        // this call's parameter. The fixture is captured by pointer and must outlive the window.
        return harness.open({300, 120}, [this, flags](fw::Window&, fw::App&) {
            fw::pack::ClickHandler click;
            // Left empty when with_click is false, and the empty handler is still passed to
            // on_click. The button has to treat it as no handler for the action to be dispatched.
            if (flags.with_click) {
                click = [this](const fw::ClickEvent&, fw::Window&, fw::App&) {
                    events.push_back("click");
                };
            }
            fw::pack::Button button = icon_button("loop-button", "icons/repeat.svg")
                                          .tooltip("Loop")
                                          .action(Loop{})
                                          .disabled(flags.disabled)
                                          .on_click(std::move(click));
            // Tests whether a value is present, not whether it is true: selected = false would
            // still make a toggle, one that is off.
            if (flags.selected) {
                button = std::move(button).selected(*flags.selected);
            }
            return fw::div()
                .id("bar")
                .p(20)
                .on_action<Loop>(
                    [this](const Loop&, fw::Window&, fw::App&) { events.push_back("action"); })
                .child(std::move(button));
        });
    }
    fw::Hsla theme(std::string_view key) { return fw::pack::theme_color(harness.app(), key); }

    ui::testing::ViewHarness harness;
    std::vector<std::string> events;
};

TEST_F(IconButtonTest, AClickHandlerWinsOverTheAction) {
    auto window = open({});
    window.click(window.find("loop-button").point(0.5f, 0.5f));
    // Comparing the whole list also proves the action did not run as well, since the bar would
    // have added "action".
    EXPECT_EQ(events, (std::vector<std::string>{"click"}));
}

TEST_F(IconButtonTest, WithoutAClickHandlerTheActionIsDispatched) {
    auto window = open({.with_click = false});
    // Dispatched where the focus is, as a key binding would be.
    window.key("tab");
    window.click(window.find("loop-button").point(0.5f, 0.5f));
    window.key("enter");
    window.key("space");
    window.key("shift-enter");
    // Four inputs, three entries: the click, Enter and Space each dispatch once, and shift-enter
    // adds nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"action", "action", "action"}));
}

TEST_F(IconButtonTest, IsAlways28PixelsWithASixteenPixelIcon) {
    auto window = open({});
    const ElementRef button = window.find("loop-button");
    EXPECT_FLOAT_EQ(button.bounds().size.width, 28);
    EXPECT_FLOAT_EQ(button.bounds().size.height, 28);
    EXPECT_FLOAT_EQ(button.children().at(0).bounds().size.width, 16);
}

TEST_F(IconButtonTest, APressHidesTheTooltipUntilThePointerLeaves) {
    harness.app().bind_keys({fw::KeyBinding("ctrl-l", Loop{})});
    auto window = open({});
    const fw::Point on = window.find("loop-button").point(0.4f, 0.5f);
    window.hover(on);
    harness.app().advance_clock(600ms);
    EXPECT_TRUE(tooltip_shows(window));
    window.click(on);
    // Moves a tenth of the width, 2.8 of 28 pixels, so the pointer gets a fresh move while still
    // on the button. The same 600 ms that was enough before must now show nothing.
    window.hover(window.find("loop-button").point(0.5f, 0.5f));
    harness.app().advance_clock(600ms);
    EXPECT_FALSE(tooltip_shows(window));
    // A point near the far corner of the 300 by 120 window, off the button. Leaving is what lets
    // the next hover show the tooltip again.
    window.hover({290, 110});
    window.hover(on);
    harness.app().advance_clock(600ms);
    EXPECT_TRUE(tooltip_shows(window));
}

TEST_F(IconButtonTest, DisabledAndSelectedIsFadedOnTheSelectedBackgroundAndInert) {
    auto window = open({.selected = true, .disabled = true});
    const ElementRef button = window.find("loop-button");
    // Read before the pointer moves over the button, so this is the colour at rest, not a hover
    // colour.
    EXPECT_EQ(button.style().background, theme("foreground").opacity(0.12f));
    EXPECT_EQ(button.text_style().color, theme("muted.foreground").opacity(0.45f));
    window.hover(button.point(0.5f, 0.5f));
    // No cursor set counts as the arrow, so either passes; only the pointing hand fails.
    EXPECT_NE(window.cursor().value_or(fw::Cursor::Arrow), fw::Cursor::PointingHand);
    window.click(button.point(0.5f, 0.5f));
    window.key("tab");
    window.key("enter");
    // A click handler and an action are both set here, so an empty list means neither ran, by
    // mouse or by key.
    EXPECT_TRUE(events.empty());
}

// Disabled, it leaves the Tab path and a press does not focus it, but it
// still shows its tooltip to say why.
TEST_F(IconButtonTest, DisabledItLeavesTheTabPathButExplainsItself) {
    harness.app().bind_keys({fw::KeyBinding("ctrl-l", Loop{})});
    for (const bool disabled : {false, true}) {
        auto window = open({.disabled = disabled});
        window.key("tab");
        EXPECT_EQ(window.find("loop-button").focused(), !disabled);
        window.click(window.find("loop-button").point(0.5f, 0.5f));
        EXPECT_EQ(window.find("loop-button").focused(), !disabled);
        // The click above hides the tooltip of the enabled button until the pointer leaves, so the
        // pointer goes away and returns before the wait.
        window.hover({290, 110});
        window.hover(window.find("loop-button").point(0.5f, 0.5f));
        harness.app().advance_clock(600ms);
        EXPECT_TRUE(tooltip_shows(window));
    }
}

TEST_F(IconButtonTest, SelectedTakesTheForegroundAndRoleNameAndStatesReachTheTree) {
    auto window = open({.selected = true});
    EXPECT_EQ(window.find("loop-button").text_style().color, theme("foreground"));
    const fw::AccessNode node = ui::testing::access_node(window, {"loop-button"});
    EXPECT_EQ(node.a11y.role, fw::Role::Button);
    EXPECT_EQ(node.a11y.name, "Loop");
    // The state is optional, so this fails on an absent value as well as on false.
    EXPECT_EQ(node.a11y.selected, true);
    EXPECT_FALSE(node.a11y.disabled);
}

// Undo or zoom in is no toggle: a screen reader must not hear it as one
// left off.
TEST_F(IconButtonTest, APlainOneIsHeardAsNoToggle) {
    auto window = open({});
    const fw::AccessNode node = ui::testing::access_node(window, {"loop-button"});
    EXPECT_EQ(node.a11y.role, fw::Role::Button);
    // Absent is not the same as false here: false would announce a toggle that is off.
    EXPECT_EQ(node.a11y.selected, std::nullopt);
}

}  // namespace
}  // namespace ui::components::button
