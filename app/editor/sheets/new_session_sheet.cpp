/*
 * Lets the user choose between the podcast template and a plain session with a number of tracks,
 * plus a sample rate, and hands the choice to a command. The sheet's values are the one state:
 * render draws the controls from them, and each control's handler writes back into them and
 * triggers a redraw. The track slider is part of the sheet only while the template is off. Slider
 * values pass through the count conversion before they are stored.
 */
#include "app/editor/sheets/new_session_sheet.hpp"

#include <algorithm>
#include <cmath>

#include "app/editor/sheets/sheet_frame.hpp"
#include "app/editor/sheets/sheet_texts.hpp"
#include "app/ui/components/segmented/segmented_control.hpp"
#include "app/ui/components/slider/slider.hpp"
#include "framework/pack/controls.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/theme.hpp"

namespace sound_app::editor::sheets {

namespace {

namespace segmented = ui::components::segmented;
namespace slider = ui::components::slider;

// Upper bound for both the slider's range and the conversion below, so the control cannot offer a
// count that would then be cut.
constexpr std::uint32_t MOST_TRACKS = 16;

}  // namespace

// NaN and both infinities give the default count. The check has to come first, because NaN passes
// through a clamp unchanged and converting it to an integer is undefined. The same 4 is the
// slider's default and the default in the values struct.
std::uint32_t track_count(double value) {
    if (!std::isfinite(value)) {
        return 4;
    }
    // Clamping before the cast keeps negative values away from the unsigned conversion. For
    // example 2.5 gives 3, 0.2 rounds to 0 and is raised to 1, and 40 is lowered to 16.
    return static_cast<std::uint32_t>(std::clamp(std::round(value), 1.0, double{MOST_TRACKS}));
}

fw::AnyElement NewSessionSheet::render(fw::Window& window, fw::Context<NewSessionSheet>& cx) {
    const SheetTexts& texts = SheetTexts::current();
    fw::App& app = cx.app();
    fw::WeakEntity<NewSessionSheet> self = cx.weak_self();

    fw::Div content =
        fw::div()
            .id("new-session-sheet")
            .flex()
            .flex_col()
            .gap(12)
            .child(title("sheet-title", std::string(texts.new_session_title)))
            .child(description(app, std::string(texts.new_session_description)))
            .child(
                fw::div()
                    .id("template-row")
                    .flex()
                    .flex_row()
                    .items_center()
                    .justify_between()
                    .gap(12)
                    .child(fw::div()
                               .flex()
                               .flex_col()
                               .flex_1()
                               .min_w(0)
                               .child(fw::div()
                                          .text_size(13)
                                          .line_height(18)
                                          .text_color(fw::pack::theme_color(app, "foreground"))
                                          .child(fw::text(std::string(texts.podcast_episode))))
                               .child(description(app, std::string(texts.podcast_episode_detail))))
                    .child(fw::pack::Switch{
                        .id = "podcast-template",
                        .label = {},
                        .on = values_.podcast_template,
                        .disabled = false,
                        .on_change = sheet_change<bool>(
                            self,
                            [](NewSessionSheet& s, bool on) { s.values_.podcast_template = on; }),
                        .a11y_name = std::string(texts.podcast_episode)}
                               .render(window, app)));
    // Flipping the switch redraws the sheet, which adds or drops the slider here. The count itself
    // stays in the values while hidden: choose 8 tracks, turn the template on and off again, and
    // the slider is back at 8.
    if (!values_.podcast_template) {
        content = std::move(content).child(
            slider::slider("session-tracks", std::string(texts.tracks_label))
                .value(values_.tracks)
                .range(1, MOST_TRACKS)
                .default_value(4)
                .step(1)
                .decimals(0)
                .on_change(sheet_change<double>(
                    self, [](NewSessionSheet& s, double v) { s.values_.tracks = track_count(v); }))
                .render(window, app));
    }
    // Only the marked segment falls back to 48 kHz for a rate not on the list; the stored rate
    // changes when a segment is picked.
    segmented::SegmentedControl rates =
        segmented::segmented_control("session-rate")
            .selected(choice_of(values_.sample_rate))
            .full_width()
            .wrap()
            .on_change(sheet_change<std::size_t>(self, [](NewSessionSheet& s, std::size_t i) {
                s.values_.sample_rate = SAMPLE_RATES.at(i);
            }));
    for (segmented::SegmentOption& option : choice_list()) {
        rates = std::move(rates).option(std::move(option));
    }
    std::vector<fw::AnyElement> buttons;
    buttons.push_back(cancel_button());
    buttons.push_back(ok_button(std::string(texts.create), command_, values_));
    return fw::into_any_element(std::move(content)
                                    .child(field_label(app, std::string(texts.sample_rate_label)))
                                    .child(std::move(rates))
                                    .child(frame(std::move(buttons))));
}

void open_new_session_sheet(const Preferences& preferences, fw::Window& window, fw::App& app,
                            NewSessionCommand command) {
    // Members not named here take the struct's defaults, so changing a default there changes what
    // the sheet opens on.
    const NewSessionValues values{.sample_rate = preferences.sample_rate};
    fw::Entity<NewSessionSheet> sheet = app.new_entity<NewSessionSheet>(
        [&](fw::Context<NewSessionSheet>&) { return NewSessionSheet(values, std::move(command)); });
    fw::pack::open_sheet(window, app, sheet, sheet_width(SheetKind::NewSession));
}

}  // namespace sound_app::editor::sheets
