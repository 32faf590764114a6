/*
 * Gathers one plain snapshot of the transport from the active document, the engine's playback, the
 * meters and the preferences. Sources that may be missing are checked first, and their fields then
 * keep the defaults of TransportState.
 */
#include "app/editor/view/transport/transport_state.hpp"

#include <algorithm>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/play/playback.hpp"
#include "app/preferences/persisted.hpp"
#include "app/ui/components/palette/appearance.hpp"

namespace sound_app::editor::view::transport {

TransportState transport_state(const Editor& editor, fw::App& app) {
    TransportState state;
    if (const OpenDocument* document = editor.active_document()) {
        state.rate = document->history.sample_rate();
        state.length = document->history.length_frames();
        state.session = document->history.is_session();
    }
    state.playhead = editor.player.playhead;
    // The cast gives null both for no playback service and for one of another type, so the two
    // blocks below test it before use.
    const auto* playback =
        dynamic_cast<const play::EnginePlayback*>(editor.services.playback.get());
    if (playback != nullptr && playback->player) {
        // The flags are relaxed atomic loads, each read by itself, so playing and counting_in may
        // stem from slightly different moments.
        const engine::Shared& shared = playback->player->shared();
        state.playing = shared.playing.load(std::memory_order_relaxed);
        state.counting_in = shared.count_in_active.load(std::memory_order_relaxed);
        state.loudness = LiveLoudnessValues{.short_term = editor.meters.short_term,
                                            .integrated = editor.meters.integrated};
    }
    if (playback != nullptr && playback->recording) {
        const auto since = playback->now() - playback->recording->started_at;
        // Truncates to whole seconds, 75.9 becoming 75, and raises a negative span to 0.
        state.recording_for = std::max(std::chrono::duration_cast<std::chrono::seconds>(since),
                                       std::chrono::seconds{0});
    }
    state.input_left = editor.meters.input_left;
    state.input_right = editor.meters.input_right;
    const Preferences preferences = settings::app_part(app);
    state.loop_playback = preferences.loop_playback;
    state.metronome = preferences.metronome;
    state.tempo = preferences.tempo;
    state.beats_per_bar = preferences.beats_per_bar;
    state.punch = editor.recording.punch;
    state.advanced = ui::appearance::current_mode(app) == settings::Mode::Advanced;
    state.output_left = editor.meters.output_left;
    state.output_right = editor.meters.output_right;
    state.held_peak = editor.meters.held_peak;
    return state;
}

}  // namespace sound_app::editor::view::transport
