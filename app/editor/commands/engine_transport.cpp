/*
 * Routes transport commands to the play functions or to the editor. The loop and metronome toggles
 * flip a stored preference first and tell playback afterwards, while punch is a flag on the editor
 * itself.
 */
#include "app/editor/commands/engine_transport.hpp"

#include "app/editor/commands/switches.hpp"
#include "app/editor/core/play/playback.hpp"

namespace sound_app::editor::commands {

void EngineTransport::play_pause(Editor& editor, EditorContext& cx) {
    play::play_pause(editor, cx);
}

void EngineTransport::stop(Editor& editor, EditorContext& cx) {
    editor.stop(cx);
    cx.notify();
}

void EngineTransport::record(Editor& editor, EditorContext& cx) {
    play::start_recording(editor, cx);
}

void EngineTransport::toggle_loop(Editor& editor, EditorContext& cx) {
    (void)flip_stored_switch(editor, cx, &::Preferences::loop_playback);
    editor.services.playback->sync_loop_span(editor.active_document());
}

void EngineTransport::toggle_punch(Editor& editor, EditorContext& cx) {
    const play::EnginePlayback* playback = play::engine_playback(editor);
    // Either the editor's flag or the engine's is enough to refuse the change; without engine
    // playback, the editor's flag alone decides.
    if (editor.recording.running || (playback != nullptr && playback->recording)) {
        return;
    }
    editor.recording.punch = !editor.recording.punch;
    cx.notify();
}

void EngineTransport::toggle_metronome(Editor& editor, EditorContext& cx) {
    (void)flip_stored_switch(editor, cx, &::Preferences::metronome);
    // Without engine playback the pointer is null and the preference is still flipped.
    if (play::EnginePlayback* playback = play::engine_playback(editor)) {
        playback->update_metronome();
    }
}

void EngineTransport::stop_preview(Editor& editor, EditorContext& cx) {
    play::stop_preview(editor, cx);
}

}  // namespace sound_app::editor::commands
