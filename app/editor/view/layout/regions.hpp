#pragma once
// The regions of the main layout that other areas of the editor view build:
// the sound area's content and the two side panels (the tool strip and the
// transport bar are their areas' own). Until an area lands, its region is a
// placeholder that takes the place the area will take; each function is the
// one seam where the area's own builder is called instead (the side panels'
// are in).

#include "app/editor/core/editor.hpp"
#include "app/editor/view/tools/tool_strip.hpp"
#include "app/editor/view/transport/transport_bar.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::view::layout {

// The waveform view for a single file (or none active), the session
// timeline for a session.
fw::AnyElement sound_area_content(const Editor& editor, const fw::Entity<Editor>& entity,
                                  fw::Window& window, fw::App& app);
fw::AnyElement left_panel(const fw::Entity<Editor>& entity, fw::Window& window, fw::App& app);
fw::AnyElement right_panel(const fw::Entity<Editor>& entity, fw::Window& window, fw::App& app);

}  // namespace sound_app::editor::view::layout
