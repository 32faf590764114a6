// The text button and the empty state through the framework's input path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/components/button/button.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/empty/empty_state.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace ui::components::button {
namespace {

using ui::testing::ElementRef;

using fw::pack::ButtonSize;
using fw::pack::ButtonVariant;

// A label with neither a shortcut nor a tip gives no tooltip. Either one alone is enough to make a
// card, and the label is then its title.
TEST(TooltipOf, TheTipWinsAndTakesTheShortcutWhenItHasNone) {
    using fw::pack::tooltip_of;
    const fw::pack::Tooltip own = tooltip::Tip{.label = "Save", .shortcut = "ctrl-shift-s"}.card();
    const fw::pack::Tooltip plain =
        tooltip::Tip{.label = "Save", .description = "Writes the file"}.card();
    const fw::pack::TooltipStyler style = tooltip::tooltip_style;
    EXPECT_EQ(tooltip_of("Save", std::nullopt, std::nullopt, style), std::nullopt);
    const auto only_shortcut = tooltip_of("Save", "ctrl-s", std::nullopt, style);
    ASSERT_TRUE(only_shortcut);
    EXPECT_EQ(only_shortcut->title, "Save");
    EXPECT_EQ(only_shortcut->shortcut, "ctrl-s");
    EXPECT_EQ(only_shortcut->text, "");
    EXPECT_EQ(only_shortcut->style, style);
    // `plain` has no shortcut, so the button's ctrl-s fills the gap and the description stays.
    // `own` brings ctrl-shift-s, which wins over ctrl-s.
    EXPECT_EQ(tooltip_of("Save", "ctrl-s", plain, style)->shortcut, "ctrl-s");
    EXPECT_EQ(tooltip_of("Save", "ctrl-s", plain, style)->text, "Writes the file");
    EXPECT_EQ(tooltip_of("Save", "ctrl-s", own, style)->shortcut, "ctrl-shift-s");
    // With no shortcut on either side the field stays nullopt, which is not the same as an empty
    // string.
    EXPECT_EQ(tooltip_of("Save", std::nullopt, plain, style)->shortcut, std::nullopt);
}

// Puts the content inside a parent that logs the keys reaching it, so one list shows both what the
// content did and which keys it let through.
class ButtonTest : public ::testing::Test {
protected:
    // The content is copied into the window's closure because it runs on later draws, after open()
    // has returned.
    template <class F>
    ui::testing::ViewWindow open(F content) {
        return harness.open({400, 200}, [this, content](fw::Window& w, fw::App& a) {
            return fw::div()
                .id("parent")
                .p(20)
                .flex()
                .gap(8)
                .track_focus(elements::keyed_focus_handle("parent", w).tab_stop(false))
                .on_key_down([this](const fw::KeyDownEvent& e, fw::Window&, fw::App&) {
                    // Only the key's name is logged, without its modifiers: shift-enter arrives as
                    // "parent enter".
                    events.push_back("parent " + e.keystroke.key);
                })
                .child(content(w, a));
        });
    }
    // Handlers and the parent write to the same vector, so a test can compare the exact order of
    // activations and passed-on keys.
    fw::pack::ActivateHandler note(std::string what) {
        return [this, what](fw::Window&, fw::App&) { events.push_back(what); };
    }

    ui::testing::ViewHarness harness;
    std::vector<std::string> events;
};

TEST_F(ButtonTest, SizesSetHeightPaddingAndText) {
    struct Case {
        ButtonSize size;
        float height;
        float text;
        float line;
    };
    // The last number is a line height in pixels, not a factor: 12 px text on 16 px lines, 13 px
    // text on 18 px lines.
    for (const Case& c : {Case{ButtonSize::Small, 28, 12, 16}, Case{ButtonSize::Medium, 32, 13, 18},
                          Case{ButtonSize::Large, 40, 13, 18}}) {
        auto window = open([c](fw::Window&, fw::App&) { return button("ok", "OK").size(c.size); });
        const ElementRef ok = window.find("ok");
        EXPECT_FLOAT_EQ(ok.bounds().size.height, c.height);
        EXPECT_FLOAT_EQ(ok.text_style().size, c.text);
        EXPECT_FLOAT_EQ(ok.text_style().line_height_px(), c.line);
        EXPECT_EQ(ok.text_style().weight, 500);
    }
}

// The click, Enter and Space give one "ok" each, and the parent hears none of them. Shift-Enter is
// no activation, so it is the one key that travels on.
TEST_F(ButtonTest, ClickEnterAndSpaceActivateOnceAndKeepTheKeyFromTheParent) {
    auto window = open([this](fw::Window&, fw::App&) {
        return button("sheet-ok", "OK").variant(ButtonVariant::Primary).on_click(note("ok"));
    });
    // point() takes fractions of the element's bounds, so 0.5, 0.5 is the centre.
    window.click(window.find("sheet-ok").point(0.5f, 0.5f));
    EXPECT_FALSE(window.focused().has_value());  // a press does not take the focus
    window.key("tab");
    window.key("enter");
    window.key("space");
    window.key("shift-enter");
    EXPECT_EQ(events, (std::vector<std::string>{"ok", "ok", "ok", "parent enter"}));
    const fw::AccessNode node = ui::testing::access_node(window, {"sheet-ok"});
    EXPECT_EQ(node.a11y.role, fw::Role::Button);
    EXPECT_EQ(node.a11y.name, "OK");
}

// Being disabled stops the click and the keys but not the hover, so the tooltip still comes up.
TEST_F(ButtonTest, ADisabledButtonIsFadedAndInertButKeepsItsTooltip) {
    auto window = open([this](fw::Window&, fw::App&) {
        return button("save", "Save").shortcut("ctrl-s").disabled().on_click(note("save"));
    });
    const ElementRef save = window.find("save");
    EXPECT_FLOAT_EQ(save.style().opacity, 0.4f);
    window.click(save.point(0.5f, 0.5f));
    window.key("tab");
    window.key("enter");
    // The tab is in the list as well, unlike in the test above: it finds no button to focus and
    // goes to the parent with the rest.
    window.key("space");
    // The keys go on to the parent.
    EXPECT_EQ(events, (std::vector<std::string>{"parent tab", "parent enter", "parent space"}));
    EXPECT_TRUE(ui::testing::access_node(window, {"save"}).a11y.disabled);
    window.hover(save.point(0.3f, 0.5f));
    // The tooltip waits before it opens; moving the test clock on by 600 ms passes that wait
    // without sleeping.
    harness.app().advance_clock(std::chrono::milliseconds(600));
    EXPECT_EQ(window.find({"tip", "tip-label"}).text(), "Save");
}

// The same label sits in two 80 px flex boxes. With full_width() the button gives way to 80 px and
// cuts its text; without it the button keeps its natural width and sticks out of its box.
TEST_F(ButtonTest, AFullWidthButtonShrinksAndCutsItsLabel) {
    auto window = harness.open({400, 200}, [](fw::Window&, fw::App&) {
        return fw::div()
            .flex()
            .child(fw::div().id("narrow").w(80).flex().child(
                button("wide", "Export every track as a file").full_width()))
            .child(fw::div().id("natural").w(80).flex().child(
                button("fixed", "Export every track as a file")));
    });
    EXPECT_FLOAT_EQ(window.find("wide").bounds().size.width, 80);
    const std::vector<std::string> lines = window.find("wide").lines();
    // One line and an ellipsis together show that the label was cut and not wrapped.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0].ends_with("…"));
    EXPECT_GT(window.find("fixed").bounds().size.width, 80);
}

}  // namespace
}  // namespace ui::components::button

namespace ui::components::empty {
namespace {

// The three children are the icon's tile, the title and the body. The button's id is the state's
// own id with "-action" added, and that id must not exist here.
TEST(EmptyState, WithoutAnActionThreeChildrenAndNoButton) {
    ui::testing::ViewHarness harness;
    auto window = harness.open({400, 300}, [](fw::Window&, fw::App&) {
        return empty_state("waveform-empty", "Nothing here yet", "Record or open a file.",
                           "icons/audio-waveform.svg");
    });
    EXPECT_EQ(window.find("waveform-empty").children().size(), 3U);
    EXPECT_FALSE(window.try_find({"waveform-empty-action"}).has_value());
}

TEST(EmptyState, TheActionButtonIsSmallSecondaryAndRunsTheHandlerOncePerActivation) {
    ui::testing::ViewHarness harness;
    int runs = 0;
    auto window = harness.open({400, 300}, [&runs](fw::Window&, fw::App&) {
        // The 200 letters have no place to break and need far more than 320 px on one line, so the
        // body reaches its widest.
        return empty_state("learn-empty", "No guides", std::string(200, 'w') + " end",
                           "icons/graduation-cap.svg")
            .action("Show all guides", [&runs](fw::Window&, fw::App&) { ++runs; });
    });
    const ui::testing::ElementRef action = window.find("learn-empty-action");
    EXPECT_FLOAT_EQ(action.bounds().size.height, 28);
    window.click(action.point(0.5f, 0.5f));
    window.key("tab");
    window.key("enter");
    window.key("space");
    // One click, one Enter and one Space: three runs, so no activation counts twice.
    EXPECT_EQ(runs, 3);
    // The body wraps at 320 px, centred in the placeholder.
    const fw::Bounds box = window.find("learn-empty").bounds();
    const fw::Bounds body = window.find("learn-empty").children().at(2).bounds();
    EXPECT_FLOAT_EQ(body.size.width, 320);
    // Equal margins on both sides mean centred; half a pixel is allowed for rounding.
    EXPECT_NEAR(body.left() - box.left(), box.right() - body.right(), 0.5);
}

}  // namespace
}  // namespace ui::components::empty
