/*
 * Supplies the parts the editor sheets are assembled from: widths, text styles, the footer with
 * its buttons, the sample-rate segments and the confirm flow. A sheet stacks the text elements and
 * its own controls, then puts the buttons into the footer row. Cancel only closes the sheet, while
 * an OK button runs whatever handler it is given, which for the templated form is the confirm
 * flow. The segment list and the lookup of a rate's segment both rest on the same array, so their
 * indexes agree.
 */
#include "app/editor/sheets/sheet_frame.hpp"

#include <algorithm>
#include <memory>

#include "app/ui/components/button/button.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/time/time_text.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/theme.hpp"

namespace sound_app::editor::sheets {

namespace {

namespace button = ui::components::button;

fw::Hsla label_color(fw::App& app) {
    return fw::pack::theme_color(app, "muted.foreground");
}

}  // namespace

float sheet_width(SheetKind kind) {
    switch (kind) {
        case SheetKind::Name:
            return 400;
        case SheetKind::ClipTime:
            return 420;
        case SheetKind::NewFile:
        case SheetKind::NewSession:
        case SheetKind::Generate:
        case SheetKind::Effect:
            return 460;
        case SheetKind::Convert:
        case SheetKind::Info:
            return 480;
        case SheetKind::Export:
            return 560;
        case SheetKind::Batch:
            return 600;
    }
    // Reached only by a value that is no enumerator; it gets the same width as the group that
    // holds most of the kinds.
    return 460;
}

fw::AnyElement title(fw::ElementId id, std::string text) {
    return fw::into_any_element(
        fw::div().id(std::move(id)).text_size(18).line_height(24).child(fw::text(std::move(text))));
}

fw::AnyElement description(fw::App& app, std::string text) {
    return fw::into_any_element(fw::div()
                                    .text_size(13)
                                    .line_height(18)
                                    .text_color(label_color(app))
                                    .child(fw::text(std::move(text))));
}

fw::AnyElement field_label(fw::App& app, std::string text) {
    return fw::into_any_element(fw::div()
                                    .text_size(12)
                                    .line_height(16)
                                    .font_weight(600)
                                    .text_color(label_color(app))
                                    .child(fw::text(std::move(text))));
}

fw::AnyElement frame(std::vector<fw::AnyElement> buttons) {
    return fw::into_any_element(fw::div()
                                    .id("sheet-footer")
                                    .flex()
                                    .flex_row()
                                    // Long labels go on to a second line
                                    // instead of out of the card.
                                    .flex_wrap()
                                    .items_center()
                                    .justify_end()
                                    .gap(8)
                                    .children(std::move(buttons)));
}

fw::AnyElement cancel_button() {
    return fw::into_any_element(
        button::button("sheet-cancel", std::string(ui::texts::UiTexts::current().cancel))
            .size(fw::pack::ButtonSize::Medium)
            .variant(fw::pack::ButtonVariant::Ghost)
            .on_click(
                [](fw::Window& window, fw::App& app) { fw::pack::close_sheet(window, app); }));
}

// The click handler has to close the sheet itself, usually by way of confirm; nothing is added to
// it here.
fw::AnyElement ok_button(std::string label, fw::Fn<void(fw::Window&, fw::App&)> on_click) {
    return fw::into_any_element(button::button("sheet-ok", std::move(label))
                                    .size(fw::pack::ButtonSize::Medium)
                                    .variant(fw::pack::ButtonVariant::Primary)
                                    .on_click(std::move(on_click)));
}

std::vector<ui::components::segmented::SegmentOption> choice_list() {
    std::vector<ui::components::segmented::SegmentOption> options;
    for (const std::uint32_t rate : SAMPLE_RATES) {
        options.push_back(ui::components::segmented::option().label(time_text::khz(rate)));
    }
    return options;
}

std::size_t choice_of(std::uint32_t rate) {
    const auto* found = std::ranges::find(SAMPLE_RATES, rate);
    // The 2 is the position of 48000 in SAMPLE_RATES and has to follow any change to that array.
    // 44100 gives 1, and 32000, which is not found, gives 2.
    return found == SAMPLE_RATES.end() ? 2 : static_cast<std::size_t>(found - SAMPLE_RATES.begin());
}

void confirm(fw::Window& window, fw::App& app, fw::Fn<void(fw::Window&, fw::App&)> command) {
    // Closing acts on the topmost sheet, so it has to come before the command: a command that
    // opens a sheet of its own would otherwise have that one closed.
    fw::pack::close_sheet(window, app);
    // The deferred call holds a handle, not the window reference, since the window may be gone by
    // the time it runs. The command is moved in, so it outlives the sheet that supplied it.
    app.defer([handle = window.handle(), command = std::move(command)](fw::App& a) mutable {
        // The window closed meanwhile: the values have nowhere to go.
        (void)handle.update(a, [&](fw::Window& w, fw::App& x) { command(w, x); });
    });
}

}  // namespace sound_app::editor::sheets
