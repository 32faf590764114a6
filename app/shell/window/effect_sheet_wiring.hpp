#pragma once
// The effect sheet and the favourite's name sheet as the main window opens
// them: from the effect commands, a file rack's row, a track effect's row
// and the rack's Save as favourite.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/editor/core/editor.hpp"
#include "framework/view/elements.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace shell::window {

// The active file's sheet of `kind`, editing the rack's item at
// `rack_item` when given, in the window; nothing without a single file.
void open_file_effect_sheet(fw::AnyWindowHandle window, fw::App& app, dsp::EffectKind kind,
                            std::optional<std::size_t> rack_item);
// The sheet of the active file's rack item at `item`, for its kind.
void open_rack_item_sheet(fw::AnyWindowHandle window, fw::App& app, std::size_t item);
// The sheet of the track's effect at `slot`, in the window.
void open_track_effect_sheet(fw::AnyWindowHandle window, fw::App& app, std::uint64_t track_id,
                             std::size_t slot);
// The window registered as the main one, for openers that have no window
// at hand; none before it is built.
std::optional<fw::AnyWindowHandle> main_window_handle(fw::App& app);

// The rack's Save as favourite: the name sheet on the offered name, whose
// name saves the active file's rack.
void name_rack_favourite(sound_app::editor::Editor& editor, sound_app::editor::EditorContext& cx);

}  // namespace shell::window
