#include "app/shell/window/panel_wiring.hpp"

#include <string>
#include <utility>

#include "app/editor/commands/favourites.hpp"
#include "app/editor/commands/fixes.hpp"
#include "app/editor/commands/markers.hpp"
#include "app/editor/commands/sheet_results.hpp"
#include "app/editor/commands/track_effects.hpp"
#include "app/editor/sheets/name_sheet.hpp"
#include "app/editor/view/panels/panel_commands.hpp"
#include "app/shell/actions.hpp"
#include "framework/view/window_frame.hpp"

namespace shell::window {

namespace {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
namespace commands = sound_app::editor::commands;
namespace sheets = sound_app::editor::sheets;

void rename_marker(std::size_t index, std::string name, fw::Window& window, fw::App& app) {
    sheets::open_name_sheet(sheets::NameSheetPurpose::marker(index), std::move(name), window, app,
                            [](fw::Window&, fw::App& a, const sheets::NameSheetResult& done) {
                                if (auto editor = sound_app::editor::EditorGlobal::get(a)) {
                                    editor->update(a, [&](Editor& e, EditorContext& cx) {
                                        commands::apply_name(
                                            e, cx, sound_app::editor::RenameTarget::Marker,
                                            done.purpose.value, done.name);
                                    });
                                }
                            });
}

}  // namespace

void install_panel_commands(fw::App& app) {
    sound_app::editor::view::PanelCommands& panel = sound_app::editor::view::panel_commands(app);
    panel.open_effect = [](std::uint8_t kind, fw::Window& window, fw::App&) {
        fw::dispatch_action(window, sound::OpenEffect{kind});
    };
    panel.jump_to_marker = [](Editor& e, EditorContext& cx, std::size_t index, std::uint64_t start,
                              std::uint64_t end) {
        commands::jump_to_marker(e, cx, {.index = index, .start = start, .end = end});
    };
    panel.rename_marker = rename_marker;
    panel.delete_marker = commands::delete_marker;
    panel.match_file_loudness = commands::match_loudness_fix;
    panel.match_mix_loudness = commands::match_session_loudness;
    panel.apply_favourite_to_track = commands::apply_favourite_to_track;
    panel.delete_favourite = [](Editor& e, EditorContext&, std::size_t index) {
        commands::delete_favourite(e, index);
    };
    panel.master_volume = commands::set_master_volume;
    panel.add_track_effect = commands::add_track_effect;
    panel.remove_track_effect = commands::remove_track_effect;
}

}  // namespace shell::window
