/*
 * Draws the convert sheet, opens it, and writes sample rates as labels. The rate buttons and the
 * channel control change the sheet's own `ConvertValues` through a weak handle. The file is not
 * touched until "Convert" passes those values to the command.
 */
#include "app/editor/sheets/convert_sheet.hpp"

#include <fmt/format.h>

#include "app/editor/sheets/file_sheet_texts.hpp"
#include "app/editor/sheets/sheet_frame.hpp"
#include "app/editor/sheets/sheet_texts.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/segmented/segmented_control.hpp"
#include "framework/pack/root.hpp"

namespace sound_app::editor::sheets {

namespace {

namespace button = ui::components::button;
namespace segmented = ui::components::segmented;

// One small button for each offered rate, the present one highlighted. A rate outside the list,
// such as 12000, highlights none and stays in the values until a button is clicked.
fw::AnyElement rate_buttons(const ConvertValues& values, const fw::WeakEntity<ConvertSheet>& self) {
    auto row = fw::div().flex().flex_row().flex_wrap().gap(6);
    for (const std::uint32_t rate : CONVERT_RATES) {
        row = std::move(row).child(
            button::button(fw::ElementId("convert-rate", rate), rate_label(rate))
                .size(fw::pack::ButtonSize::Small)
                .variant(rate == values.rate ? fw::pack::ButtonVariant::Primary
                                             : fw::pack::ButtonVariant::Secondary)
                .on_click([self, rate](fw::Window&, fw::App& a) {
                    (void)self.update(a, [rate](ConvertSheet& s, fw::Context<ConvertSheet>& cx) {
                        // Goes through the public accessor, as this free function cannot reach the
                        // sheet's private values.
                        s.values().rate = rate;
                        // Redraws the sheet, which moves the highlight and rebuilds "Convert" with
                        // the new rate.
                        cx.notify();
                    });
                }));
    }
    return fw::into_any_element(std::move(row));
}

}  // namespace

std::string rate_label(std::uint32_t rate) {
    if (rate % 1000 == 0) {
        return fmt::format("{} kHz", rate / 1000);
    }
    // Rounded to one decimal, so 11025 reads 11.0 and the label is not exact. Use the number, not
    // the label, to identify a rate.
    return fmt::format("{:.1f} kHz", static_cast<double>(rate) / 1000);
}

fw::AnyElement ConvertSheet::render(fw::Window&, fw::Context<ConvertSheet>& cx) {
    const SheetTexts& shared = SheetTexts::current();
    const FileSheetTexts& texts = FileSheetTexts::current();
    fw::WeakEntity<ConvertSheet> self = cx.weak_self();
    // Segment 0 is mono and segment 1 stereo, so a choice is stored as its index plus one. A
    // channel count other than 2 shows as mono, but the stored count changes only when a segment
    // is chosen.
    segmented::SegmentedControl channels =
        segmented::segmented_control("convert-channels")
            .option(segmented::option().label(std::string(shared.mono)))
            .option(segmented::option().label(std::string(shared.stereo)))
            .selected(values_.channels == 2 ? 1 : 0)
            .full_width()
            .on_change(sheet_change<std::size_t>(
                self, [](ConvertSheet& s, std::size_t i) { s.values_.channels = i + 1; }));
    std::vector<fw::AnyElement> buttons;
    buttons.push_back(cancel_button());
    buttons.push_back(ok_button(std::string(texts.convert), command_, values_));
    return fw::into_any_element(
        fw::div()
            .id("convert-sheet")
            .flex()
            .flex_col()
            .gap(12)
            .child(title("sheet-title", std::string(texts.convert_title)))
            .child(description(cx.app(), std::string(texts.convert_description)))
            .child(field_label(cx.app(), std::string(shared.sample_rate_label)))
            .child(rate_buttons(values_, self))
            .child(field_label(cx.app(), std::string(shared.channels_label)))
            .child(std::move(channels))
            .child(frame(std::move(buttons))));
}

// The sheet gets its own copy of the values and takes over the command, so the caller's values do
// not change with the buttons.
void open_convert_sheet(ConvertValues values, fw::Window& window, fw::App& app,
                        ConvertCommand command) {
    fw::Entity<ConvertSheet> sheet = app.new_entity<ConvertSheet>(
        [&](fw::Context<ConvertSheet>&) { return ConvertSheet(values, std::move(command)); });
    fw::pack::open_sheet(window, app, sheet, sheet_width(SheetKind::Convert));
}

}  // namespace sound_app::editor::sheets
