/*
 * Draws the clip time sheet and opens it over a window. Its two sliders write into the sheet's own
 * copy of the values, through a weak handle that does not keep the sheet alive. The clip is left
 * alone until "Done" passes these values to the command; Cancel passes nothing on.
 */
#include "app/editor/sheets/clip_time_sheet.hpp"

#include "app/editor/sheets/sheet_frame.hpp"
#include "app/editor/sheets/sheet_texts.hpp"
#include "app/ui/components/slider/slider.hpp"
#include "framework/pack/root.hpp"

namespace sound_app::editor::sheets {

namespace {

namespace slider = ui::components::slider;

}  // namespace

// Shows the stretch as a percentage and stores it as a ratio: 1.5 appears as 150, and moving to
// 200 stores 2. The range of 25 to 400 thus means 0.25 to 4. Pitch is stored as shown, in half
// semitone steps.
fw::AnyElement ClipTimeSheet::render(fw::Window& window, fw::Context<ClipTimeSheet>& cx) {
    const SheetTexts& texts = SheetTexts::current();
    fw::WeakEntity<ClipTimeSheet> self = cx.weak_self();
    std::vector<fw::AnyElement> buttons;
    buttons.push_back(cancel_button());
    // Built again with each render from the present values; the command is shared, so it outlasts
    // a single render.
    buttons.push_back(ok_button(std::string(texts.done), command_, values_));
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
                       .on_change(sheet_change<double>(
                           self, [](ClipTimeSheet& s, double v) { s.values_.stretch = v / 100; }))
                       .render(window, cx.app()))
            .child(slider::slider("clip-pitch", std::string(texts.pitch_label))
                       .unit(std::string(texts.semitones_unit))
                       .value(values_.pitch_semitones)
                       .range(-24, 24)
                       .default_value(0)
                       .step(0.5)
                       .decimals(1)
                       .on_change(sheet_change<double>(
                           self, [](ClipTimeSheet& s, double v) { s.values_.pitch_semitones = v; }))
                       .render(window, cx.app()))
            .child(frame(std::move(buttons))));
}

// Moves the command into a new sheet. The builder captures the arguments by reference, so it has
// to run before this function returns.
void open_clip_time_sheet(ClipTimeValues values, fw::Window& window, fw::App& app,
                          ClipTimeCommand command) {
    fw::Entity<ClipTimeSheet> sheet = app.new_entity<ClipTimeSheet>(
        [&](fw::Context<ClipTimeSheet>&) { return ClipTimeSheet(values, std::move(command)); });
    fw::pack::open_sheet(window, app, sheet, sheet_width(SheetKind::ClipTime));
}

}  // namespace sound_app::editor::sheets
