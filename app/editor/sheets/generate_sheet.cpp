/*
 * Draws the generate sheet from the values it holds, with the chosen kind deciding which controls
 * appear. The controls write their changes back into those values through a weak handle to the
 * sheet. The digits are the exception: they live in a text input state of their own and join the
 * values at the click on the insert button. From there a copy of everything goes through confirm
 * to the command.
 */
#include "app/editor/sheets/generate_sheet.hpp"

#include <initializer_list>
#include <string_view>

#include "app/editor/sheets/sheet_frame.hpp"
#include "app/editor/sheets/sheet_texts.hpp"
#include "app/ui/components/segmented/segmented_control.hpp"
#include "app/ui/components/slider/slider.hpp"
#include "framework/pack/root.hpp"

namespace sound_app::editor::sheets {

namespace {

namespace segmented = ui::components::segmented;
namespace slider = ui::components::slider;

using Field = std::size_t GenerateValues::*;

// One builder serves kind, wave and colour, because the member pointer says which value to read
// and write. The stored number is the position of the label, so the labels must be passed in the
// order of the value's meaning: picking the third kind label stores 2, which render reads as
// Silence.
fw::AnyElement choices(fw::ElementId id, std::initializer_list<std::string_view> labels,
                       const GenerateValues& values, Field field, segmented::Density density,
                       bool wrap, const fw::WeakEntity<GenerateSheet>& self, fw::Window& window,
                       fw::App& app) {
    segmented::SegmentedControl control =
        segmented::segmented_control(std::move(id))
            .selected(values.*field)
            .density(density)
            .full_width()
            .wrap(wrap)
            .on_change(sheet_change<std::size_t>(
                self, [field](GenerateSheet& s, std::size_t i) { s.values().*field = i; }));
    // Adding an option consumes the control and returns it, so it is assigned back on each round.
    for (const std::string_view label : labels) {
        control = std::move(control).option(segmented::option().label(std::string(label)));
    }
    return std::move(control).render(window, app);
}

}  // namespace

fw::AnyElement GenerateSheet::render(fw::Window& window, fw::Context<GenerateSheet>& cx) {
    const SheetTexts& t = SheetTexts::current();
    fw::App& app = cx.app();
    fw::WeakEntity<GenerateSheet> self = cx.weak_self();
    // The kind is kept as a plain index so that it can share the choice control. The four labels
    // below give 0 to 3, matching the four enumerators.
    const auto kind = static_cast<GenerateKindChoice>(values_.kind);
    // The lambda may capture by reference because it is used during this drawing alone. The change
    // handler inside it runs later and therefore copies the weak handle and the member pointer.
    // The slider reports a double, which is narrowed to the float that the values store.
    auto float_slider = [&](fw::ElementId id, std::string_view label, std::string unit, float value,
                            double min, double max, double reset, double step, unsigned decimals,
                            float GenerateValues::* field) {
        return slider::slider(std::move(id), std::string(label))
            .unit(std::move(unit))
            .value(value)
            .range(min, max)
            .default_value(reset)
            .step(step)
            .decimals(decimals)
            .on_change(sheet_change<double>(
                self,
                [field](GenerateSheet& s, double v) { s.values().*field = static_cast<float>(v); }))
            .render(window, app);
    };

    fw::Div content =
        fw::div()
            .id("generate-sheet")
            .flex()
            .flex_col()
            .gap(12)
            .child(title("sheet-title", std::string(t.generate_title)))
            .child(description(app, std::string(t.generate_description)))
            .child(choices("generate-kind", {t.tone, t.noise, t.silence, t.phone_tones}, values_,
                           &GenerateValues::kind, segmented::Density::Normal, true, self, window,
                           app));
    // Changing the kind touches no other value, so a frequency set to 1000 for a tone is still
    // there after a visit to Noise and back.
    switch (kind) {
        case GenerateKindChoice::Tone:
            content =
                std::move(content)
                    .child(choices("generate-wave", {t.smooth, t.square, t.sawtooth, t.triangle},
                                   values_, &GenerateValues::wave, segmented::Density::Compact,
                                   false, self, window, app))
                    .child(float_slider("generate-freq", t.frequency_label, "Hz",
                                        values_.frequency_hz, 20, 20000, 440, 1, 0,
                                        &GenerateValues::frequency_hz));
            break;
        case GenerateKindChoice::Noise:
            content = std::move(content).child(choices(
                "generate-colour", {t.white, t.pink, t.brown}, values_, &GenerateValues::colour,
                segmented::Density::Compact, false, self, window, app));
            break;
        case GenerateKindChoice::Silence:
            break;
        case GenerateKindChoice::PhoneTones:
            content = std::move(content)
                          .child(field_label(app, std::string(t.digits_label)))
                          .child(fw::pack::text_input("generate-digits", digits_)
                                     .a11y_name(std::string(t.digits_label)));
            break;
    }
    // Level and duration have separate conditions: tone and noise show both, silence shows the
    // duration alone and phone tones the level alone. A hidden value is still handed on as it
    // stands, so the command has to go by the kind.
    if (kind != GenerateKindChoice::Silence) {
        content = std::move(content).child(float_slider("generate-level", t.level_label, "dB",
                                                        values_.level_db, -60, 0, -12, 1, 0,
                                                        &GenerateValues::level_db));
    }
    if (kind != GenerateKindChoice::PhoneTones) {
        content = std::move(content).child(float_slider("generate-seconds", t.duration_label, "s",
                                                        values_.seconds, 0.1, 60, 5, 0.1, 1,
                                                        &GenerateValues::seconds));
    }
    std::vector<fw::AnyElement> buttons;
    buttons.push_back(cancel_button());
    // The button keeps a copy of the values from this drawing, so a changed slider reaches it with
    // the next drawing. The digits are captured as a handle instead, which lets the click read the
    // current text.
    buttons.push_back(ok_button(
        std::string(t.insert),
        [command = command_, values = values_, digits = digits_](fw::Window& w, fw::App& a) {
            // The digits as the input holds them at the click.
            GenerateValues handed = values;
            handed.digits = digits.read(a).text();
            // The inner callback owns its copy of the values and shares the command, so it needs
            // nothing from the sheet when it runs.
            confirm(w, a,
                    [command, handed](fw::Window& w2, fw::App& a2) { (*command)(w2, a2, handed); });
        }));
    return fw::into_any_element(std::move(content).child(frame(std::move(buttons))));
}

void open_generate_sheet(fw::Window& window, fw::App& app, GenerateCommand command) {
    fw::Entity<fw::pack::TextInputState> digits = fw::pack::TextInputState::create(app);
    // The input starts on the default digits of the values struct, which keeps that default in one
    // place.
    digits.update(app,
                  [](fw::pack::TextInputState& state, fw::Context<fw::pack::TextInputState>& cx) {
                      state.set_text(GenerateValues{}.digits, cx);
                  });
    fw::Entity<GenerateSheet> sheet = app.new_entity<GenerateSheet>(
        [&](fw::Context<GenerateSheet>&) { return GenerateSheet(digits, std::move(command)); });
    fw::pack::open_sheet(window, app, sheet, sheet_width(SheetKind::Generate));
}

}  // namespace sound_app::editor::sheets
