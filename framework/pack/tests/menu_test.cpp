// Popup menus: nesting, the action context, keys, separators, scrolling;
// dropdowns and context menus.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/pack/menu.hpp"
#include "framework/pack/tests/pack_window.hpp"

// Drives menus, dropdowns and popovers in test windows with simulated presses, hovers and keys,
// then checks what was logged, which popups exist and where the focus is. Most menu tests share
// one item list and one window, in which a focusable area handles the actions beside a dropdown
// that offers them. Callbacks and action handlers push strings onto a log, so its content shows
// which route a choice took. Rows are looked up by an id path and an index that counts separators
// after collapsing, so changing the shared list shifts the indexes the tests use.
FW_ACTION(pack_test, Copy)
FW_ACTION(pack_test, PasteSpecial)

namespace fw::pack {
namespace {

using testing::TestApp;
using Log = std::vector<std::string>;

// The callbacks keep a reference to the log, so it must outlive any menu built from this list. The
// separators are deliberately untidy: one leads, two stand together and one trails, which gives
// the collapsing something to remove in each position.
std::vector<MenuItem> edit_menu(Log& log) {
    return {
        MenuItem::separator(),
        MenuItem::for_action("Copy", pack_test::Copy{}),
        MenuItem::separator(),
        MenuItem::separator(),
        MenuItem::for_callback("Disabled", [&log](Window&, App&) { log.push_back("disabled"); })
            .with_disabled(true),
        MenuItem::submenu(
            "More",
            {MenuItem::for_action("Paste special", pack_test::PasteSpecial{}),
             MenuItem::for_callback("Log", [&log](Window&, App&) { log.push_back("callback"); })}),
        MenuItem::separator(),
    };
}

// An editor area that takes the focus and handles the actions, beside a
// dropdown whose menu acts on it.
struct Editor {
    // Created once with the struct and not in the window's builder, so that repeated draws track
    // the same handle and a test can ask it about the focus.
    FocusHandle focus = FocusHandle::create();
    Log log;
};

// The window runs the builder again whenever it draws, and the builder reads the focus handle and
// the log each time, so the Editor has to stay alive while the window can still draw.
auto editor_window(TestApp& app, Editor& editor) {
    // Capturing the reference parameter by reference binds to the caller's Editor, so the lambda
    // can be run after this function has returned.
    return testing::open_pack_window(app, {500, 400}, [&](Window&, App&) {
        return div()
            .flex()
            .gap(10)
            .p(10)
            .child(div()
                       .id("editor")
                       .size(100)
                       .track_focus(editor.focus)
                       .on_action<pack_test::Copy>([&](const pack_test::Copy&, Window&, App&) {
                           editor.log.push_back("copy in editor");
                       })
                       .on_action<pack_test::PasteSpecial>(
                           [&](const pack_test::PasteSpecial&, Window&, App&) {
                               editor.log.push_back("paste special in editor");
                           }))
            .child(Dropdown{"edit", "Edit", [&](Window&, App&) { return edit_menu(editor.log); },
                            120.0f});
    });
}

TEST(PopupMenu, SeparatorsCollapse) {
    Log log;
    // Collapsing works on the plain item list, so this test needs neither an app nor a window.
    std::vector<MenuItem> shown = collapse_separators(edit_menu(log));
    std::vector<std::string> labels;
    for (const MenuItem& item : shown) {
        // A separator is written as a dash so that the comparison below checks its position as
        // well as the order of the rows.
        labels.push_back(item.kind == MenuItem::Kind::Separator ? "-" : item.label);
    }
    // Seven entries shrink to four: the leading and trailing separators go and the middle pair
    // becomes one. The positions here are the row indexes used further down: Copy is 0, the
    // separator 1, Disabled 2 and More 3.
    EXPECT_EQ(labels, (std::vector<std::string>{"Copy", "-", "Disabled", "More"}));
}

TEST(PopupMenu, ANestedChoiceClosesTheChainThenReachesTheActionContext) {
    TestApp app;
    Editor editor;
    auto win = editor_window(app, editor);
    // The editor must have the focus before the menu opens, because a chosen action is sent to
    // whatever was focused then.
    win.click(win.find("editor").point(0.5, 0.5));
    ASSERT_TRUE(editor.focus.is_focused(win.window()));
    win.click(win.find("edit").point(0.5, 0.5));
    // Opened below the trigger, focused, rows as the menu shows them.
    EXPECT_GE(win.find("popup").bounds().top(), win.find("edit").bounds().bottom());
    EXPECT_EQ(win.find({"menu", ElementId("menu-item", 0)}).text(), "Copy");
    // The open menu has taken the focus, so the action below cannot reach the editor merely
    // because the editor is still focused.
    EXPECT_FALSE(editor.focus.is_focused(win.window()));
    // Hovering is enough to open the submenu; no press is made on the parent row.
    win.hover(win.find({"menu", ElementId("menu-item", 3)}).point(0.5, 0.5));  // "More"
    testing::ElementRef more = win.find({"menu", ElementId("menu-item", 3)});
    testing::ElementRef nested = win.find({"submenu", ElementId("menu-item", 0)});
    EXPECT_EQ(nested.text(), "Paste special");
    EXPECT_GE(nested.bounds().left(), more.bounds().right());  // beside its row

    win.click(nested.point(0.5, 0.5));
    // Exactly one entry means that the action was delivered once, although the row clicked was two
    // popups away from the editor.
    EXPECT_EQ(editor.log, (Log{"paste special in editor"}));
    EXPECT_FALSE(win.try_find({"popup"}).has_value());   // the whole chain closed
    EXPECT_TRUE(editor.focus.is_focused(win.window()));  // and the focus came back
}

// Both areas handle the same action and write to different logs, so the log that gets the entry
// tells which context the nested row used.
TEST(PopupMenu, NestedLevelsInheritAGivenActionContext) {
    TestApp app;
    Editor editor;
    FocusHandle inspector = FocusHandle::create();
    Log inspector_log;
    auto win = testing::open_pack_window(app, {500, 400}, [&](Window& w, App& a) {
        // Fetched in the builder so that the click listener, which opens the menu, and the layer,
        // which draws it, work on the same popup state.
        MenuPopupRef menu = menu_popup_state(w, "menu-button");
        return div()
            .flex()
            .gap(10)
            .p(10)
            .child(div()
                       .id("editor")
                       .size(60)
                       .track_focus(editor.focus)
                       .on_action<pack_test::PasteSpecial>(
                           [&](const pack_test::PasteSpecial&, Window&, App&) {
                               editor.log.push_back("editor");
                           }))
            .child(div()
                       .id("inspector")
                       .size(60)
                       .track_focus(inspector)
                       .on_action<pack_test::PasteSpecial>(
                           [&](const pack_test::PasteSpecial&, Window&, App&) {
                               inspector_log.push_back("inspector");
                           }))
            .child(div()
                       .id("menu-button")
                       .size(40)
                       // Keeps the focus where it is, as the dropdown does.
                       .on_mouse_down(MouseButton::Left, [](const MouseDownEvent&, Window& w2,
                                                            App&) { prevent_default(w2); })
                       .on_click([&, menu](const ClickEvent& e, Window& w2, App&) {
                           // The anchor is a rectangle of zero size at the point of release, so
                           // the menu is placed from the pointer and not from the button's edges.
                           // The handle passed last is the action context, which here differs from
                           // the focused element.
                           open_menu(w2, menu, Bounds{e.up.position, {0, 0}}, edit_menu(editor.log),
                                     inspector);
                       })
                       .children(menu_layer(w, a, menu)));
    });
    // Puts the focus on the editor, so that the given context and the focus disagree. Without this
    // the test could not tell them apart.
    win.click(win.find("editor").point(0.5, 0.5));
    win.click(win.find("menu-button").point(0.5, 0.5));
    win.hover(win.find({"menu", ElementId("menu-item", 3)}).point(0.5, 0.5));
    win.click(win.find({"submenu", ElementId("menu-item", 0)}).point(0.5, 0.5));
    EXPECT_EQ(inspector_log, (Log{"inspector"}));  // from the menu's context, not the focus
    EXPECT_TRUE(editor.log.empty());
    // The context decides where the action goes, not where the focus returns: that is still the
    // element focused before the menu opened.
    EXPECT_TRUE(editor.focus.is_focused(win.window()));
}

TEST(PopupMenu, KeysMoveChooseAndCloseLevels) {
    TestApp app;
    Editor editor;
    auto win = editor_window(app, editor);
    win.click(win.find("editor").point(0.5, 0.5));
    // A menu opened by the pointer starts with no row highlighted, which is why the first Down
    // lands on Copy and not on the row after it.
    win.click(win.find("edit").point(0.5, 0.5));
    win.key("down");   // Copy
    win.key("down");   // skips the separator and the disabled row: More
    win.key("right");  // opens it, focused, first row highlighted
    ASSERT_TRUE(win.try_find({"submenu"}).has_value());
    win.key("left");  // closes only the submenu
    EXPECT_FALSE(win.try_find({"submenu"}).has_value());
    EXPECT_TRUE(win.try_find({"menu"}).has_value());
    // Closing the submenu left "More" highlighted in the parent, so Enter acts on that row without
    // another move. The submenu opens with its first row highlighted, and one Down then reaches
    // "Log".
    win.key("enter");  // opens "More" again
    win.key("down");   // "Log"
    win.key("enter");
    EXPECT_EQ(editor.log, (Log{"callback"}));
    EXPECT_FALSE(win.try_find({"popup"}).has_value());
    EXPECT_TRUE(editor.focus.is_focused(win.window()));

    // Highlighting starts afresh on reopening: one Down gives Copy again. The action reaches the
    // editor because closing the first menu gave it the focus back.
    win.click(win.find("edit").point(0.5, 0.5));
    win.key("down");
    win.key("enter");
    EXPECT_EQ(editor.log, (Log{"callback", "copy in editor"}));
}

TEST(Dropdown, TabReachesItAndEnterOpensItWithTheFirstRowHighlighted) {
    TestApp app;
    Editor editor;
    auto win = editor_window(app, editor);
    // Nothing is focused at first, so Tab walks the elements in the order they were added to the
    // row.
    win.key("tab");  // the editor
    win.key("tab");  // the dropdown
    EXPECT_TRUE(win.find("edit").focused());
    win.key("enter");
    ASSERT_TRUE(win.try_find({"menu"}).has_value());
    // Opening by Enter has already highlighted the first row, so this second Enter chooses Copy
    // without a Down. The trigger had the focus before the menu opened and is not inside the
    // editor, so the editor's handler is not run.
    win.key("enter");  // Copy, from the dropdown: no editor on the path
    EXPECT_FALSE(win.try_find({"popup"}).has_value());
    EXPECT_TRUE(win.find("edit").focused());  // the focus comes back
    // On the closed, focused trigger this Down opens the menu with Copy highlighted. The next one
    // moves from row 0 to row 3, passing the separator and the disabled row.
    win.key("down");
    win.key("down");  // skips the disabled row: More
    win.key("right");
    win.key("down");
    win.key("enter");
    // The single entry also confirms that the Copy chosen earlier left nothing in the log.
    EXPECT_EQ(editor.log, (Log{"callback"}));
}

TEST(PopupMenu, EscapeAndOutsidePressesCloseAndDisabledRowsDoNothing) {
    TestApp app;
    Editor editor;
    auto win = editor_window(app, editor);
    win.click(win.find("editor").point(0.5, 0.5));
    win.click(win.find("edit").point(0.5, 0.5));
    win.click(win.find({"menu", ElementId("menu-item", 2)}).point(0.5, 0.5));  // disabled
    // A press on a disabled row neither runs its callback nor closes the popup. The callback would
    // have logged "disabled", so an empty log proves the first half.
    EXPECT_TRUE(editor.log.empty());
    EXPECT_TRUE(win.try_find({"popup"}).has_value());
    win.key("escape");
    EXPECT_FALSE(win.try_find({"popup"}).has_value());
    EXPECT_TRUE(editor.focus.is_focused(win.window()));

    win.click(win.find("edit").point(0.5, 0.5));
    // Ten pixels from the right and bottom edges of the 500 by 400 window, well clear of a menu
    // that hangs from a trigger near the top left.
    win.click(win.point(490, 390));  // outside
    EXPECT_FALSE(win.try_find({"popup"}).has_value());
    EXPECT_TRUE(editor.log.empty());
}

TEST(PopupMenu, ALongMenuScrollsWithinItsMaximumHeight) {
    TestApp app;
    Log log;
    // The window is 700 high, far above the 360 checked below, so it is the menu's own limit that
    // cuts the card and not the window's edge.
    auto win = testing::open_pack_window(app, {400, 700}, [&](Window&, App&) {
        return div().p(10).child(
            Dropdown{"many", "Many",
                     [&](Window&, App&) {
                         std::vector<MenuItem> items;
                         for (int i = 0; i < 40; ++i) {
                             items.push_back(MenuItem::for_callback(
                                 "Item " + std::to_string(i),
                                 [&log, i](Window&, App&) { log.push_back(std::to_string(i)); }));
                         }
                         return items;
                     },
                     std::nullopt});
    });
    win.click(win.find("many").point(0.5, 0.5));
    const Bounds card = win.find("popup").bounds();
    EXPECT_LE(card.height(), 360);
    EXPECT_GE(card.width(), 180);
    const float first_top = win.find({"menu", ElementId("menu-item", 0)}).bounds().top();
    win.scroll(card.at(0.5, 0.5), {0, -200});
    // Row bounds follow the scrolling even when the row has left the card: row 0 is now 200 higher
    // than before, outside the visible part.
    EXPECT_NEAR(win.find({"menu", ElementId("menu-item", 0)}).bounds().top(), first_top - 200, 0.5);
    // Looked up after the scroll, since its bounds depend on the offset and the click must land
    // where the row is now.
    testing::ElementRef row = win.find({"menu", ElementId("menu-item", 15)});
    win.click(row.point(0.5, 0.5));
    EXPECT_EQ(log, (Log{"15"}));

    // Arrow keys keep the highlighted row in view: up from nothing is the last.
    win.click(win.find("many").point(0.5, 0.5));
    win.key("up");
    const Bounds open_card = win.find("popup").bounds();
    const Bounds last = win.find({"menu", ElementId("menu-item", 39)}).bounds();
    EXPECT_LE(last.bottom(), open_card.bottom());
    // Together with the check above this says that the last row lies wholly within the card, so
    // moving the highlight has scrolled the list to its end.
    EXPECT_GE(last.top(), open_card.top());
    win.key("down");  // wraps to the first
    const Bounds first = win.find({"menu", ElementId("menu-item", 0)}).bounds();
    // Wrapping from row 39 to row 0 has to scroll all the way back, or the first row would lie
    // above the card.
    EXPECT_GE(first.top(), open_card.top());
    win.key("enter");
    EXPECT_EQ(log, (Log{"15", "0"}));
}

TEST(ContextMenu, ARightPressOpensAtThePointerWithTheFocusAsContext) {
    TestApp app;
    Editor editor;
    auto win = testing::open_pack_window(app, {500, 400}, [&](Window&, App&) {
        return div().p(10).child(ContextMenu{
            "area",
            into_any_element(
                div()
                    .id("editor")
                    .size(200)
                    .track_focus(editor.focus)
                    .on_action<pack_test::Copy>([&](const pack_test::Copy&, Window&, App&) {
                        editor.log.push_back("copy in editor");
                    })),
            [&](Window&, App&) {
                return std::vector<MenuItem>{MenuItem::for_action("Copy", pack_test::Copy{})};
            }});
    });
    // A plain left click gives the area the focus; the menu opened afterwards takes that as the
    // context for Copy.
    win.click(win.find("editor").point(0.5, 0.5));
    // The area covers 10 to 210 on both axes, so the point (60, 70) lies inside it, away from its
    // corner. That separates opening at the pointer from opening at the area's edge.
    win.mouse_down(win.point(60, 70), MouseButton::Right);
    win.mouse_up(win.point(60, 70), MouseButton::Right);
    const Bounds card = win.find("popup").bounds();
    EXPECT_NEAR(card.left(), 60, 0.5);
    EXPECT_NEAR(card.top(), 70, 0.5);
    win.click(win.find({"menu", ElementId("menu-item", 0)}).point(0.5, 0.5));
    EXPECT_EQ(editor.log, (Log{"copy in editor"}));
}

TEST(Popover, OpensBelowOrAboveAndClosesOnEscapeOrDismiss) {
    // The window is 400 high and the trigger 24. At 10 the trigger ends at 34 and the content of
    // 100 fits below; at 350 it ends at 374, which leaves 26, so the card has to go above.
    for (float trigger_top : {10.0f, 350.0f}) {
        TestApp app;
        auto win = testing::open_pack_window(app, {300, 400}, [&](Window&, App&) {
            return div()
                .pt(trigger_top)
                .pl(10)
                .child(popover(
                    "pop",
                    [](bool open, Window&, App&) {
                        return div().id("button").w(80).h(24).child(text(open ? "open" : "closed"));
                    },
                    [](PopoverHandle handle, Window&, App&) {
                        return div().id("content").w(120).h(100).child(
                            div().id("done").size(20).on_click(
                                [handle](const ClickEvent&, Window& w, App&) {
                                    handle.dismiss(w);
                                }));
                    }));
        });
        ASSERT_FALSE(win.try_find({"content"}).has_value());
        win.click(win.find("button").point(0.5, 0.5));
        EXPECT_EQ(win.find("button").text(), "open");
        const Bounds trigger = win.find("button").bounds();
        const Bounds content = win.find("content").bounds();
        if (trigger_top < 100) {
            EXPECT_GT(content.top(), trigger.bottom());
        } else {
            EXPECT_LT(content.bottom(), trigger.top());  // no room below: above
        }
        EXPECT_NEAR(content.left(), trigger.left() + 5, 0.5);  // the card's border and padding
        win.key("escape");
        EXPECT_FALSE(win.try_find({"content"}).has_value());
        // Opens it a second time, after Escape, so that dismissing through the handle is tested on
        // its own.
        win.click(win.find("button").point(0.5, 0.5));
        win.click(win.find("done").point(0.5, 0.5));
        EXPECT_FALSE(win.try_find({"content"}).has_value());
        EXPECT_EQ(win.find("button").text(), "closed");
    }
}

// The trigger has no key listener of its own here: it only tracks the focus, and the popover
// around it reacts to the keys.
TEST(Popover, OpensFromTheKeyboardInItsTriggerAndTakesARestyledCard) {
    TestApp app;
    FocusHandle focus = FocusHandle::create();
    auto win = testing::open_pack_window(app, {300, 300}, [&](Window&, App&) {
        return div().p(10).child(
            popover(
                "pop",
                [&](bool, Window&, App&) { return div().id("button").size(24).track_focus(focus); },
                [](PopoverHandle, Window&, App&) { return div().id("content").size(40); })
                .card_style([](Div card) { return std::move(card).border(0).bg(hex("#ff0000")); }));
    });
    for (const char* key : {"enter", "space", "down"}) {
        win.key("tab");
        ASSERT_EQ(win.focused(), focus);
        // Enter with Shift must not open the popover, so modifiers count when the key is matched.
        win.key("shift-enter");
        EXPECT_FALSE(win.try_find({"content"}).has_value());
        win.key(key);
        ASSERT_TRUE(win.try_find({"content"}).has_value()) << key;
        EXPECT_EQ(win.find("popup").style().background, hex("#ff0000"));
        EXPECT_EQ(win.find("popup").style().border_widths.top, 0);
        win.key("escape");
        EXPECT_FALSE(win.try_find({"content"}).has_value());
        EXPECT_EQ(win.focused(), focus);  // given back
        // Drops the focus so that the next round's Tab starts from nothing, as the first one did,
        // and lands on the trigger again.
        win.update([](auto&, Window& w, auto&) { blur(w); });
    }
}

}  // namespace
}  // namespace fw::pack
