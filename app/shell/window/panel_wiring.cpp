/*
 * Fills the panels' sheet openers with calls into the effect sheet code. The two effect openers
 * look up the main window when used and do nothing without one.
 */
#include "app/shell/window/panel_wiring.hpp"

#include "app/editor/view/panels/panel_sheets.hpp"
#include "app/shell/window/effect_sheet_wiring.hpp"

namespace shell::window {

void install_panel_sheets(fw::App& app) {
    sound_app::editor::view::panels::PanelSheets& sheets =
        sound_app::editor::view::panels::panel_sheets(app);
    sheets.open_rack_item = [](std::size_t item, fw::App& a) {
        if (const auto window = main_window_handle(a)) {
            open_rack_item_sheet(*window, a, item);
        }
    };
    sheets.open_track_effect = [](std::uint64_t track, std::size_t insert, fw::App& a) {
        if (const auto window = main_window_handle(a)) {
            open_track_effect_sheet(*window, a, track, insert);
        }
    };
    // Needs no wrapper, because it finds the main window itself.
    sheets.name_rack_favourite = name_rack_favourite;
}

}  // namespace shell::window
