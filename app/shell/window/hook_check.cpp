/*
 * Collects the names of unfilled hook slots from the program's tables and turns a non-empty list
 * into one start-up error. Each table is read from the app, so the result is right only after the
 * installers have run.
 */
#include "app/shell/window/hook_check.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/editor/core/rename_opener.hpp"
#include "app/editor/view/layout/main_layout.hpp"
#include "app/editor/view/panels/panel_sheets.hpp"
#include "app/editor/view/tools/tool_strip.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/learn/show_me.hpp"
#include "app/shell/menus.hpp"
#include "app/shell/settings/pages.hpp"
#include "base/slots.hpp"

namespace shell::window {

namespace {

// A table not installed has every slot empty.
template <class Table>
void add_empty(const Table* table, std::vector<std::string>& empty) {
    // A default-made table stands in for a missing one, so its slots are reported by the same
    // code.
    std::vector<std::string> names =
        table != nullptr ? base::empty_slots(*table) : base::empty_slots(Table{});
    empty.insert(empty.end(), names.begin(), names.end());
}

}  // namespace

std::vector<std::string> empty_hooks(fw::App& app) {
    namespace view = sound_app::editor::view;
    // Tables are visited in the order written, which fixes the order of names in the message.
    std::vector<std::string> empty;
    add_empty(app.try_global<sound_app::editor::view::panels::PanelSheets>(), empty);
    add_empty(app.try_global<sound_app::editor::view::tools::ClipTimeOpener>(), empty);
    add_empty(app.try_global<sound_app::editor::RenameOpener>(), empty);
    add_empty(app.try_global<::settings::ChangeEffects>(), empty);
    add_empty(app.try_global<learn::Practice>(), empty);
    add_empty(app.try_global<shell::menus::AiConnectHook>(), empty);
    add_empty(static_cast<const settings::AppHooks*>(settings::app_hooks(app)), empty);
    return empty;
}

std::expected<void, std::string> check_hooks(fw::App& app) {
    // With two empty slots the error ends in both names, separated by a comma.
    const std::vector<std::string> empty = empty_hooks(app);
    if (empty.empty()) {
        return {};
    }
    return std::unexpected(
        fmt::format("the start-up left these hooks empty: {}", fmt::join(empty, ", ")));
}

}  // namespace shell::window
