/*
 * Forwards each region to the view that builds it, choosing the canvas by the kind of the active
 * document. The side panels receive the editor for reading now and a weak handle for changing it
 * later.
 */
#include "app/editor/view/layout/regions.hpp"

#include "app/editor/view/panels/left_panel.hpp"
#include "app/editor/view/panels/right_panel.hpp"
#include "app/editor/view/timeline/session_timeline.hpp"
#include "app/editor/view/waveform/waveform_view.hpp"

namespace sound_app::editor::view::layout {

fw::AnyElement sound_area_content(const Editor& editor, const fw::Entity<Editor>& entity,
                                  fw::Window& window, fw::App& app) {
    const OpenDocument* document = editor.active_document();
    // The null check must come first, as the second test reads the document; with none active the
    // waveform view is still built.
    if (document == nullptr || !document->history.is_session()) {
        return waveform::waveform_view(entity, window, app);
    }
    return timeline::session_timeline(entity, window, app);
}

fw::AnyElement left_panel(const fw::Entity<Editor>& entity, fw::Window& window, fw::App& app) {
    return panels::left_panel(entity.read(app), entity.downgrade(), window, app);
}

fw::AnyElement right_panel(const fw::Entity<Editor>& entity, fw::Window& window, fw::App& app) {
    return panels::right_panel(entity.read(app), entity.downgrade(), window, app);
}

}  // namespace sound_app::editor::view::layout
