#pragma once
// The editor's working surface below the title bar: the document tabs, the
// left panel, the main column (toolbar, sound area with the recording
// overlay and the guide checklist, transport bar, status bar) and the
// right-hand panel. Rebuilt from the editor every frame; it keeps nothing.

#include <span>
#include <string>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/guide_state.hpp"
#include "app/ui/components/checklist/checklist.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::view::layout {

// Unsaved: no saved step, or the saved step is not the current one.
bool is_unsaved(const OpenDocument& document);

// The checklist rows of the followed guide: a step is done once its action
// was performed.
std::vector<ui::components::checklist::ChecklistItem> guide_checklist_items(
    const guides::ActiveGuide& guide);

// The live picture of a take recorded as a new file: at most the last 4096
// peaks (linear, newest last) and its colours.
struct RecordingOverlay {
    std::vector<float> peaks;
    fw::Hsla background;
    fw::Hsla border;
    fw::Hsla recording;
};

inline constexpr std::size_t OVERLAY_PEAKS_KEPT = 4096;

// The bars of the overlay in `bounds`: one per 4 px, the newest at the
// right end of the run, from -60 dB (a 2 px stub) to 0 dB (0.8 of the
// height, at least 20 px).
std::vector<fw::Bounds> recording_overlay_bars(std::span<const float> peaks, fw::Bounds bounds);
// Paints the overlay: background, centre line, bars.
void recording_overlay(const RecordingOverlay& overlay, fw::Bounds bounds, fw::Window& window);

fw::AnyElement main_layout(const fw::Entity<Editor>& editor, fw::Window& window, fw::App& app);

}  // namespace sound_app::editor::view::layout
