// The tab strip's navigation, and the strip and the segmented control
// through the framework's input path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/components/segmented/segmented_control.hpp"
#include "app/ui/components/tabs/tab_strip.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace ui::components::tabs {
namespace {

// `x = std::move(x).step(…)` moves a tab or a segment onto itself: what
// it held stays.
TEST(Builders, ATabAndASegmentMovedOntoThemselvesStayWhole) {
    Tab tab("doc-1", "Interview");
    // The source and the target are the same tab. The standard leaves a string that is moved onto
    // itself with an unspecified value, so the key and the label are checked afterwards along with
    // the new flag.
    tab = std::move(tab).modified();
    EXPECT_EQ(tab.key(), "doc-1");
    EXPECT_EQ(tab.label(), "Interview");
    EXPECT_TRUE(tab.is_modified());
    segmented::SegmentOption option = segmented::option().label("Before");
    option = std::move(option).tip({.label = "Before the fix"});
    // A second step on the same option: the label and the tip set before it must both come
    // through.
    option = std::move(option).icon("icons/layers.svg");
    EXPECT_EQ(option.label_text(), "Before");
    ASSERT_TRUE(option.tip_record());
    EXPECT_EQ(option.tip_record()->label, "Before the fix");
    EXPECT_EQ(option.icon_path(), "icons/layers.svg");
}

TEST(NavIndex, StepsAndJumpsWithoutWrappingAndClampsAnIndexPastTheEnd) {
    struct Case {
        const char* key;
        std::size_t current;
        std::size_t count;
        // First whether the key moves the selection, then the index it ends on. Where nothing
        // moves, the index is the current one, as in right from 2 of 3 giving {false, 2}.
        Navigation to;
    };
    // A key that does not navigate, such as tab, leaves the index alone. So does an empty strip,
    // even with the index 4. An index of 7 among 3 tabs counts as 3: left gives 2, and right is
    // held at 2, which still counts as a move.
    const Case cases[] = {
        {"right", 0, 3, {true, 1}},
        {"down", 1, 3, {true, 2}},
        {"right", 2, 3, {false, 2}},
        {"left", 2, 3, {true, 1}},
        {"up", 0, 3, {false, 0}},
        {"home", 2, 3, {true, 0}},
        {"end", 2, 3, {false, 2}},
        {"end", 0, 3, {true, 2}},
        {"home", 0, 3, {false, 0}},
        {"tab", 1, 3, {false, 1}},
        {"right", 0, 0, {false, 0}},
        {"end", 4, 0, {false, 4}},
        // past the end: it counts as the end, and every move lands inside
        {"left", 7, 3, {true, 2}},
        {"up", 3, 3, {true, 2}},
        {"right", 7, 3, {true, 2}},
        {"end", 7, 3, {true, 2}},
        {"home", 7, 3, {true, 0}},
        {"left", 0, 1, {false, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nav_index(c.key, c.current, c.count), c.to)
            << c.key << " from " << c.current << " of " << c.count;
    }
}

class TabStripTest : public ::testing::Test {
protected:
    // Opens a strip of three tabs in a holder of the given width. The selected index is captured
    // by value and the callbacks just record, so the strip keeps drawing the same selection
    // whatever a test presses.
    ui::testing::ViewWindow open(std::size_t selected, float width = 600) {
        return harness.open({width + 40, 120}, [this, selected, width](fw::Window&, fw::App&) {
            TabStrip strip = tab_strip("doc-tabs").selected(selected);
            for (const char* name : {"Interview", "Music bed", "Outro"}) {
                // Builds the strip by moving it onto itself once per tab, so the earlier tabs must
                // survive each step. The last tab, "Outro", is the modified one.
                strip =
                    std::move(strip).tab(Tab(name, name).modified(std::string(name) == "Outro"));
            }
            return fw::div()
                .id("holder")
                .w(width)
                .on_key_down([this](const fw::KeyDownEvent& e, fw::Window&, fw::App&) {
                    // The holder is the strip's parent, so this hears the keys the strip did not
                    // use itself.
                    events.push_back("passed " + e.keystroke.key);
                })
                .child(std::move(strip)
                           .on_select([this](std::size_t i, fw::Window&, fw::App&) {
                               events.push_back("select " + std::to_string(i));
                           })
                           .on_close([this](std::size_t i, fw::Window&, fw::App&) {
                               events.push_back("close " + std::to_string(i));
                           }));
        });
    }
    ui::testing::ViewHarness harness;
    // Passed keys and callbacks share one list, so a test checks their order as well as their
    // number.
    std::vector<std::string> events;
};

// The strip starts on its last tab, where right and end have nowhere to go and pass on to the
// parent.
TEST_F(TabStripTest, KeysOnTheFocusedStripSelectOrPassOn) {
    auto window = open(2);
    window.key("tab");
    window.key("right");
    window.key("end");
    window.key("home");
    // Gives "select 1", not a step from 0: the strip is still drawn with tab 2 selected after home
    // reported 0. Ctrl does not keep the strip from using the arrow.
    window.key("ctrl-left");
    EXPECT_EQ(events,
              (std::vector<std::string>{"passed right", "passed end", "select 0", "select 1"}));
}

TEST_F(TabStripTest, TheCrossClosesItsTabWithoutSelectingIt) {
    auto window = open(0);
    window.click(window.find({"doc-tabs-Music bed", "close"}).point(0.5f, 0.5f));
    // The whole list is compared, so a select sent along with the close would show up here.
    EXPECT_EQ(events, (std::vector<std::string>{"close 1"}));
    window.click(window.find({"doc-tabs-Music bed", "label"}).point(0.5f, 0.5f));
    // Tab 0 is the selected one already, and a click on it is reported all the same. The segmented
    // control below stays silent in that case.
    window.click(window.find({"doc-tabs-Interview", "label"}).point(0.5f, 0.5f));
    EXPECT_EQ(events, (std::vector<std::string>{"close 1", "select 1", "select 0"}));
}

TEST_F(TabStripTest, RolesNamesAndTheSelectedTabReachTheTree) {
    auto window = open(1);
    EXPECT_EQ(ui::testing::access_node(window, {"doc-tabs"}).a11y.role, fw::Role::TabList);
    const fw::AccessNode music = ui::testing::access_node(window, {"doc-tabs-Music bed"});
    EXPECT_EQ(music.a11y.role, fw::Role::Tab);
    EXPECT_EQ(music.a11y.name, "Music bed");
    EXPECT_EQ(music.a11y.selected, true);
    EXPECT_EQ(ui::testing::access_node(window, {"doc-tabs-Outro"}).a11y.selected, false);
    // The name includes the tab's label, which tells the close buttons of several tabs apart.
    EXPECT_EQ(ui::testing::access_node(window, {"doc-tabs-Outro", "close"}).a11y.name,
              "Close tab: Outro");
    // The modified tab shows its dot, and the close tooltip says so.
    EXPECT_EQ(window.find({"doc-tabs-Outro", "close"}).children().size(), 2U);
    window.hover(window.find({"doc-tabs-Outro", "close"}).point(0.5f, 0.5f));
    // The tooltip waits before it shows. Moving the app's clock on by 600 ms gets past that delay
    // without the test sleeping.
    harness.app().advance_clock(std::chrono::milliseconds(600));
    EXPECT_EQ(window.find({"tip", "tip-description"}).text(), "Not saved");
}

// An even share of 150 would be 50 for each of the three tabs. They stop at 64 instead, so
// together they take 192 and are wider than the strip's holder.
TEST_F(TabStripTest, TooNarrowEveryTabShrinksAlikeDownTo64) {
    auto window = open(0, 150);
    for (const char* key : {"doc-tabs-Interview", "doc-tabs-Music bed", "doc-tabs-Outro"}) {
        EXPECT_FLOAT_EQ(window.find(key).bounds().size.width, 64) << key;
    }
    EXPECT_FLOAT_EQ(window.find("doc-tabs").bounds().size.height, 36);
}

}  // namespace
}  // namespace ui::components::tabs

namespace ui::components::segmented {
namespace {

// In Normal density the sum is 24 for padding, 16 for an icon, 24 for a label of whatever length,
// and 6 between icon and label when both are there. Multitrack with its icon comes to 70, a label
// alone to 48, an icon alone to 40. Compact lowers the padding to 18.
TEST(SegmentEstimate, CountsPaddingIconAndLabelWithoutMeasuringText) {
    const SegmentOption both = option().label("Multitrack").icon("icons/layers.svg");
    const SegmentOption text = option().label("A very long label indeed");
    const SegmentOption icon = option().icon("icons/layers.svg");
    const SegmentOption none = option();
    EXPECT_FLOAT_EQ(segment_estimate(both, Density::Normal), 24 + 16 + 24 + 6);
    EXPECT_FLOAT_EQ(segment_estimate(text, Density::Compact), 18 + 24);
    EXPECT_FLOAT_EQ(segment_estimate(icon, Density::Normal), 24 + 16);
    EXPECT_FLOAT_EQ(segment_estimate(none, Density::Normal), 24);
    // With no segments the control's own 4 remains. Three segments add their estimates and a
    // further 4, which gives 166.
    EXPECT_FLOAT_EQ(control_min_width({}, Density::Normal, false), 4);
    EXPECT_FLOAT_EQ(control_min_width({both, text, icon}, Density::Normal, false),
                    4 + 70 + 48 + 40 + 4);
    // With the flag set, the widths are no longer added up: the widest segment, 70, is enough
    // beside the 4.
    EXPECT_FLOAT_EQ(control_min_width({both, text, icon}, Density::Normal, true), 4 + 70);
}

class SegmentedTest : public ::testing::Test {
protected:
    // As with the strip, the chosen index is fixed at opening and on_change just records it. The
    // third option has no label, so that its name has to come from its tip.
    ui::testing::ViewWindow open(std::size_t selected) {
        return harness.open({400, 120}, [this, selected](fw::Window&, fw::App&) {
            return fw::div()
                .id("holder")
                .p(10)
                .on_key_down([this](const fw::KeyDownEvent& e, fw::Window&, fw::App&) {
                    // Records the key without its modifiers: shift-left is noted as "passed left".
                    events.push_back("passed " + e.keystroke.key);
                })
                .child(segmented_control("mode")
                           .option(option().label("Single file"))
                           .option(option().label("Multitrack").icon("icons/layers.svg"))
                           .option(option().icon("icons/mic.svg").tip({.label = "Record"}))
                           .selected(selected)
                           .on_change([this](std::size_t i, fw::Window&, fw::App&) {
                               events.push_back("change " + std::to_string(i));
                           }));
        });
    }
    ui::testing::ViewHarness harness;
    std::vector<std::string> events;
};

// Pressing the segment already chosen must still give the control the focus, though on_change
// stays silent.
TEST_F(SegmentedTest, APressChoosesAndFocusesAndTheChosenSegmentCallsNothing) {
    auto window = open(0);
    window.mouse_down(window.find({"mode", 0}).point(0.5f, 0.5f));
    window.mouse_up(window.find({"mode", 0}).point(0.5f, 0.5f));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(window.focused().has_value());
    window.click(window.find({"mode", 2}).point(0.5f, 0.5f));
    // Exactly one entry: the press and the release of a click do not both report the choice.
    EXPECT_EQ(events, (std::vector<std::string>{"change 2"}));
}

// The control keeps showing segment 2, so left reports 1 and home reports 0, both counted from
// there. Right has nowhere to go, and Shift makes left a key for the parent.
TEST_F(SegmentedTest, KeysMoveWithoutWrappingAndModifiedKeysPassOn) {
    auto window = open(2);
    window.key("tab");
    window.key("right");
    window.key("left");
    window.key("shift-left");
    window.key("home");
    EXPECT_EQ(events,
              (std::vector<std::string>{"passed right", "change 1", "passed left", "change 0"}));
}

TEST_F(SegmentedTest, RolesNamesAndTheChoiceReachTheTree) {
    auto window = open(1);
    // The control is a group of radio buttons in the tree, where the tab strip is a tab list.
    EXPECT_EQ(ui::testing::access_node(window, {"mode"}).a11y.role, fw::Role::Group);
    const fw::AccessNode multi = ui::testing::access_node(window, {"mode", 1});
    EXPECT_EQ(multi.a11y.role, fw::Role::Radio);
    EXPECT_EQ(multi.a11y.name, "Multitrack");
    EXPECT_EQ(multi.a11y.selected, true);
    // An icon alone has no text to read out, so the tip's label serves as the name.
    EXPECT_EQ(ui::testing::access_node(window, {"mode", 2}).a11y.name, "Record");
    EXPECT_EQ(ui::testing::access_node(window, {"mode", 0}).a11y.selected, false);
    EXPECT_FLOAT_EQ(window.find({"mode", 0}).bounds().size.height, 28);
}

}  // namespace
}  // namespace ui::components::segmented
