#pragma once
// What the side panels' controls run: an app global the main window fills
// in, since the commands, the sheets and the actions carrying an effect
// kind all live in layers above the views. The program's start-up refuses
// to go on with a slot left empty; in a view's own tests a control whose
// command is not filled in is shown disabled where it can be, and does
// nothing otherwise.

#include <cstdint>
#include <string>
#include <vector>

#include "app/editor/view/panels/right_panel.hpp"
#include "base/slots.hpp"
#include "framework/core/fn.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::view {

// A change of one row of an effect rack.
enum class RackEdit : std::uint8_t { MoveUp, Switch };
// The file rack's buttons.
enum class RackRun : std::uint8_t { Preview, Apply, SaveFavourite };

struct PanelCommands {
    // `sound::OpenEffect` with the kind: the effect's sheet for a file, the
    // effect put on the selected track for a session.
    fw::Fn<void(std::uint8_t kind, fw::Window&, fw::App&)> open_effect;
    // The sheet of a track's effect at `insert`.
    fw::Fn<void(std::uint64_t track, std::size_t insert, fw::Window&, fw::App&)> open_track_effect;

    // What the rows and buttons of the active file's rack run.
    fw::Fn<void(std::size_t item, fw::Window&, fw::App&)> open_rack_item;
    fw::Fn<void(Editor&, EditorContext&, RackEdit, std::size_t item, bool on)> edit_file_rack;
    fw::Fn<void(Editor&, EditorContext&, std::size_t item)> remove_rack_item;
    fw::Fn<void(Editor&, EditorContext&, RackRun)> run_file_rack;
    // The favourite's effects loaded into the file's rack.
    fw::Fn<void(Editor&, EditorContext&, std::size_t favourite)> load_favourite;

    // The markers list: jump to a marker's span, delete one (a rename goes
    // through `open_rename`).
    fw::Fn<void(Editor&, EditorContext&, std::size_t index, std::uint64_t start, std::uint64_t end)>
        jump_to_marker;
    fw::Fn<void(Editor&, EditorContext&, std::size_t index)> delete_marker;

    // The loudness "Fix it" buttons, with the chosen target's index.
    fw::Fn<void(Editor&, EditorContext&, std::size_t target)> match_file_loudness;
    fw::Fn<void(Editor&, EditorContext&, std::size_t target)> match_mix_loudness;

    // The favourites: one put on the session's selected track, one deleted.
    fw::Fn<void(Editor&, EditorContext&, std::size_t favourite)> apply_favourite_to_track;
    fw::Fn<void(Editor&, EditorContext&, std::size_t favourite)> delete_favourite;

    // The session's master fader.
    fw::Fn<void(Editor&, EditorContext&, float volume_db)> master_volume;

    // A session track's effects: one added from the menu, one removed.
    fw::Fn<void(Editor&, EditorContext&, std::uint64_t track, session::Effect)> add_track_effect;
    fw::Fn<void(Editor&, EditorContext&, std::uint64_t track, std::size_t insert)>
        remove_track_effect;

    // A session track's effects, kind, crossfade, quick fixes, ducking and
    // room send.
    fw::Fn<void(Editor&, EditorContext&, std::uint64_t track, RackEdit, std::size_t insert,
                bool on)>
        edit_track_rack;
    fw::Fn<void(Editor&, EditorContext&, std::uint64_t track, session::TrackKind)> track_kind;
    fw::Fn<void(Editor&, EditorContext&, std::uint64_t track, session::FadeShape)> crossfade;
    fw::Fn<void(Editor&, EditorContext&, std::uint64_t track, std::size_t fix, bool on)> quick_fix;
    fw::Fn<void(Editor&, EditorContext&, std::uint64_t track, float amount_db)> duck_amount;
    fw::Fn<void(Editor&, EditorContext&, std::uint64_t track, float level_db)> room_send;

    static constexpr std::string_view TABLE = "PanelCommands";
    static constexpr auto slots() {
        return std::tuple{
            base::slot("open_effect", &PanelCommands::open_effect),
            base::slot("open_track_effect", &PanelCommands::open_track_effect),
            base::slot("open_rack_item", &PanelCommands::open_rack_item),
            base::slot("edit_file_rack", &PanelCommands::edit_file_rack),
            base::slot("remove_rack_item", &PanelCommands::remove_rack_item),
            base::slot("run_file_rack", &PanelCommands::run_file_rack),
            base::slot("load_favourite", &PanelCommands::load_favourite),
            base::slot("jump_to_marker", &PanelCommands::jump_to_marker),
            base::slot("delete_marker", &PanelCommands::delete_marker),
            base::slot("match_file_loudness", &PanelCommands::match_file_loudness),
            base::slot("match_mix_loudness", &PanelCommands::match_mix_loudness),
            base::slot("apply_favourite_to_track", &PanelCommands::apply_favourite_to_track),
            base::slot("delete_favourite", &PanelCommands::delete_favourite),
            base::slot("master_volume", &PanelCommands::master_volume),
            base::slot("add_track_effect", &PanelCommands::add_track_effect),
            base::slot("remove_track_effect", &PanelCommands::remove_track_effect),
            base::slot("edit_track_rack", &PanelCommands::edit_track_rack),
            base::slot("track_kind", &PanelCommands::track_kind),
            base::slot("crossfade", &PanelCommands::crossfade),
            base::slot("quick_fix", &PanelCommands::quick_fix),
            base::slot("duck_amount", &PanelCommands::duck_amount),
            base::slot("room_send", &PanelCommands::room_send)};
    }
};
static_assert(base::slots_cover<PanelCommands>());

// The global, made empty when the window has filled in none. Controls look
// it up when they are used, so a late wiring still reaches them.
inline PanelCommands& panel_commands(fw::App& app) {
    return app.default_global<PanelCommands>();
}

// Runs the command `member` of the panels' commands, when it is filled in,
// inside an update of the editor.
template <class Member, class... Args>
void run_panel_command(const EditorRef& handle, fw::App& app, Member member, Args... args) {
    update_editor(handle, app, [&](Editor& e, EditorContext& cx) {
        if (auto& run = panel_commands(app).*member) {
            run(e, cx, std::move(args)...);
        }
    });
}

}  // namespace sound_app::editor::view
