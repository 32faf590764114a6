#include "app/editor/sheets/clip_time_sheet.hpp"

#include "app/editor/sheets/sheet_frame.hpp"
#include "app/editor/sheets/sheet_texts.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/slider/slider.hpp"
#include "framework/pack/root.hpp"

namespace sound_app::editor::sheets {

namespace {

namespace button = ui::components::button;
namespace slider = ui::components::slider;

// A slider's change stored in the record of a sheet still open.
template <class Set>
slider::ChangeFn on_slide(fw::WeakEntity<ClipTimeSheet> sheet, Set set) {
    return [sheet = std::move(sheet), set](double value, fw::Window&, fw::App& app) {
        // A sheet closed meanwhile: nothing to change.
        (void)sheet.update(app, [&](ClipTimeSheet& s, fw::Context<ClipTimeSheet>& cx) {
            set(s, value);
            cx.notify();
        });
    };
}

}  // namespace

fw::AnyElement ClipTimeSheet::render(fw::Window& window, fw::Context<ClipTimeSheet>& cx) {
    const SheetTexts& texts = SheetTexts::current();
    fw::WeakEntity<ClipTimeSheet> self = cx.weak_self();
    std::vector<fw::AnyElement> buttons;
    buttons.push_back(cancel_button());
    buttons.push_back(fw::into_any_element(
        button::button("sheet-ok", std::string(texts.done))
            .size(button::ButtonSize::Medium)
            .variant(button::ButtonVariant::Primary)
            .on_click([command = command_, values = values_](fw::Window& w, fw::App& a) {
                confirm(w, a, [command, values](fw::Window& w2, fw::App& a2) {
                    (*command)(w2, a2, values);
                });
            })));
    return fw::into_any_element(
        fw::div()
            .id("clip-time-sheet")
            .flex()
            .flex_col()
            .gap(12)
            .child(title("sheet-title", std::string(texts.speed_and_pitch)))
            .child(slider::slider("clip-length", std::string(texts.length_label))
                       .unit("%")
                       .value(values_.stretch * 100)
                       .range(25, 400)
                       .default_value(100)
                       .step(1)
                       .decimals(0)
                       .on_change(on_slide(
                           self, [](ClipTimeSheet& s, double v) { s.values_.stretch = v / 100; }))
                       .render(window, cx.app()))
            .child(slider::slider("clip-pitch", std::string(texts.pitch_label))
                       .unit(std::string(texts.semitones_unit))
                       .value(values_.pitch_semitones)
                       .range(-24, 24)
                       .default_value(0)
                       .step(0.5)
                       .decimals(1)
                       .on_change(on_slide(
                           self, [](ClipTimeSheet& s, double v) { s.values_.pitch_semitones = v; }))
                       .render(window, cx.app()))
            .child(frame(std::move(buttons))));
}

void open_clip_time_sheet(ClipTimeValues values, fw::Window& window, fw::App& app,
                          ClipTimeCommand command) {
    fw::Entity<ClipTimeSheet> sheet = app.new_entity<ClipTimeSheet>(
        [&](fw::Context<ClipTimeSheet>&) { return ClipTimeSheet(values, std::move(command)); });
    fw::pack::open_sheet(window, app, sheet, sheet_width(SheetKind::ClipTime));
}

}  // namespace sound_app::editor::sheets
