#pragma once
// The commands that change what the editor shows and where the playhead is,
// without an undo step: zoom, playhead moves, single file and multitrack,
// the switches and the start screen; and the view callbacks of the same
// kind (channel buttons, the repair's before and after).

#include <cstdint>

#include "app/editor/commands/context.hpp"

namespace sound_app::editor::commands {

void on_zoom_in(const Invocation& run);
void on_zoom_out(const Invocation& run);
// Shows the whole document: at least a second of a file, at least ten
// seconds of a session with a twentieth of room after its last clip.
void on_zoom_all(const Invocation& run);
// Fits the first selected clip, else the selected range, into 96 % of the
// view.
void on_zoom_selection(const Invocation& run);
void on_go_start(const Invocation& run);
void on_go_end(const Invocation& run);
void on_back(const Invocation& run);
void on_forward(const Invocation& run);
void on_wave_view(const Invocation& run);
void on_mix_view(const Invocation& run);
void on_toggle_spectrum(const Invocation& run);
void on_toggle_panels(const Invocation& run);
void on_toggle_mode(const Invocation& run);
void on_toggle_snap(const Invocation& run);
void on_toggle_ripple(const Invocation& run);
void on_show_start(const Invocation& run);

// The channel mask after clicking channel `channel` of a file with
// `channels` channels: the only channel on hands over to the others, any
// other click flips it; all channels are stored as 0.
std::uint8_t mask_after_click(std::uint8_t mask, std::size_t channels, std::size_t channel);
// A channel button of the tool strip.
void click_channel(Editor& editor, EditorContext& cx, std::size_t channel);

// The before/after switch shown after a repair.
enum class RepairSide : std::uint8_t { Before, After };
void switch_repair_before_after(Editor& editor, EditorContext& cx, RepairSide side);

}  // namespace sound_app::editor::commands
