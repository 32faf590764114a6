#pragma once
// What every editor sheet shares: the widths, the header, description and
// field-label styles, the footer row with Cancel, the sample-rate choices,
// and the confirm flow that closes the sheet before its command runs.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/components/segmented/segmented_control.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::sheets {

enum class SheetKind : std::uint8_t {
    Name,
    ClipTime,
    NewFile,
    NewSession,
    Generate,
    Effect,
    Convert,
    Info,
    Export,
    Batch,
};

// The sheet's width in logical pixels.
float sheet_width(SheetKind kind);

// The sheet's title: 18 px on a 24 px line.
fw::AnyElement title(fw::ElementId id, std::string text);
// A description line: 13 px on an 18 px line, in the label colour.
fw::AnyElement description(fw::App& app, std::string text);
// A field label: 12 px, weight 600, on a 16 px line, in the label colour.
fw::AnyElement field_label(fw::App& app, std::string text);

// The footer row: the buttons in order, packed against the right edge,
// 8 px apart, wrapping on to more lines when they do not fit.
fw::AnyElement frame(std::vector<fw::AnyElement> buttons);
// "sheet-cancel": closes the topmost sheet and does nothing else.
fw::AnyElement cancel_button();

// "sheet-ok": the filled confirm button with the sheet's label.
fw::AnyElement ok_button(std::string label, fw::Fn<void(fw::Window&, fw::App&)> on_click);
// "sheet-ok" running `command` with the values by the confirm flow.
template <class Values, class Command>
fw::AnyElement ok_button(std::string label, std::shared_ptr<Command> command, Values values);

// The sample rates the new file and new session sheets offer, in order.
inline constexpr std::array<std::uint32_t, 4> SAMPLE_RATES{22050, 44100, 48000, 96000};
// Their segments, labelled "22.1 kHz", "44.1 kHz", "48 kHz", "96 kHz".
std::vector<ui::components::segmented::SegmentOption> choice_list();
// The segment of `rate`; a rate the list lacks shows the 48 kHz one.
std::size_t choice_of(std::uint32_t rate);

// A control's change handler: `set(sheet, value)` stores the value in the
// record of a sheet still open, which draws again; a sheet closed
// meanwhile ignores it.
template <class Value, class Sheet, class Set>
fw::Fn<void(Value, fw::Window&, fw::App&)> sheet_change(fw::WeakEntity<Sheet> sheet, Set set) {
    return [sheet = std::move(sheet), set](Value value, fw::Window&, fw::App& app) {
        // By value: asked while the sheet is being updated, it runs after that.
        (void)sheet.update(app, [set, value](Sheet& s, fw::Context<Sheet>& cx) {
            set(s, value);
            cx.notify();
        });
    };
}

// The confirm flow: closes the topmost sheet, then, after the current
// event, runs `command` inside an update of the window. A window gone by
// then drops the command silently.
void confirm(fw::Window& window, fw::App& app, fw::Fn<void(fw::Window&, fw::App&)> command);

template <class Values, class Command>
fw::AnyElement ok_button(std::string label, std::shared_ptr<Command> command, Values values) {
    return ok_button(std::move(label), [command, values](fw::Window& window, fw::App& app) {
        confirm(window, app,
                [command, values](fw::Window& w, fw::App& a) { (*command)(w, a, values); });
    });
}

}  // namespace sound_app::editor::sheets
