#include "app/editor/view/layout/regions.hpp"

#include "app/editor/view/panels/left_panel.hpp"
#include "app/editor/view/panels/right_panel.hpp"
#include "app/editor/view/waveform/waveform_view.hpp"
#include "app/ui/components/palette/palette.hpp"

namespace sound_app::editor::view {

fw::AnyElement sound_area_content(const Editor& editor, const fw::Entity<Editor>& entity,
                                  fw::Window& window, fw::App& app) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr || !document->history.is_session()) {
        return waveform_view(entity, window, app);
    }
    // The session timeline replaces this.
    const ui::palette::Palette& palette = ui::palette::current(app);
    return fw::into_any_element(fw::div()
                                    .id("session-timeline")
                                    .size_full()
                                    .bg(ui::palette::canvas_background(palette.dark)));
}

fw::AnyElement left_panel(const fw::Entity<Editor>& entity, fw::Window& window, fw::App& app) {
    return left_panel(entity.read(app), entity.downgrade(), window, app);
}

fw::AnyElement right_panel(const fw::Entity<Editor>& entity, fw::Window& window, fw::App& app) {
    return right_panel(entity.read(app), entity.downgrade(), window, app);
}

}  // namespace sound_app::editor::view
