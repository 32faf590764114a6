#pragma once
// The engine controller the main window hands the commands: the transport
// and recording commands over the editor's playback (editor_play). Without
// the engine's playback service (tests, a build without audio) the
// transport keys do nothing.

#include "app/editor/commands/context.hpp"

namespace sound_app::editor::commands {

class EngineTransport final : public Transport {
public:
    void play_pause(Editor& editor, EditorContext& cx) override;
    // Finishes a running take, stops the engine and drops a preview.
    void stop(Editor& editor, EditorContext& cx) override;
    // Starts a recording, or finishes the running one.
    void record(Editor& editor, EditorContext& cx) override;
    // Flips "loop_playback" and sends the loop span.
    void toggle_loop(Editor& editor, EditorContext& cx) override;
    // Flips the editor's "record over selection"; not while recording.
    void toggle_punch(Editor& editor, EditorContext& cx) override;
    // Flips "metronome" and sends the click setting.
    void toggle_metronome(Editor& editor, EditorContext& cx) override;
    void stop_preview(Editor& editor, EditorContext& cx) override;
};

}  // namespace sound_app::editor::commands
