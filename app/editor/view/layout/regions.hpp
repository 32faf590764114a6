#pragma once
// The regions of the main layout that other areas of the editor view build:
// the sound area's content, the tool strip, the transport bar and the two
// side panels. Until an area lands, its region is a placeholder that takes
// the place the area will take; each function is the one seam where the
// area's own builder is called instead.

#include <string>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/ui/components/overflow/overflow_row.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::view {

// The tool strip's items in order and the document's summary text.
struct ToolStrip {
    std::vector<ui::components::overflow::OverflowItem> items;
    std::string summary;
};

// The waveform view for a single file (or none active), the session
// timeline for a session.
fw::AnyElement sound_area_content(const Editor& editor, const fw::Entity<Editor>& entity,
                                  fw::Window& window, fw::App& app);
ToolStrip tool_strip(const Editor& editor, const OpenDocument& document,
                     const fw::Entity<Editor>& entity, fw::Window& window, fw::App& app);
fw::AnyElement transport_bar(const fw::Entity<Editor>& entity, fw::Window& window, fw::App& app);
fw::AnyElement left_panel(const fw::Entity<Editor>& entity, fw::Window& window, fw::App& app);
fw::AnyElement right_panel(const fw::Entity<Editor>& entity, fw::Window& window, fw::App& app);

}  // namespace sound_app::editor::view
