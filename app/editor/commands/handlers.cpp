#include "app/editor/commands/handlers.hpp"

#include <algorithm>
#include <array>

#include "app/editor/commands/editing.hpp"
#include "app/editor/commands/texts.hpp"
#include "app/editor/commands/view_commands.hpp"
#include "base/log.hpp"

namespace sound_app::editor::commands {

namespace {

constexpr std::string_view LOG_TARGET = "sound_app::editor::commands";

void save_active(const Invocation& run, Editor::SaveAs save_as) {
    if (const OpenDocument* document = run.editor.active_document()) {
        run.editor.save(run.cx, document->id, save_as, [](Editor&, EditorContext&) {});
    }
}

// The handlers of the commands other modules specify, reached through the
// editor core or the collaborators.
void on_new_session(const Invocation& run) {
    run.context.sheets.new_session(run.editor, run.cx);
}
void on_open_demo(const Invocation& run) {
    run.editor.open_demo(run.cx);
}
void on_close_document(const Invocation& run) {
    if (run.editor.active_document() != nullptr) {
        run.editor.request_close_document(run.cx, *run.editor.active);
    }
}
void on_play_pause(const Invocation& run) {
    run.context.transport.play_pause(run.editor, run.cx);
}
void on_stop(const Invocation& run) {
    run.context.transport.stop(run.editor, run.cx);
}
void on_record(const Invocation& run) {
    run.context.transport.record(run.editor, run.cx);
}
void on_toggle_loop(const Invocation& run) {
    run.context.transport.toggle_loop(run.editor, run.cx);
}
void on_toggle_punch(const Invocation& run) {
    run.context.transport.toggle_punch(run.editor, run.cx);
}
void on_toggle_metronome(const Invocation& run) {
    run.context.transport.toggle_metronome(run.editor, run.cx);
}
void on_save(const Invocation& run) {
    save_active(run, Editor::SaveAs::No);
}
void on_save_as(const Invocation& run) {
    save_active(run, Editor::SaveAs::Yes);
}
void on_open(const Invocation& run) {
    run.editor.prompt_open(run.cx);
}
void on_insert_audio(const Invocation& run) {
    run.editor.insert_audio(run.cx);
}
void on_add_marker(const Invocation& run) {
    run.context.tools.add_marker(run.editor, run.cx);
}
void on_import_markers(const Invocation& run) {
    run.context.tools.import_markers(run.editor, run.cx);
}
void on_export_markers(const Invocation& run) {
    run.context.tools.export_markers(run.editor, run.cx);
}
void on_capture_noise(const Invocation& run) {
    run.context.tools.capture_noise(run.editor, run.cx);
}
void on_fix_recording(const Invocation& run) {
    run.context.tools.fix_recording(run.editor, run.cx);
}
void on_analyze(const Invocation& run) {
    run.context.tools.analyze(run.editor, run.cx);
}
void on_open_effect(const Invocation& run) {
    run.context.sheets.effect(run.editor, run.cx, run.payload);
}
void on_add_track(const Invocation& run) {
    const CommandTexts& texts = CommandTexts::current();
    run.editor.add_track(run.cx, texts.add_track, texts.new_track_name);
}
void on_new_file(const Invocation& run) {
    run.context.sheets.new_file(run.editor, run.cx);
}
void on_export(const Invocation& run) {
    run.context.sheets.export_file(run.editor, run.cx);
}
void on_convert(const Invocation& run) {
    run.context.sheets.convert(run.editor, run.cx);
}
void on_file_info(const Invocation& run) {
    run.context.sheets.file_info(run.editor, run.cx);
}
void on_generate(const Invocation& run) {
    run.context.sheets.generate(run.editor, run.cx);
}
void on_mix_to_file(const Invocation& run) {
    run.editor.mix_to_file(run.cx);
}
void on_batch(const Invocation& run) {
    run.context.sheets.batch(run.editor, run.cx);
}
void on_transcribe(const Invocation& run) {
    run.context.tools.transcribe(run.editor, run.cx);
}

constexpr std::array HANDLERS{
    ActionHandler{"sound::Undo", on_undo},
    ActionHandler{"sound::Redo", on_redo},
    ActionHandler{"sound::Cut", on_cut},
    ActionHandler{"sound::Copy", on_copy},
    ActionHandler{"sound::Paste", on_paste},
    ActionHandler{"sound::MixPaste", on_mix_paste},
    ActionHandler{"sound::Delete", on_delete},
    ActionHandler{"sound::Crop", on_crop},
    ActionHandler{"sound::Silence", on_silence},
    ActionHandler{"sound::InsertSilence", on_insert_silence},
    ActionHandler{"sound::Split", on_split},
    ActionHandler{"sound::SelectAll", on_select_all},
    ActionHandler{"sound::Deselect", on_deselect},
    ActionHandler{"sound::Cancel", on_cancel},
    ActionHandler{"sound::ZoomIn", on_zoom_in},
    ActionHandler{"sound::ZoomOut", on_zoom_out},
    ActionHandler{"sound::ZoomAll", on_zoom_all},
    ActionHandler{"sound::ZoomSelection", on_zoom_selection},
    ActionHandler{"sound::GoStart", on_go_start},
    ActionHandler{"sound::GoEnd", on_go_end},
    ActionHandler{"sound::Back", on_back},
    ActionHandler{"sound::Forward", on_forward},
    ActionHandler{"sound::WaveView", on_wave_view},
    ActionHandler{"sound::MixView", on_mix_view},
    ActionHandler{"sound::ToggleSpectrum", on_toggle_spectrum},
    ActionHandler{"sound::TogglePanels", on_toggle_panels},
    ActionHandler{"sound::ToggleMode", on_toggle_mode},
    ActionHandler{"sound::ToggleSnap", on_toggle_snap},
    ActionHandler{"sound::ToggleRipple", on_toggle_ripple},
    ActionHandler{"sound::ShowStart", on_show_start},
    ActionHandler{"sound::NewSession", on_new_session},
    ActionHandler{"sound::OpenDemo", on_open_demo},
    ActionHandler{"shell::CloseDocument", on_close_document},
    ActionHandler{"sound::PlayPause", on_play_pause},
    ActionHandler{"sound::Stop", on_stop},
    ActionHandler{"sound::Record", on_record},
    ActionHandler{"sound::ToggleLoop", on_toggle_loop},
    ActionHandler{"sound::TogglePunch", on_toggle_punch},
    ActionHandler{"sound::ToggleMetronome", on_toggle_metronome},
    ActionHandler{"sound::Save", on_save},
    ActionHandler{"sound::SaveAs", on_save_as},
    ActionHandler{"sound::Open", on_open},
    ActionHandler{"sound::InsertAudio", on_insert_audio},
    ActionHandler{"sound::AddMarker", on_add_marker},
    ActionHandler{"sound::ImportMarkers", on_import_markers},
    ActionHandler{"sound::ExportMarkers", on_export_markers},
    ActionHandler{"sound::CaptureNoise", on_capture_noise},
    ActionHandler{"sound::FixRecording", on_fix_recording},
    ActionHandler{"sound::Analyze", on_analyze},
    ActionHandler{"sound::OpenEffect", on_open_effect},
    ActionHandler{"sound::AddTrack", on_add_track},
    ActionHandler{"sound::NewFile", on_new_file},
    ActionHandler{"sound::Export", on_export},
    ActionHandler{"sound::Convert", on_convert},
    ActionHandler{"sound::FileInfo", on_file_info},
    ActionHandler{"sound::Generate", on_generate},
    ActionHandler{"sound::MixToFile", on_mix_to_file},
    ActionHandler{"sound::Batch", on_batch},
    ActionHandler{"sound::Transcribe", on_transcribe},
};

}  // namespace

std::span<const ActionHandler> action_handlers() {
    return HANDLERS;
}

const ActionHandler* find_handler(std::string_view action) {
    const auto* found = std::ranges::find(HANDLERS, action, &ActionHandler::action);
    return found == HANDLERS.end() ? nullptr : found;
}

bool run_action(const fw::WeakEntity<Editor>& editor, fw::App& app, std::string_view action,
                const CommandContext& context, std::uint8_t payload) {
    const ActionHandler* handler = find_handler(action);
    if (handler == nullptr) {
        return false;
    }
    // A released editor ("entity released") makes the action do nothing.
    // Asked from inside the editor's own update, the run waits for it to end,
    // so it holds copies: the row is the table's, the collaborators live as
    // longer than the editor.
    const auto ran =
        editor.update(app, [handler, context, payload](Editor& leased, EditorContext& cx) {
            base::log::debug(LOG_TARGET, "command {}", handler->action);
            handler->run(Invocation{leased, cx, context, payload});
        });
    return ran.has_value();
}

}  // namespace sound_app::editor::commands
