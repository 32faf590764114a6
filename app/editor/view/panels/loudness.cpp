/*
 * Judges a measured loudness against a target and lets the user pick that target. loudness_status
 * turns the figures into a message and a ready flag, while loudness_target_bar shows the stored
 * choice and opens a menu whose entries save a new one through choose_loudness_target. A target is
 * known by its index throughout, so STATUS_TARGETS, the labels and the values of LoudnessPreset
 * must keep the same order.
 */
#include "app/editor/view/panels/loudness.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/editor/texts/app_texts.hpp"
#include "app/editor/view/panels/rows.hpp"
#include "app/editor/view/panels/texts.hpp"
#include "app/i18n/text.hpp"
#include "app/preferences/persisted.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/fit/fit_label.hpp"
#include "app/ui/components/menu/menu.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/pack/popover.hpp"

namespace sound_app::editor::view::panels {
namespace {

// Indices are held in eight bits, so the table must stay below 256 entries or this count would
// wrap.
constexpr std::uint8_t TARGET_COUNT = STATUS_TARGETS.size();

// An index without a label gives an empty string instead of failing.
std::string target_label(std::uint8_t index) {
    return std::string(app_texts::label_of(index).value_or(""));
}

fw::AnyElement target_menu(fw::pack::PopoverHandle handle, fw::Window& window, fw::App& app) {
    std::vector<ui::components::menu::MenuItem> items;
    for (std::uint8_t i = 0; i < TARGET_COUNT; ++i) {
        items.push_back(ui::components::menu::MenuItem::entry(
            "target-" + std::to_string(i), target_label(i), [i, handle](fw::Window& w, fw::App& a) {
                // The choice is stored before the popover is dismissed. Each entry holds its own
                // copy of the handle, as target_menu has returned by then.
                choose_loudness_target(a, i);
                handle.dismiss(w);
            }));
    }
    return ui::components::menu::Menu(std::move(items)).render(window, app);
}

}  // namespace

// Loudness is reported ahead of peaks: when both are off, the message speaks of loudness only.
// Without an integrated value the peak is not considered at all.
LoudnessStatus loudness_status(std::optional<double> integrated_lufs, double true_peak_dbtp,
                               std::size_t target) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    if (!integrated_lufs) {
        return {std::string(t.too_quiet_to_measure), false};
    }
    // An index past the end uses the last target. The table must not be empty, since size() - 1
    // would then wrap.
    const StatusTarget& goal = STATUS_TARGETS[std::min(target, STATUS_TARGETS.size() - 1)];
    // Negative means quieter than the target. With a goal of -14, a reading of -16.3 gives -2.3
    // and is reported as 2.3 dB too quiet, while -14.6 gives -0.6 and passes; a difference of
    // exactly 1.0 still passes.
    const double off = *integrated_lufs - goal.lufs;
    if (true_peak_dbtp <= goal.ceiling_dbtp && std::abs(off) <= 1.0) {
        return {std::string(t.ready), true};
    }
    if (std::abs(off) > 1.0) {
        const std::string db = fmt::format("{:.1f}", std::abs(off));
        return {i18n::text::fill(off < 0 ? t.db_too_quiet : t.db_too_loud, {{"db", db}}), false};
    }
    // Reached only when the loudness is within range, so the peak must be what exceeded the
    // ceiling.
    return {std::string(t.peaks_too_high), false};
}

void choose_loudness_target(fw::App& app, std::uint8_t index) {
    // Checked before the cast, so no preset without a matching target is stored. An index out of
    // range is ignored here, not clamped as in loudness_status.
    if (index >= TARGET_COUNT) {
        return;
    }
    settings::change_app(app, [index](Preferences& preferences) {
        preferences.loudness = static_cast<LoudnessPreset>(index);
    });
}

fw::AnyElement loudness_target_bar(std::string name, fw::Window& window, fw::App& app) {
    const auto chosen = static_cast<std::uint8_t>(settings::app_part(app).loudness);
    // The handle is looked up by key so that the bar can keep its focus when it is built again.
    const fw::FocusHandle focus =
        ui::elements::keyed_focus_handle("loudness-target-button", window);
    auto trigger = ui::components::menu::popover_trigger([chosen, focus, name](fw::Window& w,
                                                                               fw::App& a) {
        const ui::palette::Palette& palette = ui::palette::current(a);
        // A tab stop: the popover's trigger opens it on Enter, Space or Down.
        return ui::elements::with_focus_ring(
            fw::div()
                .id("loudness-target-button")
                .role(fw::Role::Button)
                .a11y_name(name)
                .a11y_value_text(target_label(chosen))
                .track_focus(focus)
                .flex()
                .flex_row()
                .items_center()
                .justify_between()
                // The popover's trigger box takes its content's width, so the
                // bar states the width of a section's content.
                .w(RIGHT_PANEL_WIDTH - 1 - 2 * SECTION_PADDING)
                .h(28)
                .px(10)
                .gap(6)
                .rounded(6)
                .border(1)
                .border_color(palette.border_strong)
                .bg(palette.surface_raised)
                .text_color(palette.text)
                .cursor_pointer()
                .child(ui::text_style::apply(fw::div(), SMALL)
                           .flex_1()
                           .min_w(0)
                           .flex()
                           .flex_row()
                           .child(ui::fit::FitLabel("loudness-target-label", target_label(chosen))
                                      .render(w, a)))
                .child(fw::div().flex_shrink_0().child(fw::svg("icons/chevron-down.svg").size(14))),
            palette);
    });
    return fw::pack::popover("loudness-target", std::move(trigger), target_menu)
        .render(window, app);
}

}  // namespace sound_app::editor::view::panels
