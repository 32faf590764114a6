#include "app/editor/view/layout/regions.hpp"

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

fw::AnyElement left_panel(const fw::Entity<Editor>&, fw::Window&, fw::App& app) {
    // The left panel replaces this.
    const ui::palette::Palette& palette = ui::palette::current(app);
    return fw::into_any_element(fw::div()
                                    .id("left-panel")
                                    .w(248)
                                    .h_full()
                                    .flex_shrink_0()
                                    .bg(palette.surface)
                                    .border_r(1)
                                    .border_color(palette.border));
}

fw::AnyElement right_panel(const fw::Entity<Editor>&, fw::Window&, fw::App& app) {
    // The right-hand panel replaces this.
    const ui::palette::Palette& palette = ui::palette::current(app);
    return fw::into_any_element(fw::div()
                                    .id("right-panel")
                                    .w(336)
                                    .h_full()
                                    .flex_shrink_0()
                                    .bg(palette.surface)
                                    .border_l(1)
                                    .border_color(palette.border));
}

}  // namespace sound_app::editor::view
