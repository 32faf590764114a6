#pragma once
// What a command reaches beyond the editor core's own services (clock,
// prompts, toasts, journal, playback), each through an interface that the
// main window implements and the tests fake, so every command runs alike
// headless and in the real window.

#include <cstdint>

#include "app/editor/core/editor.hpp"

namespace sound_app::editor::commands {

// The editor's sheets, opened in the editor's window.
class SheetOpener {
public:
    virtual ~SheetOpener() = default;
    virtual void new_session(Editor& editor, EditorContext& cx) = 0;
    virtual void new_file(Editor& editor, EditorContext& cx) = 0;
    virtual void export_file(Editor& editor, EditorContext& cx) = 0;
    virtual void convert(Editor& editor, EditorContext& cx) = 0;
    virtual void file_info(Editor& editor, EditorContext& cx) = 0;
    virtual void generate(Editor& editor, EditorContext& cx) = 0;
    virtual void batch(Editor& editor, EditorContext& cx) = 0;
    // An effect's sheet, or the effect added live to the selected track.
    virtual void effect(Editor& editor, EditorContext& cx, std::uint8_t kind) = 0;
};

// The engine controller: the transport and recording commands.
class Transport {
public:
    virtual ~Transport() = default;
    virtual void play_pause(Editor& editor, EditorContext& cx) = 0;
    virtual void stop(Editor& editor, EditorContext& cx) = 0;
    virtual void record(Editor& editor, EditorContext& cx) = 0;
    virtual void toggle_loop(Editor& editor, EditorContext& cx) = 0;
    virtual void toggle_punch(Editor& editor, EditorContext& cx) = 0;
    virtual void toggle_metronome(Editor& editor, EditorContext& cx) = 0;
    // Stops a file or rack preview.
    virtual void stop_preview(Editor& editor, EditorContext& cx) = 0;
};

// The document tools whose commands their own modules own: markers, noise
// capture, repair, measurement and transcription.
class DocumentTools {
public:
    virtual ~DocumentTools() = default;
    virtual void add_marker(Editor& editor, EditorContext& cx) = 0;
    virtual void import_markers(Editor& editor, EditorContext& cx) = 0;
    virtual void export_markers(Editor& editor, EditorContext& cx) = 0;
    virtual void capture_noise(Editor& editor, EditorContext& cx) = 0;
    virtual void fix_recording(Editor& editor, EditorContext& cx) = 0;
    virtual void analyze(Editor& editor, EditorContext& cx) = 0;
    virtual void transcribe(Editor& editor, EditorContext& cx) = 0;
};

struct CommandContext {
    SheetOpener& sheets;
    Transport& transport;
    DocumentTools& tools;
};

// One run of a command: the leased editor, its context, the collaborators
// and the action's one-byte payload (the effect kind of `sound::OpenEffect`,
// else 0).
struct Invocation {
    Editor& editor;
    EditorContext& cx;
    const CommandContext& context;
    std::uint8_t payload = 0;
};

}  // namespace sound_app::editor::commands
