// Every item of the application menus whose action the editor answers
// reaches the editor's command in the main window, and every action of the
// editor's table is offered by a menu item or a key: a menu item hands its
// action to the window as a key does, and the editor logs each command it
// runs ("command sound::Cut").

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/actions/key_bindings.hpp"
#include "app/editor/commands/handlers.hpp"
#include "app/i18n/language.hpp"
#include "app/shell/settings/texts.hpp"
#include "app/shell/window/tests/window_fixture.hpp"
#include "base/testing/captured_log/captured_log.hpp"

namespace shell::window {
namespace {

namespace commands = sound_app::editor::commands;

// Every action item of `items` and their submenus, in menu order.
void collect(const std::vector<fw::MenuItem>& items, std::vector<fw::BoxedAction>& found) {
    for (const fw::MenuItem& item : items) {
        if (const auto* action = std::get_if<fw::MenuAction>(&item.kind)) {
            found.push_back(action->action);
        } else if (const auto* menu = std::get_if<fw::Menu>(&item.kind)) {
            collect(menu->items, found);
        }
    }
}

std::vector<fw::BoxedAction> menu_actions(const fw::App& app) {
    std::vector<fw::BoxedAction> found;
    for (const fw::Menu& menu : app.menus()) {
        collect(menu.items, found);
    }
    return found;
}

std::size_t runs_logged(std::string_view action) {
    std::size_t count = 0;
    for (const auto& record : base::testing_support::take_captured_log()) {
        count += record.message == "command " + std::string(action) ? 1 : 0;
    }
    return count;
}

TEST(MenuWalk, EveryMenuItemOfTheEditorReachesItsCommand) {
    base::testing_support::start_capturing_log();
    testing::WindowFixture w;
    w.open_document();
    auto window = w.open();
    window.draw();
    // The start screen last: it leaves the document's view.
    auto items = menu_actions(w.fx.app);
    std::ranges::stable_partition(
        items, [](const fw::BoxedAction& a) { return a->name() != "sound::ShowStart"; });
    std::size_t editors = 0;
    for (const fw::BoxedAction& action : items) {
        const std::string_view name = action->name();
        if (commands::find_handler(action->type()) == nullptr) {
            continue;  // the application's own (settings, quit, appearance)
        }
        ++editors;
        (void)base::testing_support::take_captured_log();
        window.dispatch(*action);
        w.fx.app.run_until_parked();
        EXPECT_EQ(runs_logged(name), 1u) << name;
    }
    EXPECT_GT(editors, 40u);
}

TEST(MenuWalk, EveryActionOfTheTableHasAMenuItemOrAKey) {
    testing::WindowFixture w;
    std::set<std::string_view> offered;
    for (const fw::BoxedAction& action : menu_actions(w.fx.app)) {
        offered.insert(action->name());
    }
    for (const fw::KeyBinding& binding : shell::editor_bindings()) {
        offered.insert(binding.action->name());
    }
    for (const fw::KeyBinding& binding : shell::shell_bindings()) {
        offered.insert(binding.action->name());
    }
    // Reached from buttons of the views instead: the punch button, the
    // markers panel's Transcribe.
    for (const commands::ActionHandler& row : commands::action_handlers()) {
        if (row.action == "sound::TogglePunch" || row.action == "sound::Transcribe") {
            continue;
        }
        EXPECT_TRUE(offered.contains(row.action)) << row.action;
    }
}

// The General page says where recent documents are listed; the menus it
// could name list none, so it names none, in any language.
TEST(MenuWalk, TheRecentDocumentsRowNamesNoMenuThatListsNone) {
    testing::WindowFixture w;
    for (std::uint8_t language = 0; language < i18n::LANGUAGE_COUNT; ++language) {
        i18n::language::store(language);
        shell::menus::build_menu_bar(w.fx.app);
        const std::string said(settings::SettingsTexts::current().recent_description);
        for (const fw::Menu& menu : w.fx.app.menus()) {
            EXPECT_EQ(said.find(menu.name), std::string::npos) << said;
        }
    }
    i18n::language::store(0);
}

}  // namespace
}  // namespace shell::window
