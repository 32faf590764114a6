#include <algorithm>
#include <string>
#include <utility>

#include "app/editor/view/panels/right_panel.hpp"
#include "app/editor/view/panels/rows.hpp"
#include "app/editor/view/panels/texts.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/slider/slider.hpp"

namespace sound_app::editor::view {
namespace {

// A 90 px bar filled by a linear peak (0 to 1); the meter views' own
// meter replaces it once they land.
fw::AnyElement meter_bar(std::string id, float peak, const ui::palette::Palette& palette) {
    const float filled = std::clamp(peak, 0.0f, 1.0f);
    return fw::into_any_element(
        fw::div()
            .id(std::move(id))
            .w(90)
            .h(6)
            .flex_shrink_0()
            .rounded(3)
            .bg(palette.fill)
            .overflow_hidden()
            .child(fw::div().h_full().w(fw::Length::fraction(filled)).bg(palette.success)));
}

}  // namespace

fw::AnyElement mixer_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                          fw::App& app) {
    fw::Div column = fw::div().id("mixer-page").flex().flex_col().p(16).gap(10);
    const OpenDocument* document = editor.active_document();
    const session::Session* session = document ? document->history.session() : nullptr;
    if (session == nullptr) {
        return fw::into_any_element(std::move(column));
    }
    const i18n::PanelTexts& t = i18n::PanelTexts::current();
    const ui::palette::Palette& palette = ui::palette::current(app);
    column = std::move(column).child(caption(std::string(t.mixer_caption), window, app));
    std::size_t index = 0;
    for (const session::Shared<session::Track>& track : *session->tracks) {
        const std::uint64_t id = track->id;
        column = std::move(column).child(
            card(app)
                .id(fw::ElementId("mixer-track", index))
                .child(fw::div()
                           .flex()
                           .flex_row()
                           .justify_between()
                           .items_center()
                           .gap(8)
                           .child(text(track->name, TITLE, palette.text).min_w(0).truncate())
                           .child(meter_bar("mixer-meter", 0.0f, palette)))
                .child(ui::components::slider::Slider(fw::ElementId("mixer-volume", index),
                                                      std::string(t.volume))
                           .unit("dB")
                           .range(-40, 12)
                           .default_value(0)
                           .step(1)
                           .decimals(1)
                           .value(track->strip.volume_db)
                           .on_change([handle, id](double db, fw::Window&, fw::App& a) {
                               update_editor(handle, a, [&](Editor& e, EditorContext& cx) {
                                   e.set_track_volume(cx, id, static_cast<float>(db));
                               });
                           })
                           .render(window, app)));
        ++index;
    }
    return fw::into_any_element(std::move(column));
}

}  // namespace sound_app::editor::view
