#include "app/shell/window/panel_wiring.hpp"

#include <string>
#include <utility>

#include "app/actions/actions.hpp"
#include "app/editor/commands/favourites.hpp"
#include "app/editor/commands/fixes.hpp"
#include "app/editor/commands/markers.hpp"
#include "app/editor/commands/rack.hpp"
#include "app/editor/commands/session_tracks.hpp"
#include "app/editor/commands/track_effects.hpp"
#include "app/editor/view/panels/panel_commands.hpp"
#include "app/shell/window/effect_sheet_wiring.hpp"
#include "framework/view/window_frame.hpp"

namespace shell::window {

namespace {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
namespace commands = sound_app::editor::commands;

commands::Switched switched(bool on) {
    return on ? commands::Switched::On : commands::Switched::Off;
}

// The index of the choice of `value` in a command's choice table; one past
// the end (which changes nothing) for a value the table lacks.
template <class Choices, class Field, class Value>
std::size_t choice_of(const Choices& choices, Field field, Value value) {
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].*field == value) {
            return i;
        }
    }
    return choices.size();
}

// A single file's rack: its rows, the preview, Apply and the favourite made
// of it (named in the name sheet), a favourite loaded.
void install_file_rack(sound_app::editor::view::PanelCommands& panel) {
    using sound_app::editor::view::RackEdit;
    using sound_app::editor::view::RackRun;
    panel.edit_file_rack = [](Editor& e, EditorContext& cx, RackEdit edit, std::size_t item,
                              bool on) {
        if (edit == RackEdit::MoveUp) {
            commands::move_rack_item_up(e, cx, item);
        } else {
            commands::switch_rack_item(e, cx, item, switched(on));
        }
    };
    panel.remove_rack_item = commands::remove_rack_item;
    panel.run_file_rack = [](Editor& e, EditorContext& cx, RackRun run) {
        switch (run) {
            case RackRun::Preview:
                commands::toggle_rack_preview(e, cx);
                break;
            case RackRun::Apply:
                commands::apply_rack(e, cx);
                break;
            case RackRun::SaveFavourite:
                name_rack_favourite(e, cx);
                break;
        }
    };
    panel.load_favourite = commands::click_favourite;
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
    panel.delete_marker = commands::delete_marker;
    panel.match_file_loudness = commands::match_loudness_fix;
    panel.match_mix_loudness = commands::match_session_loudness;
    panel.apply_favourite_to_track = commands::apply_favourite_to_track;
    panel.delete_favourite = [](Editor& e, EditorContext&, std::size_t index) {
        commands::delete_favourite(e, index);
    };
    panel.master_volume = commands::set_master_volume;
    // The new effect's sheet opens over the main window, as after the
    // effect command.
    panel.add_track_effect = [](Editor& e, EditorContext& cx, std::uint64_t track,
                                session::Effect effect) {
        const auto index = commands::add_track_effect(e, cx, track, std::move(effect));
        const auto window = main_window_handle(cx.app());
        if (index && window) {
            open_track_effect_sheet(*window, cx.app(), track, *index);
        }
    };
    panel.remove_track_effect = commands::remove_track_effect;
    panel.edit_track_rack = [](Editor& e, EditorContext& cx, std::uint64_t track,
                               sound_app::editor::view::RackEdit edit, std::size_t insert,
                               bool on) {
        if (edit == sound_app::editor::view::RackEdit::MoveUp) {
            commands::move_track_effect_up(e, cx, track, insert);
        } else {
            commands::switch_track_effect(e, cx, track, insert, switched(on));
        }
    };
    panel.track_kind = [](Editor& e, EditorContext& cx, std::uint64_t track,
                          session::TrackKind kind) {
        commands::set_track_kind(
            e, cx, track,
            choice_of(commands::TRACK_KIND_CHOICES, &commands::TrackKindChoice::kind, kind));
    };
    panel.crossfade = [](Editor& e, EditorContext& cx, std::uint64_t track,
                         session::FadeShape shape) {
        commands::set_crossfade_curve(
            e, cx, track,
            choice_of(commands::CROSSFADE_CHOICES, &commands::CrossfadeChoice::shape, shape));
    };
    panel.quick_fix = [](Editor& e, EditorContext& cx, std::uint64_t track, std::size_t fix,
                         bool on) {
        if (const auto row = commands::track_fix_of_row(fix)) {
            commands::switch_track_fix(e, cx, track, *row, switched(on));
        }
    };
    panel.duck_amount = [](Editor& e, EditorContext& cx, std::uint64_t track, float amount_db) {
        commands::set_ducking_amount(e, cx, track, amount_db);
    };
    panel.room_send = [](Editor& e, EditorContext& cx, std::uint64_t track, float level_db) {
        commands::set_room_send(e, cx, track, level_db);
    };
    install_file_rack(panel);
    panel.open_rack_item = [](std::size_t item, fw::Window& window, fw::App& a) {
        open_rack_item_sheet(window.handle(), a, item);
    };
    panel.open_track_effect = [](std::uint64_t track, std::size_t insert, fw::Window& window,
                                 fw::App& a) {
        open_track_effect_sheet(window.handle(), a, track, insert);
    };
}

}  // namespace shell::window
