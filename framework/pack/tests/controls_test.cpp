// Buttons, toggles, tooltips, list rows and icons.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/pack/controls.hpp"
#include "framework/pack/menu.hpp"
#include "framework/pack/popover.hpp"
#include "framework/pack/tests/pack_window.hpp"
#include "framework/pack/text_input.hpp"
#include "framework/pack/theme.hpp"

FW_ACTION(pack_test, Save)

namespace fw::pack {
namespace {

using namespace std::chrono_literals;
using testing::TestApp;

// One window is carried through a chain of inputs, so the order counts: the pointer press also
// gives the focus that the later keys need, and clicks adds up as 1 from the pointer, then 3 after
// enter and space. The disabled half then expects it to stay at 3.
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
    // A point other than the one clicked, so that the pointer really moves over the button; 600 ms
    // then take the clock past the tooltip's delay.
    win.hover(save.point(0.4, 0.5));
    app.advance_clock(600ms);
    // The tooltip is given the action and no key text; "ctrl-s" comes from the binding made at the
    // start.
    EXPECT_EQ(win.find("keys").text(), "ctrl-s");
    win.key("enter");  // focused by the press
    win.key("space");
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(win.scene().shadows_in({"save"}).size() == 1u);  // the keyboard's focus ring
    // The builder captures disabled by reference, but a changed local draws nothing by itself;
    // refresh brings the frame in which the button is disabled.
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
    // The standard promises only a valid but unspecified value for a library type such as a string
    // moved onto itself, so label and callback, set before the chain, are checked as well as the
    // fields set in it.
    item = std::move(item).with_check(true);
    item = std::move(item).with_shortcut("Ctrl+O");
    EXPECT_EQ(item.label, "Open");
    EXPECT_NE(item.callback, nullptr);
    EXPECT_TRUE(item.checked);
    EXPECT_EQ(item.shortcut, "Ctrl+O");

    TestApp app;
    int clicks = 0;
    // The same for three more builders, seen through the window: the label and click handler of
    // the button, the placeholder of the input and the trigger of the popover were all set before
    // their last self-assignment.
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
    // Small is 28 high, and without a label the width follows the height.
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
    // Each case goes through the same steps: click go, tab, alt-graph space, tab, hover off. With
    // the pack's style the click focuses go and the alt-graph space is no press, so clicks stays
    // 1. With the opposite style the click leaves the focus alone, the first tab reaches go, the
    // space counts as plain and makes 2, and the second tab lands on the disabled button.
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
        // Read before any tab key, so the focus can have come from the click alone.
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

// Tab reaches the buttons that can be pressed, every enabled one (such as
// a popover's trigger, which its parent presses), or all, as the style says.
TEST(Button, TabReachesWhatItsStyleSays) {
    const auto style_of = [](TabReach tab) {
        return ButtonStyle{.look = PACK_BUTTONS.look,
                           .tooltip = pack_tooltip_style,
                           .press = PressFocus::Takes,
                           .tab = tab,
                           .disabled_tooltip = DisabledTooltip::Hidden,
                           .pressed_tooltip = PressedTooltip::Shown,
                           .alt_graph = AltGraph::Modifies};
    };
    // The three buttons differ in what they offer: go has a handler, trigger has none but is
    // enabled, off has a handler but is disabled. So Pressable stops at go, Enabled adds trigger
    // and All adds off.
    struct Case {
        TabReach tab;
        std::vector<std::string> reached;
    };
    for (const Case& c :
         {Case{TabReach::Pressable, {"go"}}, Case{TabReach::Enabled, {"go", "trigger"}},
          Case{TabReach::All, {"go", "trigger", "off"}}}) {
        const ButtonStyle style = style_of(c.tab);
        TestApp app;
        auto win = testing::open_pack_window(app, {400, 120}, [&](Window&, App&) {
            const auto noop = [](Window&, App&) {};
            return div()
                .p(10)
                .flex()
                .gap(10)
                .child(button("go").label("Go").style(style).on_click(noop))
                .child(button("trigger").label("More").style(style))
                .child(button("off").label("Off").style(style).disabled().on_click(noop));
        });
        std::vector<std::string> reached;
        // One tab more than there are buttons expected, so a button that should be skipped gets
        // its chance to turn up: with Pressable, two tabs must find go alone.
        for (std::size_t i = 0; i < c.reached.size() + 1; ++i) {
            win.key("tab");
            for (const char* id : {"go", "trigger", "off"}) {
                // Going round may come back to a button already noted, so each id is taken once,
                // in the order of first reach.
                if (win.find(id).focused() &&
                    std::find(reached.begin(), reached.end(), id) == reached.end()) {
                    reached.emplace_back(id);
                }
            }
        }
        EXPECT_EQ(reached, c.reached);
    }
}

// A toggle says whether it is on and takes the look's selected colours
// while on; a button that is no toggle says nothing of it.
TEST(Button, AToggleTakesTheSelectedLookAndSaysWhetherItIsOn) {
    // selected has three values: empty for a button that is no toggle, false for a toggle that is
    // off, true for one that is on. The first two look alike and differ in what accessibility is
    // told.
    struct Case {
        std::optional<bool> selected;
        bool selected_look;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{false, false}, Case{true, true}}) {
        TestApp app;
        auto win = testing::open_pack_window(app, {300, 120}, [&](Window&, App&) {
            Button pin =
                button("pin").icon(IconName::Check).a11y_name("Pin").variant(ButtonVariant::Ghost);
            // selected is left uncalled in the empty case, since calling it even with false makes
            // the button a toggle.
            if (c.selected) {
                pin = std::move(pin).selected(*c.selected);
            }
            return div().p(10).child(std::move(pin));
        });
        const testing::ElementRef pin = win.find("pin");
        ASSERT_TRUE(pin.a11y().has_value());
        EXPECT_EQ(pin.a11y()->selected, c.selected);
        // The ghost variant has no background of its own, so one that is present comes from the
        // selected look.
        EXPECT_EQ(pin.style().background,
                  c.selected_look ? std::optional(theme_color(app, "secondary.active.background"))
                                  : std::nullopt);
    }
}

// A look that names a disabled foreground fades only that, so a selected
// button keeps its background; else the whole button fades.
TEST(Button, ADisabledButtonFadesAsItsLookSays) {
    static const ButtonStyle ICON_FADE{.look =
                                           [](App& a, ButtonVariant v, ButtonSize s) {
                                               // Starts from the pack's own look and replaces two
                                               // fields: a foreground for the disabled state, and
                                               // an opacity of 1 in place of the pack's 0.5, so the
                                               // two ways of fading do not add up.
                                               ButtonLook look = PACK_BUTTONS.look(a, v, s);
                                               look.disabled_foreground = hex("#80808080");
                                               look.disabled_opacity = 1;
                                               return look;
                                           },
                                       .tooltip = pack_tooltip_style,
                                       .press = PressFocus::Takes,
                                       .tab = TabReach::Pressable,
                                       .disabled_tooltip = DisabledTooltip::Hidden,
                                       .pressed_tooltip = PressedTooltip::Shown,
                                       .alt_graph = AltGraph::Modifies};
    struct Case {
        const ButtonStyle* style;
        bool own_foreground;
        float opacity;
    };
    // Both buttons are selected and disabled at once. The pack's fades as a whole, to opacity 0.5
    // with its normal text colour; the other stays at 1 with the colour replaced. The selected
    // background is there in both.
    for (const Case& c : {Case{&PACK_BUTTONS, false, 0.5f}, Case{&ICON_FADE, true, 1.0f}}) {
        TestApp app;
        auto win = testing::open_pack_window(app, {300, 120}, [&](Window&, App&) {
            return div().p(10).child(button("pin")
                                         .icon(IconName::Check)
                                         .a11y_name("Pin")
                                         .variant(ButtonVariant::Ghost)
                                         .style(*c.style)
                                         .selected(true)
                                         .disabled());
        });
        const testing::ElementRef pin = win.find("pin");
        EXPECT_EQ(pin.text_style().color,
                  c.own_foreground ? hex("#80808080") : theme_color(app, "foreground"));
        EXPECT_FLOAT_EQ(pin.style().opacity, c.opacity);
        EXPECT_EQ(pin.style().background, theme_color(app, "secondary.active.background"));
    }
}

// An action presses a button that has no click handler, dispatched where
// the focus is; a tooltip given by its title alone shows the shortcut, else
// the keys bound to the action, and one given whole wins.
TEST(Button, AnActionPressesItAndATitledTooltipShowsItsKeys) {
    struct Case {
        std::optional<std::string> shortcut;
        bool whole_tooltip;
        bool with_click;
        std::string title;
        std::string keys;
        std::vector<std::string> presses;
    };
    // The keys shown come from the binding, then from the explicit shortcut, which wins over it.
    // In the third case the whole tooltip names no action, so no keys show, and the click handler
    // takes the presses in place of the action.
    const Case cases[] = {
        {std::nullopt, false, false, "Save", "ctrl-s", {"action", "action"}},
        {"ctrl-shift-s", false, false, "Save", "ctrl-shift-s", {"action", "action"}},
        {std::nullopt, true, true, "Keep", "", {"click", "click"}},
    };
    for (const Case& c : cases) {
        TestApp app;
        app.bind_keys({KeyBinding("ctrl-s", pack_test::Save{})});
        std::vector<std::string> presses;
        auto win = testing::open_pack_window(app, {300, 120}, [&](Window&, App&) {
            Button save =
                button("save").icon(IconName::Check).tooltip("Save").action(pack_test::Save{});
            if (c.shortcut) {
                save = std::move(save).shortcut(*c.shortcut);
            }
            if (c.whole_tooltip) {
                save = std::move(save).tooltip(Tooltip{"Keep", "", nullptr});
            }
            if (c.with_click) {
                save = std::move(save).on_click(
                    [&](const ClickEvent&, Window&, App&) { presses.push_back("click"); });
            }
            // The handler sits on the parent: the press focuses the button, and an action
            // dispatched there travels up to it.
            return div()
                .p(10)
                .on_action<pack_test::Save>(
                    [&](const pack_test::Save&, Window&, App&) { presses.push_back("action"); })
                .child(std::move(save));
        });
        const testing::ElementRef save = win.find("save");
        // The button has an icon and no label, so its accessible name comes from the tooltip's
        // title.
        EXPECT_EQ(save.a11y()->name, c.title);
        win.click(save.point(0.5, 0.5));
        win.key("space");  // focused by the press
        EXPECT_EQ(presses, c.presses);
        win.hover(save.point(0.4, 0.5));
        app.advance_clock(600ms);
        EXPECT_EQ(win.find({"tip", "tip-label"}).text(), c.title);
        const std::optional<testing::ElementRef> keys = win.try_find({"keys"});
        // No keys element at all counts as an empty text, which is what the third case expects.
        EXPECT_EQ(keys ? keys->text() : std::string(), c.keys);
    }
}

// A style may hide the tooltip from a press until the pointer leaves, so it
// does not cover what the press brought about, disabled or not.
TEST(Button, APressHidesTheTooltipUntilThePointerLeavesWhenItsStyleSays) {
    // DisabledTooltip::Shown is needed for the third case: a disabled button with a hidden tooltip
    // would have nothing for the press to hide.
    static const ButtonStyle HIDING{.look = PACK_BUTTONS.look,
                                    .tooltip = pack_tooltip_style,
                                    .press = PressFocus::Takes,
                                    .tab = TabReach::Pressable,
                                    .disabled_tooltip = DisabledTooltip::Shown,
                                    .pressed_tooltip = PressedTooltip::HiddenUntilLeave,
                                    .alt_graph = AltGraph::Modifies};
    struct Case {
        const ButtonStyle* style;
        bool disabled;
        bool shown_after_press;
    };
    for (const Case& c : {Case{&PACK_BUTTONS, false, true}, Case{&HIDING, false, false},
                          Case{&HIDING, true, false}}) {
        TestApp app;
        auto win = testing::open_pack_window(app, {300, 120}, [&](Window&, App&) {
            return div().p(10).child(button("go")
                                         .label("Go")
                                         .style(*c.style)
                                         .disabled(c.disabled)
                                         .tooltip("Go on")
                                         .on_click([](Window&, App&) {}));
        });
        // Moves the pointer and lets 600 ms pass, enough for a tooltip to open. It changes the
        // window, so the order of the calls below is part of the test.
        const auto tip_shows = [&](Point at) {
            win.hover(at);
            app.advance_clock(600ms);
            return win.try_find({"tip", "tip-label"}).has_value();
        };
        const Point on = win.find("go").point(0.4, 0.5);
        EXPECT_TRUE(tip_shows(on));
        win.click(on);
        // Still inside the button, so the pointer has moved but not left, and a tooltip hidden by
        // the press has to stay hidden.
        EXPECT_EQ(tip_shows(win.find("go").point(0.5, 0.5)), c.shown_after_press);
        // The far corner of the 300 by 120 window, off the button. This leaving lifts the hiding,
        // so the next hover shows the tooltip in all cases.
        win.hover({290, 110});
        EXPECT_TRUE(tip_shows(on));
    }
}

// The toggles hold no state: each handler is given the value asked for, stores it in a local and
// refreshes, and the next frame is built from that local. Without the store the toggle would go on
// showing the old state.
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
    // Off puts the knob further left: 2 from the track's edge against 32 - 14 - 2 = 16 when on.
    const float knob_on = win.find({"track", "knob"}).bounds().left();
    win.click(win.find("loop").point(0.1, 0.5));
    EXPECT_FALSE(on);
    EXPECT_LT(win.find({"track", "knob"}).bounds().left(), knob_on);
    win.key("space");
    EXPECT_TRUE(on);
    EXPECT_EQ(win.find("loop").a11y()->role, Role::Switch);
    // After keyboard input the focused toggle shows the ring; the other not.
    EXPECT_EQ(win.scene().shadows_in({"loop"}).size(), 2u);  // the ring and the knob's
    // The last key went to the switch, so the ring is there; the checkbox draws no shadow of its
    // own, and its count goes from 0 to 1 when shift-tab brings the focus back.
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
    // The click before it tries to give the focus as well, so the key would toggle the box if
    // either were let through.
    win.key("space");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(win.find("agree").a11y()->disabled, true);
}

// Six rows of 32 need 192 in a list 80 high. Shrinking to fit would make them about 13 each;
// keeping their height, the sixth starts at 5 * 32 = 160, below the visible part but still laid
// out.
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
    // Walks the enumerators by number from 0, so it counts on WindowClose being the last one: an
    // icon placed after it would go unchecked.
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
    // At scale 2 the icon keeps its size of 16 in layout units while its mask is drawn 16 * 2 = 32
    // pixels wide, so it stays sharp.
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
        // The spacer takes 150 of the column's 200 and may not shrink, which leaves 50 for
        // controls needing at least 32 + 32 + 16 + 18 + 32 = 130. A control that could shrink
        // would be squeezed.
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
    // The label beside the box may make the row taller, so 16 is a lower bound here.
    EXPECT_GE(win.find("normalize").bounds().height(), 16);
    EXPECT_EQ(win.find({"loop", "track"}).bounds().height(), 18);
    EXPECT_EQ(win.find("export").bounds().height(), 32);
}

}  // namespace
}  // namespace fw::pack
