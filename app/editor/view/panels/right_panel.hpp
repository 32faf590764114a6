#pragma once
// The right-hand panel: a tab strip over one scrolling page (Fixes,
// Effects, Markers, and in advanced mode Analysis for a single file or
// Mixer for a session), rebuilt every frame from the editor.

#include <string>
#include <string_view>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/preferences/choices.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::view::panels {

using EditorRef = fw::WeakEntity<Editor>;

// The pages offered: Fixes, Effects, Markers, and in advanced mode Mixer
// for a session or Analysis otherwise.
enum class DocumentKind : std::uint8_t { None, File, Session };
std::vector<RightTab> right_tabs(settings::Mode mode, DocumentKind kind);
DocumentKind document_kind(const Editor& editor);

// The panel, 336 px wide. A `right_tab` that is not offered shows Fixes and
// is set to Fixes once the frame is done.
fw::AnyElement right_panel(const Editor& editor, const EditorRef& handle, fw::Window& window,
                           fw::App& app);

// The pages, each a column the panel's scrolling body holds.
fw::AnyElement fixes_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                          fw::App& app);
fw::AnyElement effects_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                            fw::App& app);
fw::AnyElement markers_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                            fw::App& app);
fw::AnyElement analysis_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                             fw::App& app);
fw::AnyElement mixer_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                          fw::App& app);

// A marker's time, or its range "start - end" when it has a length; the end
// stops at the largest frame.
std::string marker_time(std::uint64_t start, std::uint64_t length, std::uint32_t rate);

// A side panel's frame: a column `width` wide registered as the tour
// target `tour_name`, its tab strip in a sunken header and below it the
// scrolling body `scroll_id` holding `page`.
struct SidePanelFrame {
    const char* id;
    const char* tour_name;
    const char* scroll_id;
    float width;
    // The panel's border is on its inner side.
    enum class Edge : std::uint8_t { Left, Right } border;
};
fw::AnyElement side_panel(const SidePanelFrame& frame, fw::AnyElement tabs, fw::Div body,
                          fw::App& app);

// Runs `change` inside an update of the editor, while it exists, and draws
// it again unless told not to: a request made while rendering leaves the
// redraw to what it starts, or every frame would ask for the next one.
enum class Redraw : std::uint8_t { Yes, No };
template <class F>
void update_editor(const EditorRef& handle, fw::App& app, F change, Redraw redraw = Redraw::Yes) {
    // By value: asked while the editor is being updated, it runs after that.
    (void)handle.update(
        app, [change = std::move(change), redraw](Editor& editor, EditorContext& cx) mutable {
            change(editor, cx);
            if (redraw == Redraw::Yes) {
                cx.notify();
            }
        });
}

}  // namespace sound_app::editor::view::panels
