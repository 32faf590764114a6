#pragma once
// The session track block of the Fixes page: the selected track's name,
// its kind, its crossfade curve and the quick fixes its kind is offered.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/editor/commands/track_effects.hpp"
#include "app/editor/view/panels/right_panel.hpp"
#include "app/editor/view/panels/texts.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace sound_app::editor::view::panels {

// The quick fixes are `commands::QUICK_FIXES`, by row; whether one is on,
// `commands::quick_fix_on`.

// The fixes offered for a kind, in the order shown.
std::span<const std::size_t> quick_fixes_for(session::TrackKind kind);

// The segment a kind and a crossfade shape show.
std::size_t kind_segment(session::TrackKind kind);
std::size_t curve_segment(session::FadeShape shape);

// The block for the selected track, or "Select a track first.".
fw::AnyElement track_block(const Editor& editor, const EditorRef& handle, fw::Window& window,
                           fw::App& app);

}  // namespace sound_app::editor::view::panels
