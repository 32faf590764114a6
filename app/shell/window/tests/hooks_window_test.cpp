// The hook tables as the program's start fills them: none left empty, and
// the start-up check refusing a table with one empty slot by its name.

#include "app/editor/core/rename_opener.hpp"
#include "app/editor/view/panels/panel_sheets.hpp"
#include "app/editor/view/tools/tool_strip.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/settings/pages.hpp"
#include "app/shell/window/hook_check.hpp"
#include "app/shell/window/tests/main_window_fixture.hpp"

namespace shell::window {
namespace {

using namespace testing;

// Starts the program's main window and checks that its start-up has filled the hook tables, then
// empties one slot at a time to see the check name it. Each case holds a function that swaps its
// slot with an empty value, called once to break the table and once more to mend it.
class ProgramHooks : public SilentMainWindow {};

template <class Table>
Table& installed(fw::App& app) {
    return app.global<Table>();
}
// Has the same signature as installed, so swap_slot can take either as its way to reach a table.
settings::AppHooks& installed_app_hooks(fw::App& app) {
    return *settings::app_hooks(app);
}

// Swaps a slot of the installed table with an empty one: the first call
// empties it, the second puts the program's callback back.
template <class Table, class Member>
std::function<void(fw::App&)> swap_slot(Table& (*table)(fw::App&), Member Table::* member) {
    // Shared because std::function copies its callable: every copy must swap with the same held
    // value, or the second call could not bring the callback back.
    auto held = std::make_shared<Member>();
    return [table, member, held](fw::App& app) { std::swap(table(app).*member, *held); };
}

TEST_F(ProgramHooks, TheStartFillsEverySlot) {
    start({});
    // Comparing with an empty list, not just its size, makes a failure print the names of the
    // empty slots.
    EXPECT_EQ(empty_hooks(qt->app), std::vector<std::string>{});
}

TEST_F(ProgramHooks, AnEmptySlotIsRefusedWithItsName) {
    namespace view = sound_app::editor::view;
    start({});
    struct Case {
        const char* slot;
        std::function<void(fw::App&)> swap;
    };
    const Case cases[] = {
        {"ChangeEffects::set_reduced_motion",
         swap_slot(&installed<::settings::ChangeEffects>,
                   &::settings::ChangeEffects::set_reduced_motion)},
        {"PanelSheets::name_rack_favourite",
         swap_slot(&installed<sound_app::editor::view::panels::PanelSheets>,
                   &sound_app::editor::view::panels::PanelSheets::name_rack_favourite)},
        {"RenameOpener::open", swap_slot(&installed<sound_app::editor::RenameOpener>,
                                         &sound_app::editor::RenameOpener::open)},
        {"ClipTimeOpener::open",
         swap_slot(&installed<sound_app::editor::view::tools::ClipTimeOpener>,
                   &sound_app::editor::view::tools::ClipTimeOpener::open)},
        {"AppHooks::clear_recent_documents",
         swap_slot(&installed_app_hooks, &settings::AppHooks::clear_recent_documents)},
        {"AppHooks::show_start_screen",
         swap_slot(&installed_app_hooks, &settings::AppHooks::show_start_screen)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        c.swap(qt->app);
        const auto checked = check_hooks(qt->app);
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error(), fmt::format("the start-up left these hooks empty: {}", c.slot));
        // Put back before the next case, since the expected message names one slot only and a
        // second empty one would change it.
        c.swap(qt->app);
        EXPECT_TRUE(check_hooks(qt->app).has_value());
    }
}

}  // namespace
}  // namespace shell::window
