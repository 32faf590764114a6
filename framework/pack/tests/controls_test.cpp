// Buttons, toggles, tooltips, list rows and icons.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/pack/controls.hpp"
#include "framework/pack/menu.hpp"
#include "framework/pack/popover.hpp"
#include "framework/pack/tests/pack_window.hpp"
#include "framework/pack/text_input.hpp"

FW_ACTION(pack_test, Save)

namespace fw::pack {
namespace {

using namespace std::chrono_literals;
using testing::TestApp;

TEST(Button, ClicksUnlessDisabledAndShowsItsBindingInTheTooltip) {
    TestApp app;
    app.bind_keys({KeyBinding("ctrl-s", pack_test::Save{})});
    int clicks = 0;
    bool disabled = false;
    auto win = testing::open_pack_window(app, {300, 120}, [&](Window&, App&) {
        return div().p(10).child(
            button("save")
                .label("Save")
                .icon(IconName::Check)
                .variant(ButtonVariant::Primary)
                .disabled(disabled)
                .tooltip({"Save", "Writes the file", std::make_shared<pack_test::Save>()})
                .on_click([&](const ClickEvent&, Window&, App&) { ++clicks; }));
    });
    testing::ElementRef save = win.find("save");
    EXPECT_EQ(save.bounds().height(), 32);
    EXPECT_EQ(save.a11y()->role, Role::Button);
    EXPECT_EQ(win.scene().icons_in({"save"}).size(), 1u);
    win.click(save.point(0.5, 0.5));
    EXPECT_EQ(clicks, 1);
    win.hover(save.point(0.4, 0.5));
    app.advance_clock(600ms);
    EXPECT_EQ(win.find("keys").text(), "ctrl-s");
    win.key("enter");  // focused by the press
    win.key("space");
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(win.scene().shadows_in({"save"}).size() == 1u);  // the keyboard's focus ring
    disabled = true;
    win.window().refresh();
    win.click(save.point(0.5, 0.5));
    win.key("enter");
    EXPECT_EQ(clicks, 3);
}

// Chains written `x = std::move(x).step(…)` move a builder onto itself:
// what it held before stays.
TEST(Builders, MovedOntoThemselvesTheyStayWhole) {
    MenuItem item = MenuItem::for_callback("Open", [](Window&, App&) {});
    item = std::move(item).with_check(true);
    item = std::move(item).with_shortcut("Ctrl+O");
    EXPECT_EQ(item.label, "Open");
    EXPECT_NE(item.callback, nullptr);
    EXPECT_TRUE(item.checked);
    EXPECT_EQ(item.shortcut, "Ctrl+O");

    TestApp app;
    int clicks = 0;
    auto win = testing::open_pack_window(app, {300, 120}, [&](Window&, App& a) {
        Button save = button("save").label("Save").on_click(
            [&](const ClickEvent&, Window&, App&) { ++clicks; });
        save = std::move(save).variant(ButtonVariant::Primary);
        TextInput input = text_input("name", TextInputState::create(a));
        input = std::move(input).placeholder("Name");
        input = std::move(input).width(120);
        Popover more = popover(
            "more", [](bool, Window&, App&) { return div().id("more-trigger").size(10); },
            [](PopoverHandle, Window&, App&) { return div(); });
        more = std::move(more).card_style([](Div card) { return card; });
        return div()
            .p(10)
            .flex()
            .child(std::move(save))
            .child(std::move(input))
            .child(std::move(more));
    });
    EXPECT_EQ(win.find("save").text(), "Save");
    win.click(win.find("save").point(0.5, 0.5));
    EXPECT_EQ(clicks, 1);
    const std::vector<GlyphRun> placeholder = win.scene().text_in({"name"});
    ASSERT_FALSE(placeholder.empty());
    EXPECT_EQ(placeholder[0].text, "Name");
    EXPECT_TRUE(win.try_find({"more-trigger"}));
}

TEST(Button, AnIconOnlyButtonIsSquare) {
    TestApp app;
    auto win = testing::open_pack_window(app, {300, 120}, [&](Window&, App&) {
        return div().p(10).flex().child(
            button("more").icon(IconName::Ellipsis).size(ButtonSize::Small));
    });
    EXPECT_EQ(win.find("more").bounds().size, (Size{28, 28}));
}

// The style a caller gives decides how its buttons meet the pointer and the
// keyboard: the pack's own, and the opposite choice of every rule.
TEST(Button, ItsStyleDecidesPressFocusTabReachAndAltGraph) {
    static const ButtonStyle OTHER{.look = PACK_BUTTONS.look,
                                   .tooltip = pack_tooltip_style,
                                   .press = PressFocus::Leaves,
                                   .tab = TabReach::All,
                                   .disabled_tooltip = DisabledTooltip::Shown,
                                   .pressed_tooltip = PressedTooltip::Shown,
                                   .alt_graph = AltGraph::Ignored};
    struct Case {
        const ButtonStyle* style;
        bool press_focuses;
        bool tab_reaches_disabled;
        bool disabled_shows_tooltip;
        int clicks_after_alt_graph_space;
    };
    for (const Case& c :
         {Case{&PACK_BUTTONS, true, false, false, 1}, Case{&OTHER, false, true, true, 2}}) {
        TestApp app;
        int clicks = 0;
        auto win = testing::open_pack_window(app, {400, 120}, [&](Window&, App&) {
            return div()
                .p(10)
                .flex()
                .gap(10)
                .child(button("go").label("Go").style(*c.style).on_click(
                    [&](const ClickEvent&, Window&, App&) { ++clicks; }))
                .child(button("off")
                           .label("Off")
                           .style(*c.style)
                           .disabled()
                           .tooltip({"Not now", "", nullptr})
                           .on_click([&](const ClickEvent&, Window&, App&) { ++clicks; }));
        });
        win.click(win.find("go").point(0.5, 0.5));
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(win.focused().has_value(), c.press_focuses);
        win.key("tab");
        win.key(Keystroke{.mods = {.alt_graph = true}, .key = "space", .key_char = " "});
        EXPECT_EQ(clicks, c.clicks_after_alt_graph_space);
        win.key("tab");
        EXPECT_EQ(win.find("off").focused(), c.tab_reaches_disabled);
        win.hover(win.find("off").point(0.5, 0.5));
        app.advance_clock(600ms);
        EXPECT_EQ(win.try_find({"tip", "tip-label"}).has_value(), c.disabled_shows_tooltip);
    }
}

TEST(Toggles, ClickAndSpaceAskForTheOtherState) {
    TestApp app;
    bool checked = false;
    bool on = true;
    auto win = testing::open_pack_window(app, {300, 120}, [&](Window&, App&) {
        return div()
            .p(10)
            .flex_col()
            .gap(8)
            .child(Checkbox{"agree", "I agree", checked, false,
                            [&](bool v, Window& w, App&) {
                                checked = v;
                                w.refresh();
                            }})
            .child(Switch{"loop", "Loop", on, false, [&](bool v, Window& w, App&) {
                              on = v;
                              w.refresh();
                          }});
    });
    win.click(win.find("agree").point(0.1, 0.5));
    EXPECT_TRUE(checked);
    EXPECT_EQ(win.scene().icons_in({"agree"}).size(), 1u);  // the check mark
    EXPECT_EQ(win.find("agree").a11y()->checked, true);
    win.key("space");  // focused by the click
    EXPECT_FALSE(checked);
    const float knob_on = win.find({"track", "knob"}).bounds().left();
    win.click(win.find("loop").point(0.1, 0.5));
    EXPECT_FALSE(on);
    EXPECT_LT(win.find({"track", "knob"}).bounds().left(), knob_on);
    win.key("space");
    EXPECT_TRUE(on);
    EXPECT_EQ(win.find("loop").a11y()->role, Role::Switch);
    // After keyboard input the focused toggle shows the ring; the other not.
    EXPECT_EQ(win.scene().shadows_in({"loop"}).size(), 2u);  // the ring and the knob's
    EXPECT_EQ(win.scene().shadows_in({"agree"}).size(), 0u);
    win.key("shift-tab");
    EXPECT_EQ(win.scene().shadows_in({"agree"}).size(), 1u);
}

TEST(Toggles, ADisabledToggleTakesNoInput) {
    TestApp app;
    int changes = 0;
    auto win = testing::open_pack_window(app, {300, 120}, [&](Window&, App&) {
        return div().p(10).child(
            Checkbox{"agree", "I agree", false, true, [&](bool, Window&, App&) { ++changes; }});
    });
    win.click(win.find("agree").point(0.1, 0.5));
    win.key("space");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(win.find("agree").a11y()->disabled, true);
}

TEST(ListRow, RowsKeepTheirHeightInAShortList) {
    TestApp app;
    auto win = testing::open_pack_window(app, {200, 100}, [&](Window&, App&) {
        std::vector<Div> rows;
        for (int i = 0; i < 6; ++i) {
            rows.push_back(
                list_row(ElementId("row", static_cast<std::uint64_t>(i))).child(text("Row")));
        }
        return div().id("list").h(80).flex_col().overflow_y_scroll().children(std::move(rows));
    });
    EXPECT_EQ(win.find(ElementId("row", 0)).bounds().height(), 32);
    EXPECT_EQ(win.find(ElementId("row", 5)).bounds().top(), 5 * 32);
}

TEST(Icons, EveryPackIconIsALucideSvgAndRastersAtDevicePixels) {
    PackAssets assets;
    for (std::size_t i = 0; i <= static_cast<std::size_t>(IconName::WindowClose); ++i) {
        auto name = static_cast<IconName>(i);
        std::optional<std::string> svg = assets.load(icon_path(name));
        ASSERT_TRUE(svg.has_value()) << icon_name(name);
        EXPECT_TRUE(svg->starts_with("<svg")) << icon_name(name);
        EXPECT_NE(svg->find("viewBox=\"0 0 24 24\""), std::string::npos) << icon_name(name);
    }
    EXPECT_EQ(icon_path(IconName::ChevronUpDown), "icons/chevron-up-down.svg");
    EXPECT_FALSE(assets.load("icons/none.svg").has_value());
    EXPECT_EQ(assets.list("icons/window-").size(), 4u);

    TestApp app;
    auto win = testing::open_pack_window(app, {100, 100}, [](Window&, App&) {
        return div().p(10).child(div().id("holder").child(icon(IconName::Sun)));
    });
    win.set_scale_factor(2);
    std::vector<MaskPrimitive> icons = win.scene().icons_in({"holder"});
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].bounds.size, (Size{16, 16}));
    EXPECT_EQ(icons[0].mask.width(), 32u);  // device pixels
}

}  // namespace
}  // namespace fw::pack

namespace fw::pack {
namespace {

// In a scrolling column too full for them, the controls keep the height
// they are drawn for: the column scrolls instead.
TEST(Controls, KeepTheirHeightInAFullScrollingColumn) {
    TestApp app;
    Entity<TextInputState> input = TextInputState::create(app);
    auto win = testing::open_pack_window(app, {300, 300}, [&](Window&, App&) {
        auto noop = [](bool, Window&, App&) {};
        return div()
            .id("column")
            .flex_col()
            .h(200)
            .overflow_y_scroll()
            .child(div().h(150).flex_shrink_0())
            .child(text_input("name", input))
            .child(Dropdown{"format", "WAV", [](Window&, App&) { return std::vector<MenuItem>{}; },
                            std::nullopt})
            .child(Checkbox{"normalize", "Normalize", false, false, noop})
            .child(Switch{"loop", "Loop", false, false, noop})
            .child(button("export").label("Export"));
    });
    EXPECT_EQ(win.find("name").bounds().height(), 32);
    EXPECT_EQ(win.find("format").bounds().height(), 32);
    EXPECT_EQ(win.find({"normalize", "box"}).bounds().height(), 16);
    EXPECT_GE(win.find("normalize").bounds().height(), 16);
    EXPECT_EQ(win.find({"loop", "track"}).bounds().height(), 18);
    EXPECT_EQ(win.find("export").bounds().height(), 32);
}

}  // namespace
}  // namespace fw::pack
