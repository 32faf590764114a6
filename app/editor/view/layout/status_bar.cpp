/*
 * Builds the strip at the bottom of the main column from the active document's state. status_bar
 * first has add_selection describe the selection, a clip or the cursor, then appends whatever
 * applies of running job, transcription progress and missing media. Each form of the selection
 * part ends in an element that takes the free width, which pushes those later entries to the right
 * end. Nothing is stored between builds; the one way back into the editor is the missing-media
 * chip, through a weak handle.
 */
#include "app/editor/view/layout/status_bar.hpp"

#include <limits>

#include "app/editor/texts/app_texts.hpp"
#include "app/editor/view/layout/layout_texts.hpp"
#include "app/i18n/text.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/fit/fit_label.hpp"
#include "app/ui/components/time/time_text.hpp"

namespace sound_app::editor::view::layout {

namespace {

constexpr const char* MONO_FAMILY = "Cascadia Mono";
// Shared by the file hint and the session hint, so both disappear at the same width.
constexpr float HINT_HIDES_BELOW = 80;

// Takes up the free width and, with a minimum of 0, can also shrink to nothing, so it never forces
// the labels beside it out of the bar.
fw::Div grow() {
    return fw::div().flex_1().min_w(0);
}

// The hint sits inside the growing element, so it serves as text and as filler at once and needs
// no separate filler after it.
fw::AnyElement file_hint(std::string_view text) {
    return fw::into_any_element(grow().flex().flex_row().child(
        ui::fit::fit_label("status-hint", std::string(text)).hide_below(HINT_HIDES_BELOW)));
}

// Moves the caller's bar out and assigns the extended one back, so the reference holds a usable
// bar again on return. Sessions and single files take separate paths, and each path must add one
// growing element to keep the later entries at the right.
void add_selection(fw::Div& bar, const OpenDocument& document,
                   const ui::palette::Palette& palette) {
    const LayoutTexts& texts = LayoutTexts::current();
    const history::History& history = document.history;
    const Selection& selection = document.selection;
    if (const session::Session* session = history.session()) {
        // Empty when no clip is selected or the selected id is no longer in the session; both
        // cases show the hint instead.
        if (std::optional<std::string> clip = selected_clip_text(*session, selection)) {
            bar = std::move(bar)
                      .child(ui::fit::fit_label("status-clip", std::move(*clip)))
                      .child(grow());
        } else {
            bar = std::move(bar)
                      .child(ui::fit::fit_label("status-hint", std::string(texts.session_hint))
                                 .hide_below(HINT_HIDES_BELOW))
                      .child(grow());
        }
        return;
    }
    const std::uint32_t rate = history.sample_rate();
    // An empty or reversed range counts as a plain cursor, which also guarantees that the
    // subtraction for the length below cannot wrap around in the unsigned case.
    if (selection.start >= selection.end) {
        bar = std::move(bar)
                  .child(mono_value_label(palette, std::string(texts.cursor),
                                          time_text::with_milliseconds(selection.start, rate),
                                          "sel-start"))
                  .child(file_hint(texts.file_hint));
        return;
    }
    // Positions are in samples and the rate turns them into time. At a rate of 48000, a start of
    // 48000 and an end of 72000 read as 1 s and 1.5 s, with a length of half a second.
    bar =
        std::move(bar)
            .child(mono_value_label(palette, std::string(texts.start),
                                    time_text::with_milliseconds(selection.start, rate),
                                    "sel-start"))
            .child(mono_value_label(palette, std::string(texts.end),
                                    time_text::with_milliseconds(selection.end, rate), "sel-end"))
            .child(mono_value_label(
                palette, std::string(texts.length),
                time_text::with_milliseconds(selection.end - selection.start, rate), "sel-length"))
            .child(grow());
}

// The icon keeps its size while the label can be cut, so a long job name shortens its own text and
// leaves the rest of the bar in place.
fw::AnyElement busy(std::string_view label, const ui::palette::Palette& palette) {
    return fw::into_any_element(
        fw::div()
            .flex()
            .flex_row()
            .items_center()
            .min_w(0)
            .gap(6)
            .text_color(palette.text)
            .child(fw::div().flex_shrink_0().child(fw::svg("icons/activity.svg").size(14)))
            .child(ui::fit::fit_label(
                "status-busy",
                i18n::text::fill(app_texts::AppTexts::current().working_on, {{"step", label}}))));
}

// Unlike the busy entry this one neither shrinks nor wraps, so the percentage stays readable in a
// narrow bar.
fw::AnyElement listening(std::int32_t percent, const ui::palette::Palette& palette) {
    const std::string n = std::to_string(percent);
    return fw::into_any_element(
        fw::div()
            .id("status-listening")
            .flex()
            .flex_row()
            .items_center()
            .flex_shrink_0()
            .whitespace_nowrap()
            .gap(6)
            .text_color(palette.text)
            .child(fw::svg("icons/audio-lines.svg").size(14))
            .child(i18n::text::fill(LayoutTexts::current().listening, {{"n", n}})));
}

// A button to the keyboard and a screen reader too: a tab stop that Enter or
// Space presses, named by what it says.
fw::AnyElement missing_chip(std::size_t count, fw::WeakEntity<Editor> handle,
                            const ui::palette::Palette& palette, fw::Window& window) {
    // The same string is both the visible text and the accessible name, so what is read out cannot
    // drift from what is shown.
    const std::string label =
        i18n::text::fill(LayoutTexts::current().files_missing, {{"n", std::to_string(count)}});
    // One callable for key press and click keeps the two ways of pressing the chip identical. The
    // weak handle means a chip that outlives the editor does nothing.
    const auto locate = [handle](fw::App& app) {
        (void)handle.update(
            app, [](Editor& editor, EditorContext& cx) { editor.locate_missing_media(cx); });
    };
    return fw::into_any_element(ui::elements::with_focus_ring(
        fw::div()
            .id("missing-chip")
            .role(fw::Role::Button)
            .a11y_name(label)
            .track_focus(ui::elements::keyed_focus_handle(fw::ElementId("missing-chip"), window))
            .on_key_down([locate](const fw::KeyDownEvent& e, fw::Window& w, fw::App& app) {
                if (ui::elements::activates(e)) {
                    // Stopping the event here keeps the same Enter or Space from also reaching
                    // handlers further up or the default action of the key.
                    fw::stop_propagation(w);
                    fw::prevent_default(w);
                    locate(app);
                }
            })
            .flex_shrink_0()
            .whitespace_nowrap()
            .px(8)
            .rounded_full()
            .bg(palette.warning_tint)
            .text_color(palette.warning)
            .cursor_pointer()
            .on_click([locate](const fw::ClickEvent&, fw::Window&, fw::App& app) { locate(app); })
            .child(label),
        palette));
}

}  // namespace

// The id goes to the caption's label, so it has to differ between the values shown together in one
// bar.
fw::AnyElement mono_value_label(const ui::palette::Palette& palette, std::string caption,
                                std::string value, fw::ElementId id) {
    // It gives up room by cutting its caption: the value stays whole.
    return fw::into_any_element(fw::div()
                                    .flex()
                                    .flex_row()
                                    .items_center()
                                    .gap(6)
                                    .child(ui::fit::fit_label(std::move(id), std::move(caption)))
                                    .child(fw::div()
                                               .flex_shrink_0()
                                               .whitespace_nowrap()
                                               .font_family(MONO_FAMILY)
                                               .text_color(palette.text)
                                               .child(std::move(value))));
}

// Gives the clip's name with its start and end time, or nothing when there is no clip to describe.
// The search walks the tracks in order and stops at the first clip with the wanted id.
std::optional<std::string> selected_clip_text(const session::Session& session,
                                              const Selection& selection) {
    if (selection.clips.empty()) {
        return std::nullopt;
    }
    // With several clips selected, only the first in the selection is described.
    const std::uint64_t wanted = selection.clips.front();
    for (const auto& track : *session.tracks) {
        for (const auto& clip : *track->clips) {
            if (clip->id != wanted) {
                continue;
            }
            // The test subtracts from the maximum because adding first could wrap. A clip starting
            // 10 below the maximum with length 50 gets the maximum as its end, where a plain sum
            // would give 39, long before its start.
            const std::uint64_t end =
                clip->length > std::numeric_limits<std::uint64_t>::max() - clip->start
                    ? std::numeric_limits<std::uint64_t>::max()
                    : clip->start + clip->length;
            return clip->name + ": " +
                   time_text::with_milliseconds(clip->start, session.sample_rate) + " - " +
                   time_text::with_milliseconds(end, session.sample_rate);
        }
    }
    // Reached when the selection names a clip that the session does not hold, for instance a stale
    // id.
    return std::nullopt;
}

fw::AnyElement status_bar(const Editor& editor, const OpenDocument& document,
                          fw::WeakEntity<Editor> handle, fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    fw::Div bar = ui::text_style::apply(fw::div()
                                            .id("status-bar")
                                            .focus_region()
                                            .flex()
                                            .flex_row()
                                            .items_center()
                                            .h(28)
                                            .flex_shrink_0()
                                            .px(12)
                                            .gap(16)
                                            .bg(palette.surface_sunken)
                                            .border_t(1)
                                            .border_color(palette.border)
                                            .text_color(palette.text_muted),
                                        {12, 16, 400});
    // Comes before the other entries, since its growing element only pushes aside what is added
    // after it.
    add_selection(bar, document, palette);
    if (document.jobs.busy_label) {
        bar = std::move(bar).child(busy(*document.jobs.busy_label, palette));
    }
    // The transcription state belongs to the whole editor, so the id comparison keeps its progress
    // off the bars of other documents.
    if (editor.transcription.model_id && editor.transcription.document_id == document.id) {
        bar = std::move(bar).child(listening(editor.transcription.percent, palette));
    }
    // The chip exists only while at least one media file has failed, so its count is 1 or more.
    // The handle can be moved into it because nothing after this uses it.
    if (!document.caches.failed_media.empty()) {
        bar = std::move(bar).child(
            missing_chip(document.caches.failed_media.size(), std::move(handle), palette, window));
    }
    return fw::into_any_element(std::move(bar));
}

}  // namespace sound_app::editor::view::layout
