/*
 * Shows the sample rate and channel choices for a new file and hands the picked pair to a command.
 * Each render builds the controls and the OK button from the values the sheet holds. A change
 * handler writes the new choice into those values and asks for a redraw, so the next button
 * carries it.
 */
#include "app/editor/sheets/new_file_sheet.hpp"

#include "app/editor/sheets/sheet_frame.hpp"
#include "app/editor/sheets/sheet_texts.hpp"
#include "app/ui/components/segmented/segmented_control.hpp"
#include "framework/pack/root.hpp"

namespace sound_app::editor::sheets {

namespace {

namespace segmented = ui::components::segmented;

}  // namespace

fw::AnyElement NewFileSheet::render(fw::Window&, fw::Context<NewFileSheet>& cx) {
    const SheetTexts& texts = SheetTexts::current();
    fw::WeakEntity<NewFileSheet> self = cx.weak_self();

    // A rate outside the offered list only looks like 48 kHz: opened on 32000, the sheet marks
    // that segment but still hands on 32000 until a segment is picked.
    segmented::SegmentedControl rates =
        segmented::segmented_control("new-rate")
            .selected(choice_of(values_.sample_rate))
            .full_width()
            .wrap()
            .on_change(sheet_change<std::size_t>(self, [](NewFileSheet& s, std::size_t i) {
                s.values_.sample_rate = SAMPLE_RATES.at(i);
            }));
    // The segments come from the same array the change handler indexes, in the same order, so
    // segment i stands for rate i.
    for (segmented::SegmentOption& option : choice_list()) {
        rates = std::move(rates).option(std::move(option));
    }
    // The order of the two options fixes their meaning: index 0 is mono and 1 is stereo, both when
    // reading and when writing the flag.
    segmented::SegmentedControl channels =
        segmented::segmented_control("new-channels")
            .option(segmented::option().label(std::string(texts.mono)))
            .option(segmented::option().label(std::string(texts.stereo)))
            .selected(values_.stereo ? 1 : 0)
            .full_width()
            .on_change(sheet_change<std::size_t>(
                self, [](NewFileSheet& s, std::size_t i) { s.values_.stereo = i == 1; }));

    std::vector<fw::AnyElement> buttons;
    buttons.push_back(cancel_button());
    // The button keeps its own copy of the values as they are at this render.
    buttons.push_back(ok_button(std::string(texts.create), command_, values_));
    return fw::into_any_element(
        fw::div()
            .id("new-file-sheet")
            .flex()
            .flex_col()
            .gap(12)
            .child(title("sheet-title", std::string(texts.new_file_title)))
            .child(description(cx.app(), std::string(texts.new_file_description)))
            .child(field_label(cx.app(), std::string(texts.sample_rate_label)))
            .child(std::move(rates))
            .child(field_label(cx.app(), std::string(texts.channels_label)))
            .child(std::move(channels))
            .child(frame(std::move(buttons))));
}

void open_new_file_sheet(const Preferences& preferences, fw::Window& window, fw::App& app,
                         NewFileCommand command) {
    const NewFileValues values{preferences.sample_rate, preferences.stereo};
    fw::Entity<NewFileSheet> sheet = app.new_entity<NewFileSheet>(
        [&](fw::Context<NewFileSheet>&) { return NewFileSheet(values, std::move(command)); });
    fw::pack::open_sheet(window, app, sheet, sheet_width(SheetKind::NewFile));
}

}  // namespace sound_app::editor::sheets
