#include "app/editor/view/layout/regions.hpp"

#include "app/editor/view/waveform/waveform_view.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/time/time_text.hpp"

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

ToolStrip tool_strip(const Editor&, const OpenDocument& document, const fw::Entity<Editor>&,
                     fw::Window&, fw::App&) {
    // The tool strip replaces this: its items and its summary line.
    const std::uint32_t rate = document.history.sample_rate();
    return {.items = {},
            .summary = time_text::khz(rate) + ", " +
                       time_text::length(document.history.length_frames(), rate)};
}

fw::AnyElement transport_bar(const fw::Entity<Editor>&, fw::Window&, fw::App& app) {
    // The transport bar replaces this.
    const ui::palette::Palette& palette = ui::palette::current(app);
    return fw::into_any_element(fw::div()
                                    .id("transport")
                                    .h(68)
                                    .flex_shrink_0()
                                    .bg(palette.surface_sunken)
                                    .border_t(1)
                                    .border_color(palette.border));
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
