/*
 * Lays out one horizontal row from a TransportState snapshot, drawing nothing from memory of an
 * earlier frame. The overload that takes an editor reads the snapshot through transport_state and
 * hands it, with a callback that can read a newer one, to the overload that builds the row.
 * Presses go out as actions, and their effect shows once a later snapshot carries it. The tools at
 * the right end come from meters_bar, which runs for the row with the drawn state and again for
 * the overflow menu with whatever the callback returns then, so both lists follow the same order
 * and conditions.
 */
#include "app/editor/view/transport/transport_bar.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/actions/actions.hpp"
#include "app/editor/core/editor.hpp"
#include "app/editor/view/transport/level_meter.hpp"
#include "app/editor/view/transport/transport_texts.hpp"
#include "app/i18n/text.hpp"
#include "app/ui/chrome/tour/tour.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/fit/fit_label.hpp"
#include "app/ui/components/overflow/overflow_row.hpp"
#include "app/ui/components/overlay/window_areas.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/time/time_text.hpp"
#include "framework/view/text_system.hpp"
#include "framework/view/window_frame.hpp"

namespace sound_app::editor::view::transport {

namespace {

using ui::components::button::icon_button;
using ui::components::tooltip::Tip;

constexpr float BAR_HEIGHT = 68;
// Size, weight and family are each used twice in time_group, to measure the clock and to draw it.
// Changing one of the two uses alone would make the reserved width wrong for the drawn text.
constexpr float CLOCK_SIZE = 26;
constexpr std::uint16_t CLOCK_WEIGHT = 600;
constexpr const char* CLOCK_FONT = "Cascadia Mono";
// Shared by both channel meters and the scale under them, so that the labels span exactly the
// width of the bars.
constexpr float METER_WIDTH = 220;

// A plain element around an icon button.
template <class E>
fw::Div wrapper(fw::ElementId id, E&& button) {
    return fw::div().id(std::move(id)).flex_shrink_0().child(std::forward<E>(button));
}

// A tab stop that Enter and Space press, as the icon buttons are.
fw::Div plain_button(fw::ElementId id, std::string name, Tip tip, fw::BoxedAction action,
                     const ui::palette::Palette& palette, fw::Window& window) {
    // The handle is looked up by id before the id is moved into the element below; the other way
    // round it would be keyed by a moved-from value. Keying by id lets an element that is built
    // anew find the same focus again.
    const fw::FocusHandle focus = ui::elements::keyed_focus_handle(id, window);
    // One closure serves both mouse and keyboard. It owns the action and is copied into each
    // listener, so neither depends on this call's arguments still being there.
    auto press = [action = std::move(action)](fw::Window& w, fw::App&) {
        fw::dispatch_action(w, *action);
    };
    return ui::elements::with_focus_ring(fw::div(), palette)
        .id(std::move(id))
        .track_focus(focus)
        .flex_shrink_0()
        .flex()
        .items_center()
        .justify_center()
        .cursor_pointer()
        .role(fw::Role::Button)
        .a11y_name(std::move(name))
        .tooltip([tip = std::move(tip)](fw::Window&, fw::App& a) { return Tip::build(tip, a); })
        // A press leaves the focus where it is, as the icon buttons do, so
        // the action reaches the editor's listeners.
        .on_mouse_down(fw::MouseButton::Left, [](const fw::MouseDownEvent&, fw::Window& w,
                                                 fw::App&) { fw::prevent_default(w); })
        .on_click([press](const fw::ClickEvent&, fw::Window& w, fw::App& a) { press(w, a); })
        .on_key_down([press](const fw::KeyDownEvent& e, fw::Window& w, fw::App& a) {
            // Both calls come before the press so that the key is spent here. Space is also the
            // shortcut shown for play: with the focus on the record button, a Space that travelled
            // on could start a take and toggle playback as well.
            if (ui::elements::activates(e)) {
                fw::stop_propagation(w);
                fw::prevent_default(w);
                press(w, a);
            }
        });
}

fw::AnyElement play_button(const TransportState& state, const TransportTexts& texts,
                           const ui::palette::Palette& palette, fw::Window& window) {
    // The title names what a press will do, not the present state: while playing it reads as
    // pause, and the icon below switches on the same flag. It serves as both the accessible name
    // and the tooltip's label, so the two cannot differ.
    const std::string title(state.playing ? texts.pause : texts.play);
    // Copied out of the palette, so the hover callback holds a colour of its own and no reference
    // to the palette.
    const fw::Hsla hover = palette.primary_hover;
    return fw::into_any_element(
        plain_button(
            "play", title,
            Tip{.label = title, .description = std::string(texts.play_text), .shortcut = "space"},
            sound::PlayPause{}, palette, window)
            .size(44)
            .rounded_full()
            .bg(palette.primary)
            .text_color(palette.on_primary)
            .hover([hover](fw::StyleLayer s) { return std::move(s).bg(hover); })
            .child(fw::svg(state.playing ? "icons/pause.svg" : "icons/play.svg").size(20)));
}

fw::AnyElement record_button(const TransportState& state, const TransportTexts& texts,
                             const ui::palette::Palette& palette, fw::Window& window) {
    const fw::Hsla hover = palette.hover_overlay;
    fw::Div mark = fw::div().size(14).bg(palette.danger);
    // A 14-pixel circle when idle becomes a square with 4-pixel corners during a take. The shape
    // changes as well as the tint below, so the state does not rest on colour alone. The button
    // sends the same Record action in both states.
    mark = state.recording() ? std::move(mark).rounded(4) : std::move(mark).rounded_full();
    fw::Div button = plain_button("record", std::string(texts.record),
                                  Tip{.label = std::string(texts.record),
                                      .description = std::string(texts.record_text),
                                      .shortcut = "shift-space"},
                                  sound::Record{}, palette, window)
                         .size(32)
                         .rounded(6)
                         .hover([hover](fw::StyleLayer s) { return std::move(s).bg(hover); })
                         .child(std::move(mark));
    if (state.recording()) {
        button = std::move(button).bg(palette.danger.opacity(0.15f));
    }
    return fw::into_any_element(std::move(button));
}

fw::AnyElement time_group(const TransportState& state, const TransportTexts& texts,
                          const ui::palette::Palette& palette, fw::Window& window) {
    std::string clock = time_text::with_tenths(state.playhead, state.rate);
    const fw::Font font{fw::FontFamily(CLOCK_FONT), CLOCK_WEIGHT};
    // Measured from the very string drawn, since an hour-long playhead needs more room than a
    // short one. The width becomes the group's minimum, with 2 pixels to spare: when the bar is
    // tight the length label, whose own minimum is 0, gives way first and the clock stays whole.
    const float clock_width = fw::text_system(window).shape_line(clock, font, CLOCK_SIZE).width;
    return fw::into_any_element(
        fw::div()
            .id("time")
            .flex()
            .flex_row()
            .ml(4)
            .gap(8)
            .items_baseline()
            .whitespace_nowrap()
            .min_w(clock_width + 2)
            .child(fw::div()
                       .id("clock")
                       .flex_shrink_0()
                       .font_family(CLOCK_FONT)
                       .text_size(CLOCK_SIZE)
                       .font_weight(CLOCK_WEIGHT)
                       .child(fw::text(std::move(clock))))
            .child(fw::div()
                       .min_w(0)
                       .text_size(12)
                       .line_height(16)
                       .font_weight(400)
                       .text_color(palette.text_muted)
                       .child(ui::fit::fit_label(
                                  "of-length",
                                  i18n::text::fill(
                                      texts.of_length,
                                      {{"length", time_text::length(state.length, state.rate)}}))
                                  .hide_below(48))));
}

fw::AnyElement recording_indicator(const TransportState& state, const TransportTexts& texts,
                                   const ui::palette::Palette& palette, fw::App& app) {
    // A missing duration counts as 0 seconds. The cast to unsigned relies on a duration that is
    // not negative, which transport_state ensures by clamping: -1 would otherwise turn into
    // 18446744073709551615.
    const auto elapsed =
        static_cast<std::uint64_t>(state.recording_for.value_or(std::chrono::seconds{0}).count());
    // The count-in wins over the elapsed time. With counting_in set and recording_for at 1 second
    // the label is the get-ready text, and the time appears once the flag clears.
    const std::string label =
        state.counting_in ? std::string(texts.get_ready) : time_text::recording(elapsed);
    return fw::into_any_element(
        fw::div()
            .id("recording")
            .flex()
            .flex_row()
            .flex_grow(1)
            .flex_basis(100)
            .min_w(100)
            .max_w(320)
            .gap(8)
            .items_center()
            .child(fw::div().flex_shrink_0().size(8).rounded_full().bg(palette.danger))
            .child(ui::fit::fit_label("recording-for", label)
                       .hide_below(36)
                       .text_size(13)
                       .line_height(18)
                       .font_weight(600)
                       .text_color(palette.danger))
            .child(fw::div()
                       .id("input-meter")
                       .flex_grow(1)
                       .flex_shrink(1)
                       .flex_basis(0)
                       .min_w(56)
                       .max_w(120)
                       .child(level_meter(input_level(state.input_left, state.input_right), 0.0f,
                                          app))));
}

// One decimal, or "-" when absent.
std::string loudness_value(std::optional<double> lufs) {
    // Absent and zero stay distinct: -16.0 gives "-16.0", 0.0 gives "0.0", and an empty optional
    // gives "-".
    return lufs ? fmt::format("{:.1f}", *lufs) : std::string("-");
}

// Records the bar's bounds at each prepaint for the tour and the overlays.
fw::AnyElement bounds_recorder(fw::CanvasCallback record) {
    // Absolute with zero insets, the canvas takes no room in the flex row and stretches over its
    // nearest positioned ancestor. For the bar that is the bar itself, which is why it is marked
    // relative. The second callback is empty, so nothing is painted.
    return fw::into_any_element(
        fw::canvas(std::move(record), [](fw::Bounds, fw::Window&, fw::App&) {})
            .absolute()
            .inset_0());
}

// The wrapper and the button carry separate ids, so a lookup can address either one. The selected
// look comes from the caller's state and not from the press, so it changes when the state does.
fw::AnyElement toggle(fw::ElementId wrapper_id, fw::ElementId button_id, std::string icon, Tip tip,
                      bool selected, bool disabled, fw::BoxedAction action) {
    return fw::into_any_element(
        wrapper(std::move(wrapper_id), icon_button(std::move(button_id), std::move(icon))
                                           .tooltip(tip.card())
                                           .selected(selected)
                                           .disabled(disabled)
                                           .action(action)));
}

fw::AnyElement level_block(const TransportState& state, const TransportTexts& texts,
                           const ui::palette::Palette& palette, fw::App& app) {
    fw::Div scale = fw::div()
                        .w(METER_WIDTH)
                        .flex()
                        .flex_row()
                        .items_center()
                        .justify_between()
                        .text_size(12)
                        .line_height(16)
                        .font_weight(400)
                        .text_color(palette.text_subtle);
    // With justify_between the first label sits at the left edge, the last at the right edge, and
    // the gaps between neighbours are equal.
    for (const char* mark : {"-60", "-24", "-12", "-6", "0 dB"}) {
        scale = std::move(scale).child(fw::div().whitespace_nowrap().child(fw::text(mark)));
    }
    const Tip tip{.label = std::string(texts.level), .description = std::string(texts.level_text)};
    // To assistive technology a meter of the louder channel, in whole
    // hundredths so that playback does not send an event a frame.
    const float louder = std::clamp(std::max(state.output_left, state.output_right), 0.0f, 1.0f);
    // Levels of 0.953 and 0.31 are announced as 0.95, and a next frame at 0.949 still gives 0.95,
    // so the announced value does not change. The clamp comes before the rounding and keeps the
    // value inside the declared range of 0 to 1: an output of 1.2 reads as 1.
    fw::Div block = fw::div()
                        .id("level")
                        .role(fw::Role::ProgressBar)
                        .a11y_name(std::string(texts.level))
                        .a11y_value(std::round(louder * 100) / 100, 0, 1)
                        .flex()
                        .flex_col()
                        .flex_shrink_0()
                        .gap(3)
                        .tooltip([tip](fw::Window&, fw::App& a) { return Tip::build(tip, a); })
                        .child(fw::div()
                                   .id("level-left")
                                   .w(METER_WIDTH)
                                   .flex_shrink_0()
                                   .child(level_meter(state.output_left, state.held_peak, app)))
                        .child(fw::div()
                                   .id("level-right")
                                   .w(METER_WIDTH)
                                   .flex_shrink_0()
                                   .child(level_meter(state.output_right, state.held_peak, app)))
                        .child(std::move(scale));
    // Needs both the advanced mode and a reading. transport_state leaves loudness empty while
    // there is no engine player, and the dereference below relies on this check.
    if (state.advanced && state.loudness) {
        block = std::move(block).child(fw::div()
                                           .id("loudness")
                                           .text_size(12)
                                           .line_height(16)
                                           .font_weight(400)
                                           .text_color(palette.text_muted)
                                           .whitespace_nowrap()
                                           .child(fw::text(loudness_text(*state.loudness))));
    }
    return fw::into_any_element(std::move(block));
}

}  // namespace

// The keys "short" and "whole" must match the placeholders in the loudness_now text of each
// language. Values of -14.2 and -16.0 are filled in as written here, and a missing one as "-".
std::string loudness_text(const LiveLoudnessValues& loudness) {
    return i18n::text::fill(TransportTexts::current().loudness_now,
                            {{"short", loudness_value(loudness.short_term)},
                             {"whole", loudness_value(loudness.integrated)}});
}

float input_level(float left, float right) {
    // std::max alone would not do: comparisons with NaN are false, so std::max(NaN, 0.2) returns
    // its first argument, the NaN. Testing left first makes the result 0.2, and two NaNs give 0.
    // With 0.4 and 0.2 the result is 0.4.
    if (std::isnan(left)) {
        return std::isnan(right) ? 0.0f : right;
    }
    return std::isnan(right) ? left : std::max(left, right);
}

Tip metronome_tip(std::string description) {
    return Tip{.label = std::string(TransportTexts::current().click_track),
               .description = std::move(description)};
}

// Called for the row and, through transport_tools_items, for the menu, so a tool added here
// appears in both. The elements are built afresh on each call and belong to the caller.
std::vector<fw::AnyElement> meters_bar(const TransportState& state, fw::Window&, fw::App& app) {
    const TransportTexts& texts = TransportTexts::current();
    const ui::palette::Palette& palette = ui::palette::current(app);
    std::vector<fw::AnyElement> items;
    items.push_back(toggle("loop", "loop-button", "icons/repeat.svg",
                           Tip{.label = std::string(texts.loop),
                               .description = std::string(texts.loop_text),
                               .shortcut = "l"},
                           state.loop_playback, false, sound::ToggleLoop{}));
    const std::string click_description = i18n::text::fill(
        texts.click_track_text,
        {{"tempo", std::to_string(state.tempo)}, {"beats", std::to_string(state.beats_per_bar)}});
    items.push_back(toggle("metronome", "metronome-button", "icons/metronome.svg",
                           metronome_tip(click_description), state.metronome, false,
                           sound::ToggleMetronome{}));
    // Outside a session the item is left out, not disabled. During a take it stays visible and
    // still shows whether punch is on, but is disabled so that it cannot be switched midway.
    if (state.session) {
        items.push_back(toggle(
            "punch", "punch-button", "icons/square-dashed.svg",
            Tip{.label = std::string(texts.punch), .description = std::string(texts.punch_text)},
            state.punch, state.recording(), sound::TogglePunch{}));
    }
    // Added without a condition, as loop and metronome are, so the list has three items outside a
    // session and four within one.
    items.push_back(level_block(state, texts, palette, app));
    return items;
}

std::vector<std::optional<fw::AnyElement>> transport_tools_items(TransportSource& source,
                                                                 fw::Window& window, fw::App& app) {
    std::vector<std::optional<fw::AnyElement>> items;
    // Asked anew on each call, so the menu's toggles show the present settings and not those of
    // the frame in which the row was built.
    const std::optional<TransportState> state = source(app);
    if (!state) {
        return items;
    }
    for (fw::AnyElement& item : meters_bar(*state, window, app)) {
        items.emplace_back(std::move(item));
    }
    return items;
}

fw::AnyElement transport_bar(const TransportState& state, TransportSource source,
                             fw::Window& window, fw::App& app) {
    const TransportTexts& texts = TransportTexts::current();
    const ui::palette::Palette& palette = ui::palette::current(app);
    fw::Div bar = fw::div()
                      .id("transport")
                      .focus_region()
                      .relative()
                      .flex()
                      .flex_row()
                      .h(BAR_HEIGHT)
                      .flex_shrink_0()
                      .px(12)
                      .gap(8)
                      .items_center()
                      .bg(palette.surface_sunken)
                      .border_t(1)
                      .border_color(palette.border)
                      .text_color(palette.text)
                      .child(bounds_recorder([](fw::Bounds bounds, fw::Window& w, fw::App& a) {
                          ui::chrome::tour::TourAnchors::record(w.id(), "transport", bounds, a);
                      }))
                      .child(bounds_recorder([](fw::Bounds bounds, fw::Window& w, fw::App& a) {
                          ui::overlay::WindowAreas::record(bounds, w, a);
                      }));
    // Back and forward are left out during a take. They are two separate conditions because play
    // sits between them and the order of the child calls is the order on screen.
    if (!state.recording()) {
        bar = std::move(bar).child(wrapper(
            "back", icon_button("back-5", "icons/rewind.svg")
                        .tooltip(Tip{.label = std::string(texts.back_5), .shortcut = "left"}.card())
                        .action(sound::Back{})));
    }
    bar = std::move(bar).child(play_button(state, texts, palette, window));
    if (!state.recording()) {
        bar = std::move(bar).child(wrapper(
            "forward",
            icon_button("forward-5", "icons/fast-forward.svg")
                .tooltip(Tip{.label = std::string(texts.forward_5), .shortcut = "right"}.card())
                .action(sound::Forward{})));
    }
    bar = std::move(bar)
              .child(
                  wrapper("stop-wrap", icon_button("stop", "icons/square.svg")
                                           .tooltip(Tip{.label = std::string(texts.stop),
                                                        .description = std::string(texts.stop_text)}
                                                        .card())
                                           .action(sound::Stop{})))
              .child(record_button(state, texts, palette, window))
              .child(time_group(state, texts, palette, window));
    if (state.recording()) {
        bar = std::move(bar).child(recording_indicator(state, texts, palette, app));
    }
    ui::components::overflow::OverflowRow tools =
        ui::components::overflow::overflow_row("transport-tools").gap(10);
    for (fw::AnyElement& item : meters_bar(state, window, app)) {
        tools = std::move(tools).item(std::move(item));
    }
    // The source is moved here as its last use, and the closure then owns it. The lambda is
    // mutable because transport_tools_items takes the source by non-const reference.
    tools = std::move(tools).overflow_content(
        [source = std::move(source)](fw::Window& w, fw::App& a) mutable {
            return transport_tools_items(source, w, a);
        });
    // Rendering comes last, since it consumes the row and so needs its items and menu content
    // already set.
    return fw::into_any_element(std::move(bar).child(std::move(tools).render(window, app)));
}

fw::AnyElement transport_bar(const fw::Entity<Editor>& editor, fw::Window& window, fw::App& app) {
    return transport_bar(
        transport_state(editor.read(app), app),
        [weak = editor.downgrade()](fw::App& a) -> std::optional<TransportState> {
            // The callback holds a weak handle, so an open menu does not keep a closed editor
            // alive. The upgraded handle lasts through the read below; when the upgrade fails, the
            // empty state becomes an empty menu.
            const auto held = weak.upgrade(a);
            if (!held) {
                return std::nullopt;
            }
            return transport_state(held->read(a), a);
        },
        window, app);
}

}  // namespace sound_app::editor::view::transport
