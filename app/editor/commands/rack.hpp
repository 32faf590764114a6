#pragma once
// A single file's effect rack and what reaches it: an effect opened from
// the menus or the effect list, the effect sheet's Apply and Add to rack,
// the rack's preview, Apply and rows, and a favourite clicked. In a session
// the same entry points put live effects on the selected track.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/editor/commands/track_effects.hpp"
#include "app/editor/core/editor.hpp"

namespace sound_app::editor::commands {

// Where the sheet of an opened effect goes: none, the kind's sheet for the
// active file, or the sheet of an effect just added to a session track.
struct FileEffectSheet {
    dsp::EffectKind kind;
};
struct TrackEffectSheet {
    std::uint64_t track_id = 0;
    std::size_t index = 0;
};
using EffectSheetTarget = std::variant<std::monostate, FileEffectSheet, TrackEffectSheet>;

// `sound::OpenEffect`: on a file, the kind's sheet; on a session, a live
// kind with its defaults added to the selected track, whose sheet then
// opens (a kind that is not live, or no selected track, is told in a
// toast).
EffectSheetTarget open_effect(Editor& editor, EditorContext& cx, dsp::EffectKind kind);

// Stops the preview that plays, or plays the active file through its rack.
void toggle_rack_preview(Editor& editor, EditorContext& cx);
// The rack's items that are on, in order, on the selection (else the whole
// file) as one background edit "Effect rack".
void apply_rack(Editor& editor, EditorContext& cx);
// The name a new favourite is offered: "My favourite {n}", n one more than
// the user's favourites.
std::string default_favourite_name(const Editor& editor);

// The effect sheet's Add to rack: replaces the kind and values of the item
// the sheet was editing (its switch stays), or appends the item.
void add_to_rack(Editor& editor, EditorContext& cx, RackItem item,
                 std::optional<std::size_t> editing);
// The effect sheet's Apply: the one item as a background edit under the
// kind's name.
void apply_effect_from_sheet(Editor& editor, EditorContext& cx, RackItem item);

// A row of the rack: removed, moved up one place, switched.
void remove_rack_item(Editor& editor, EditorContext& cx, std::size_t index);
void move_rack_item_up(Editor& editor, EditorContext& cx, std::size_t index);
void switch_rack_item(Editor& editor, EditorContext& cx, std::size_t index, Switched state);

// A favourite's row: on a file its items replace the rack; on a session
// its live items go on the selected track.
void click_favourite(Editor& editor, EditorContext& cx, std::size_t index);

// The effect sheet's Preview: the active file played through the one
// item, over and over; and its Stop preview.
void preview_effect_from_sheet(Editor& editor, EditorContext& cx, const RackItem& item);
void stop_effect_preview(Editor& editor, EditorContext& cx);

}  // namespace sound_app::editor::commands
