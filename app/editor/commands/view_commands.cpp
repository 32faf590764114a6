/*
 * Carries out view and playhead commands against the active document's view, the editor's switches
 * and its history position. The two fitting zooms work out frames per pixel here, while stepwise
 * zoom and the changes between views and screens are handed to the editor. Playhead commands share
 * one path that sets the playhead first and then scrolls the view to it. The active document is
 * looked up again in every call that needs one, and its absence is handled as a normal case.
 */
#include "app/editor/commands/view_commands.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/editor/commands/switches.hpp"
#include "app/editor/texts/app_texts.hpp"
#include "app/preferences/persisted.hpp"

namespace sound_app::editor::commands {

namespace {

constexpr double STEP_SECONDS = 5.0;

double frames_of(const OpenDocument& document) {
    return static_cast<double>(document.history.length_frames());
}

// The view's width as the zoom formulas take it: never under 50 pixels.
double usable_width(const DocumentView& view) {
    // A width of 0 would otherwise make the divisions for frames per pixel infinite.
    return std::max(static_cast<double>(view.view_width), 50.0);
}

// Dereferences the active document unchecked, so the caller must have made sure there is one. The
// span takes 96 % of the width and starts 2 % of its length from the left edge. For 96000 frames
// in 1000 pixels that is 96000 / 960 = 100 frames per pixel, scrolled to 1920 frames before the
// start.
void fit_span(Editor& editor, EditorContext& cx, double start, double length) {
    OpenDocument& document = *editor.active_document();
    DocumentView& view = document.view;
    view.frames_per_pixel = std::max(length / (usable_width(view) * 0.96), CLOSEST_ZOOM);
    clamp_view_scroll(document, start - 0.02 * length);
    cx.notify();
}

// Converting a negative or too large double to an unsigned integer is undefined, so both ends are
// limited first. The largest 64-bit value rounds up to 2^64 as a double, which is why the test is
// >= and not >.
std::uint64_t frame_of(double value) {
    if (value >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(std::max(value, 0.0));
}

void move_playhead_to(Editor& editor, EditorContext& cx, std::uint64_t frame) {
    editor.set_playhead(cx, frame, Locate::No);
    if (OpenDocument* document = editor.active_document()) {
        // The playhead is given the frame as passed; the limit to the document's length applies to
        // the scrolling alone.
        reveal_frame(*document, std::min(frame, document->history.length_frames()));
    }
}

void move_playhead_by(Editor& editor, EditorContext& cx, double seconds) {
    const OpenDocument* document = editor.active_document();
    // Without a document 48000 stands in for the rate. Five seconds back from frame 100000 at that
    // rate gives -140000, which frame_of turns into 0.
    const double rate = document == nullptr ? 48000.0 : document->history.sample_rate();
    move_playhead_to(editor, cx,
                     frame_of(static_cast<double>(editor.player.playhead) + seconds * rate));
}

// A stored switch the editor also keeps for its views and edits.
void flip_preference(Editor& editor, bool ::Preferences::* stored, bool EditPreferences::* live,
                     EditorContext& cx) {
    // The live copy takes what the flip returns instead of being toggled itself, so an earlier
    // mismatch between the two is not carried on.
    editor.edit_preferences.*live = flip_stored_switch(editor, cx, stored);
}

// The stored mode, whichever record the preferences global holds; simple
// when none is loaded.
settings::Mode stored_mode(fw::App& app) {
    settings::ShellPreferences shell;
    if (const auto* global = app.try_global<settings::PreferencesGlobal>();
        global != nullptr && global->value != nullptr) {
        global->value->copy_to(shell);
    }
    return shell.mode;
}

}  // namespace

void on_zoom_in(const Invocation& run) {
    run.editor.zoom_by(run.cx, 2.0);
}

void on_zoom_out(const Invocation& run) {
    run.editor.zoom_by(run.cx, 0.5);
}

void on_zoom_all(const Invocation& run) {
    OpenDocument* document = run.editor.active_document();
    if (document == nullptr) {
        return;
    }
    const double length = frames_of(*document);
    const double rate = document->history.sample_rate();
    // At 48000 Hz a session of 60 seconds has 2880000 frames and shows 3024000; one of 4 seconds
    // shows the minimum of 480000.
    const double shown = document->history.is_session()
                             ? std::max(10.0 * rate, length + std::floor(length / 20.0))
                             : std::max(rate, length);
    DocumentView& view = document->view;
    // The inner limit keeps the span at one frame or more, the outer one stops at the closest
    // zoom.
    view.frames_per_pixel =
        std::max(std::max(shown, 1.0) / (usable_width(view) * 0.96), CLOSEST_ZOOM);
    view.scroll = 0.0;
    // Back to the first track lanes as well.
    view.lane_scroll = 0.0f;
    run.cx.notify();
}

void on_zoom_selection(const Invocation& run) {
    const OpenDocument* document = run.editor.active_document();
    if (document == nullptr) {
        return;
    }
    const Selection& selection = document->selection;
    if (const session::Session* session = document->history.session();
        session != nullptr && !selection.clips.empty()) {
        // Looks for the front entry of the selected clips. If no track holds that clip, the loops
        // run out and the selected range is tried instead.
        for (const auto& track : *session->tracks) {
            for (const auto& clip : *track->clips) {
                if (clip->id == selection.clips.front()) {
                    fit_span(run.editor, run.cx, static_cast<double>(clip->start),
                             static_cast<double>(std::max<std::uint64_t>(clip->length, 1)));
                    return;
                }
            }
        }
    }
    // An empty range leaves the zoom and scroll as they are.
    if (selection.start < selection.end) {
        fit_span(run.editor, run.cx, static_cast<double>(selection.start),
                 static_cast<double>(selection.end - selection.start));
    }
}

void on_go_start(const Invocation& run) {
    move_playhead_to(run.editor, run.cx, 0);
}

void on_go_end(const Invocation& run) {
    const OpenDocument* document = run.editor.active_document();
    move_playhead_to(run.editor, run.cx,
                     document == nullptr ? 0 : document->history.length_frames());
}

void on_back(const Invocation& run) {
    move_playhead_by(run.editor, run.cx, -STEP_SECONDS);
}

void on_forward(const Invocation& run) {
    move_playhead_by(run.editor, run.cx, STEP_SECONDS);
}

void on_wave_view(const Invocation& run) {
    run.editor.show_wave_view(run.cx);
}

void on_mix_view(const Invocation& run) {
    run.editor.open_as_session(run.cx);
}

void on_toggle_spectrum(const Invocation& run) {
    flip_preference(run.editor, &::Preferences::spectrum, &EditPreferences::spectrum, run.cx);
}

void on_toggle_snap(const Invocation& run) {
    flip_preference(run.editor, &::Preferences::snap, &EditPreferences::snap, run.cx);
}

void on_toggle_ripple(const Invocation& run) {
    flip_preference(run.editor, &::Preferences::ripple, &EditPreferences::ripple, run.cx);
}

void on_toggle_panels(const Invocation& run) {
    // Unlike the switches that go through flip_preference, this one changes the editor's panel
    // state alone and writes no stored preference here.
    run.editor.panels.panels_shown = !run.editor.panels.panels_shown;
    run.cx.notify();
}

void on_toggle_mode(const Invocation& run) {
    // The current mode is read from the preferences at each toggle, so no second copy has to be
    // kept in step.
    settings::update_global(stored_mode(run.cx.app()) == settings::Mode::Advanced
                                ? settings::Mode::Simple
                                : settings::Mode::Advanced,
                            run.cx.app());
}

void on_show_start(const Invocation& run) {
    run.editor.show_start_screen(run.cx);
}

std::uint8_t mask_after_click(std::uint8_t mask, std::size_t channels, std::size_t channel) {
    // The mask has eight bits, so at most eight channels take part; a count of 0 is treated as one
    // channel.
    const std::size_t n = std::clamp<std::size_t>(channels, 1, 8);
    if (channel >= n) {
        return mask;
    }
    const auto all = static_cast<std::uint8_t>((1u << n) - 1u);
    // The stored 0 is expanded to a full mask before the flip, and bits beyond the channel count
    // are dropped.
    const std::uint8_t current = mask == 0 ? all : static_cast<std::uint8_t>(mask & all);
    const auto bit = static_cast<std::uint8_t>(1u << channel);
    // In a stereo file with both channels on, clicking channel 0 leaves 0b10. Clicking channel 1
    // then hands over to 0b01, and clicking channel 1 again gives 0b11, stored as 0. With a single
    // channel the handover yields 0, which means all channels again, so it cannot be switched off.
    const auto next = static_cast<std::uint8_t>(current == bit ? all & ~bit : current ^ bit);
    return next == all ? 0 : next;
}

void click_channel(Editor& editor, EditorContext& cx, std::size_t channel) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    const session::document::File* file = document->history.audio_file();
    const std::size_t channels = file == nullptr ? 1 : file->audio->buffer().channel_count();
    // Works on a copy of the whole selection, so the range and the other parts stay as they were.
    Selection next = document->selection;
    next.channels = mask_after_click(next.channels, channels, channel);
    editor.select(cx, std::move(next));
}

// Recognises the repair by its step label. Before undoes it only when it is the current step,
// After redoes it only when it is the very next step; with another edit on top, neither side does
// anything. Choosing the side already shown is therefore harmless.
void switch_repair_before_after(Editor& editor, EditorContext& cx, RepairSide side) {
    const std::string_view repair_label = app_texts::AppTexts::current().fix_recording;
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    const history::History& history = document->history;
    const bool repair_current =
        history.current() > 0 && history.current_step().label.text() == repair_label;
    // can_redo has to come first, since it guards the index one past the current step.
    const bool repair_next =
        history.can_redo() && history.steps()[history.current() + 1].label.text() == repair_label;
    if (side == RepairSide::Before && repair_current) {
        editor.step_history(cx, Editor::HistoryMove::Undo);
    } else if (side == RepairSide::After && repair_next) {
        editor.step_history(cx, Editor::HistoryMove::Redo);
    }
}

}  // namespace sound_app::editor::commands
