// The menu strip over the installed application menus: the fill rule (a
// table of item lists), the compact button and its submenus, the full
// mode's buttons, the popups' height in a short window, and an action
// chosen in a popup reaching the element that had the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/chrome/title_bar/menu_strip.hpp"
#include "app/ui/chrome/toast/toast.hpp"
#include "app/ui/testing/view_harness.hpp"

// Sends menu choices along their whole path: menus are set on the app, the strip renders them, a
// click opens a popup, and the chosen entry's action arrives at the focused editor, whose handlers
// write to a log. Each action has its own log text, so a test can tell which one ran. Tests that
// choose an entry click the editor first, because the action has to find its handler through the
// focus. The rule that fills popups is a plain function and is checked without a window, by
// turning its result into a string.
FW_ACTION(strip_test, Save);
FW_ACTION(strip_test, Undo);
FW_ACTION(strip_test, Amplify);

namespace ui::chrome {
namespace {

using fw::ElementId;
using fw::MenuItem;

// One word per popup entry: "-" a separator, "label>" a submenu with its
// entries after it in brackets, "label*" a checked action.
std::string shown(const std::vector<fw::pack::MenuItem>& entries) {
    std::string out;
    for (const fw::pack::MenuItem& entry : entries) {
        // The space goes in front of every entry but the first, so an empty list gives an empty
        // string and nested lists have no stray spaces inside their brackets.
        if (!out.empty()) {
            out += " ";
        }
        switch (entry.kind) {
            case fw::pack::MenuItem::Kind::Separator:
                out += "-";
                break;
            case fw::pack::MenuItem::Kind::Submenu:
                // A submenu is written by the same function, so a nested list comes out in one
                // string, as in "Appearance>[System* - Dark]".
                out += entry.label + ">[" + shown(entry.items) + "]";
                break;
            default:
                out += entry.label + (entry.checked ? "*" : "");
        }
    }
    return out;
}

// Every entry carries the same action, since the table compares only labels, check marks and
// order.
MenuItem act(const char* label, bool checked = false) {
    return MenuItem::action(label, strip_test::Save{}, checked);
}

TEST(PopupItems, SeparatorsCollapseAndSystemMenusAreLeftOut) {
    struct Case {
        const char* what;
        std::vector<MenuItem> items;
        const char* entries;
    };
    // In the submenu row the inner list is separator, System, separator, separator, Dark. The
    // first separator has nothing before it and goes, and the two in the middle become one, which
    // leaves "System* - Dark".
    const Case cases[] = {
        {"leading separator", {MenuItem::separator(), act("Open"), act("Save")}, "Open Save"},
        {"a run of separators",
         {act("Open"), MenuItem::separator(), MenuItem::separator(), act("Quit")},
         "Open - Quit"},
        {"a system menu",
         {act("Open"), MenuItem::system_menu("Services"), act("Quit")},
         "Open Quit"},
        {"a checked item", {act("Snap", true), act("Loop")}, "Snap* Loop"},
        {"a submenu filled by the same rules",
         {act("Zoom"), MenuItem::separator(),
          MenuItem::submenu({"Appearance",
                             {MenuItem::separator(), act("System", true), MenuItem::separator(),
                              MenuItem::separator(), act("Dark")}})},
         "Zoom - Appearance>[System* - Dark]"},
        {"nothing", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(popup_items(c.items)), c.entries) << c.what;
    }
}

// The two menus carry different actions, so the log shows which menu a choice came from.
std::vector<fw::Menu> sample_menus() {
    return {fw::Menu{"File", {MenuItem::action("Save", strip_test::Save{})}},
            fw::Menu{"Edit", {MenuItem::action("Undo", strip_test::Undo{})}}};
}

class MenuStripTest : public ::testing::Test {
protected:
    // An editor area that takes the focus and handles the actions, beside
    // the strip, with the toast layer above them as the main window has it.
    ui::testing::ViewWindow open(MenuMode mode, fw::Size size = {600, 400}) {
        // The builder runs again for later renders and reaches the focus handle and the log
        // through the fixture, so the fixture has to outlive the window. Windows are locals of the
        // tests, which ensures that.
        return harness.open(size, [this, mode](fw::Window& w, fw::App& a) {
            fw::Div page =
                fw::div()
                    .id("page")
                    .size_full()
                    .relative()
                    .flex()
                    .items_start()
                    .child(MenuStrip{.mode = mode})
                    .child(fw::div()
                               .id("editor")
                               .size(100)
                               .track_focus(editor)
                               .on_action<strip_test::Save>(
                                   [this](const strip_test::Save&, fw::Window&, fw::App&) {
                                       log.push_back("save in editor");
                                   })
                               .on_action<strip_test::Undo>(
                                   [this](const strip_test::Undo&, fw::Window&, fw::App&) {
                                       log.push_back("undo in editor");
                                   })
                               .on_action<strip_test::Amplify>(
                                   [this](const strip_test::Amplify&, fw::Window&, fw::App&) {
                                       log.push_back("amplify in editor");
                                   }));
            // Added as the last child, after the strip and the editor, and only when there is a
            // layer to render.
            if (auto toast = toast::ToastLayer::render(w, a)) {
                page = std::move(page).child(std::move(*toast));
            }
            return page;
        });
    }

    ui::testing::ViewHarness harness;
    fw::FocusHandle editor = fw::FocusHandle::create();
    // Entries are only ever added, so a whole-log comparison also shows that nothing ran twice.
    std::vector<std::string> log;
};

TEST_F(MenuStripTest, WithoutMenusTheCompactButtonOpensAnEmptyPopupAndFullModeIsEmpty) {
    auto compact = open(MenuMode::Compact);
    // The compact button has the bare id "app-menu"; the full mode's buttons have the same name
    // with an index.
    compact.click(compact.find("app-menu").point(0.5, 0.5));
    EXPECT_TRUE(compact.try_find({"popup"}).has_value());
    EXPECT_TRUE(compact.find_all({"menu", ElementId("menu-item", 0)}).empty());
    auto full = open(MenuMode::Full);
    EXPECT_FALSE(full.try_find({ElementId("app-menu", 0)}).has_value());
}

TEST_F(MenuStripTest, TheCompactPopupListsEveryMenuAsASubmenuAndItsChoiceReachesTheFocus) {
    harness.app().set_menus(sample_menus());
    auto window = open(MenuMode::Compact);
    // The focus is set before the menu opens, and the check after it makes sure that a later
    // failure is not just a missing focus.
    window.click(window.find("editor").point(0.5, 0.5));
    ASSERT_TRUE(editor.is_focused(window.window()));
    EXPECT_EQ(window.find("app-menu").a11y()->name, "Menu");
    window.click(window.find("app-menu").point(0.5, 0.5));
    EXPECT_EQ(window.find({"menu", ElementId("menu-item", 0)}).text(), "File");
    EXPECT_EQ(window.find({"menu", ElementId("menu-item", 1)}).text(), "Edit");
    // Hovering opens the submenu, whose rows count from 0 again: row 1 of the menu is Edit, and
    // row 0 of its submenu is Undo.
    window.hover(window.find({"menu", ElementId("menu-item", 1)}).point(0.5, 0.5));
    window.click(window.find({"submenu", ElementId("menu-item", 0)}).point(0.5, 0.5));
    EXPECT_EQ(log, std::vector<std::string>{"undo in editor"});
    EXPECT_FALSE(window.try_find({"popup"}).has_value());
    // Opening the menu and choosing from it must leave the focus with the editor once the popup is
    // gone.
    EXPECT_TRUE(editor.is_focused(window.window()));
}

TEST_F(MenuStripTest, FullModeHasAButtonPerMenuWhoseChoiceReachesTheFocusedElement) {
    harness.app().set_menus(sample_menus());
    auto window = open(MenuMode::Full);
    const auto file = window.find(ElementId("app-menu", 0));
    const auto edit = window.find(ElementId("app-menu", 1));
    EXPECT_EQ(file.text(), "File");
    EXPECT_EQ(edit.text(), "Edit");
    EXPECT_EQ(file.bounds().height(), 28);
    // A gap of exactly 2 px: if File ends at 60, Edit starts at 62.
    EXPECT_EQ(edit.bounds().left(), file.bounds().right() + 2);
    window.click(window.find("editor").point(0.5, 0.5));
    window.click(file.point(0.5, 0.5));
    EXPECT_GE(window.find("popup").bounds().width(), FULL_MENU_MIN_WIDTH);
    window.click(window.find({"menu", ElementId("menu-item", 0)}).point(0.5, 0.5));
    EXPECT_EQ(log, std::vector<std::string>{"save in editor"});
    // The menus are read at every render: a new list shows at once.
    harness.app().set_menus({fw::Menu{"View", {}}});
    // The refresh makes the open window render again with the new list. One menu is left, so index
    // 0 changes its text and index 1 disappears.
    harness.app().refresh_windows();
    EXPECT_EQ(window.find(ElementId("app-menu", 0)).text(), "View");
    EXPECT_FALSE(window.try_find({ElementId("app-menu", 1)}).has_value());
}

TEST_F(MenuStripTest, PopupsStayWithinTheWindowLess56PixelsAndScroll) {
    std::vector<MenuItem> many;
    // Forty rows would have to be under 9 px high to fit the 344 px that a 400 px window allows,
    // so the list has to scroll.
    for (int i = 0; i < 40; ++i) {
        many.push_back(MenuItem::action("Item " + std::to_string(i), strip_test::Save{}));
    }
    harness.app().set_menus({fw::Menu{"Long", many}});
    for (MenuMode mode : {MenuMode::Full, MenuMode::Compact}) {
        auto window = open(mode, {600, 400});
        window.click(
            window.find(mode == MenuMode::Full ? ElementId("app-menu", 0) : ElementId("app-menu"))
                .point(0.5, 0.5));
        // In compact mode the long list is a submenu and needs a hover to open. That makes two
        // popups, with the long one last; in full mode it is the only one.
        if (mode == MenuMode::Compact) {
            window.hover(window.find({"menu", ElementId("menu-item", 0)}).point(0.5, 0.5));
        }
        const auto cards = window.find_all({"popup"});
        ASSERT_EQ(cards.size(), mode == MenuMode::Compact ? 2u : 1u);
        const auto& list = cards.back();  // the long menu's
        EXPECT_LE(list.bounds().height(), 400 - MENU_POPUP_MARGIN);
        // The lower bound keeps the popup from passing by being tiny: it must use most of the
        // room, between 300 and 344 px.
        EXPECT_GT(list.bounds().height(), 300);
        const auto last = window.find({ElementId("menu-item", 39)});
        EXPECT_FALSE(last.visible());  // scrolled out of view
    }
}

// A toast over the window (one shows after every save) leaves the menus
// alone: each row of the compact popup takes the pointer where it is drawn
// and tells assistive technology that place, and its submenu's row runs.
TEST_F(MenuStripTest, WhileAToastShowsEachRowAnswersWhereItIsDrawn) {
    harness.app().set_menus(
        {fw::Menu{"File", {MenuItem::action("Save", strip_test::Save{})}},
         fw::Menu{"Edit", {MenuItem::action("Undo", strip_test::Undo{})}},
         fw::Menu{"Effects", {MenuItem::action("Louder or quieter", strip_test::Amplify{})}}});
    // The toast is shown before the window opens, so it is there from the start.
    toast::show({.text = std::make_shared<const std::string>("Saved as tone.wav"),
                 .sticky = toast::Sticky::No,
                 .action = std::nullopt},
                harness.app());
    auto window = open(MenuMode::Compact, {800, 600});
    window.click(window.find("editor").point(0.5, 0.5));
    // Without a card on screen the rest would pass and say nothing about toasts, so the test stops
    // here.
    ASSERT_TRUE(window.try_find({"toast-layer", "toast-card"}));
    struct Row {
        const char* choice;
        const char* runs;
    };
    const Row rows[] = {{"Save", "save in editor"},
                        {"Undo", "undo in editor"},
                        {"Louder or quieter", "amplify in editor"}};
    // The index serves both as the menu's row and as the place in the table, so the table must
    // keep the order of the menus.
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        SCOPED_TRACE(row);
        window.click(window.find("app-menu").point(0.5, 0.5));
        const auto drawn = window.find({"menu", ElementId("menu-item", row)}).bounds();
        // The bounds given to assistive technology must equal the drawn ones exactly.
        EXPECT_EQ(ui::testing::access_node(window, {"menu", ElementId("menu-item", row)}).bounds,
                  drawn);
        // The pointer goes to where the row is drawn. If another row took it, the submenu would
        // show that row's entry and the text below would differ.
        window.hover(drawn.at(0.5f, 0.5f));
        window.draw();
        const auto choice = window.try_find({"submenu", ElementId("menu-item", 0)});
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->text(), rows[row].choice);
        window.click(choice->bounds().at(0.5f, 0.5f));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), rows[row].runs);
        EXPECT_FALSE(window.try_find({"popup"}));
    }
    // Three rows give three entries, so each click ran its action once.
    EXPECT_EQ(log.size(), std::size(rows));
}

}  // namespace
}  // namespace ui::chrome
