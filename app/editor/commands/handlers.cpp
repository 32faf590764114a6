/*
 * Finds the function that answers an action by the action's runtime type and runs it on the
 * editor. Each table row ties a type to its name, its handler and a function that reads its
 * payload. A run looks up the row, reads the payload, and then enters the editor's update, where
 * the handler gets the editor, its context, the collaborators and the payload as one Invocation.
 * The handlers defined here hold little logic and pass the work to the editor or to the sheets,
 * transport and tools collaborators. A new action needs both a handler and a row in the table.
 */
#include "app/editor/commands/handlers.hpp"

#include <algorithm>
#include <array>

#include "app/actions/actions.hpp"

#include "app/editor/commands/editing.hpp"
#include "app/editor/commands/texts.hpp"
#include "app/editor/commands/view_commands.hpp"
#include "base/log.hpp"

namespace sound_app::editor::commands {

namespace {

constexpr std::string_view LOG_TARGET = "sound_app::editor::commands";

// The one byte an action of type `A` carries to its handler.
template <class A>
std::uint8_t payload_of(const fw::Action& action) {
    // Decided at compile time by whether the action type declares a payload_type, so a unit action
    // needs no value member.
    if constexpr (requires { typename A::payload_type; }) {
        // The unchecked downcast holds only because the row was picked by the action's own type;
        // calling this with another action would be undefined behaviour. A value over 255 would
        // lose its upper bits.
        return static_cast<std::uint8_t>(static_cast<const A&>(action).value);
    } else {
        return 0;
    }
}

// The row answering actions of type `A`.
template <class A>
ActionHandler answer(Handler run) {
    // Type, name and payload reader all come from the same A, so a row cannot mix two actions. The
    // handler is the one part given by hand, and the compiler does not check that it belongs to A.
    return ActionHandler{typeid(A), A::action_name, run, payload_of<A>};
}

// Shared by Save and Save As, which differ only in the flag. Without an active document it does
// nothing, and the empty callback means that nothing more is run from here after the save.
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
    // This check guards the dereference of active below, which needs a document to be open.
    if (run.editor.active_document() != nullptr) {
        run.editor.request_close_document(run.cx, *run.editor.active);
    }
}
// This and the other transport handlers pass the call on without asking whether a document is
// open, so that case is left to the collaborator.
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
// Like the transport handlers, those that use the tools collaborator make no check of their own
// before the call.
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
    // Of the handlers defined here, only this one reads the payload; it tells the sheet which
    // effect to open.
    run.context.sheets.effect(run.editor, run.cx, run.payload);
}
void on_add_track(const Invocation& run) {
    // Looked up on each run instead of being kept, so a change of the current texts shows at the
    // next added track.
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

// Made on first use, so no other static's start-up reads it unmade.
const auto& handlers() {
    // The array's length is deduced from the rows, so adding one needs no count to be changed.
    // Each action type should appear once, because the lookup stops at the first match and a
    // second row would never run.
    static const std::array HANDLERS{
        answer<sound::Undo>(on_undo),
        answer<sound::Redo>(on_redo),
        answer<sound::Cut>(on_cut),
        answer<sound::Copy>(on_copy),
        answer<sound::Paste>(on_paste),
        answer<sound::MixPaste>(on_mix_paste),
        answer<sound::Delete>(on_delete),
        answer<sound::Crop>(on_crop),
        answer<sound::Silence>(on_silence),
        answer<sound::InsertSilence>(on_insert_silence),
        answer<sound::Split>(on_split),
        answer<sound::SelectAll>(on_select_all),
        answer<sound::Deselect>(on_deselect),
        answer<sound::Cancel>(on_cancel),
        answer<sound::ZoomIn>(on_zoom_in),
        answer<sound::ZoomOut>(on_zoom_out),
        answer<sound::ZoomAll>(on_zoom_all),
        answer<sound::ZoomSelection>(on_zoom_selection),
        answer<sound::GoStart>(on_go_start),
        answer<sound::GoEnd>(on_go_end),
        answer<sound::Back>(on_back),
        answer<sound::Forward>(on_forward),
        answer<sound::WaveView>(on_wave_view),
        answer<sound::MixView>(on_mix_view),
        answer<sound::ToggleSpectrum>(on_toggle_spectrum),
        answer<sound::TogglePanels>(on_toggle_panels),
        answer<sound::ToggleMode>(on_toggle_mode),
        answer<sound::ToggleSnap>(on_toggle_snap),
        answer<sound::ToggleRipple>(on_toggle_ripple),
        answer<sound::ShowStart>(on_show_start),
        answer<sound::NewSession>(on_new_session),
        answer<sound::OpenDemo>(on_open_demo),
        answer<shell::CloseDocument>(on_close_document),
        answer<sound::PlayPause>(on_play_pause),
        answer<sound::Stop>(on_stop),
        answer<sound::Record>(on_record),
        answer<sound::ToggleLoop>(on_toggle_loop),
        answer<sound::TogglePunch>(on_toggle_punch),
        answer<sound::ToggleMetronome>(on_toggle_metronome),
        answer<sound::Save>(on_save),
        answer<sound::SaveAs>(on_save_as),
        answer<sound::Open>(on_open),
        answer<sound::InsertAudio>(on_insert_audio),
        answer<sound::AddMarker>(on_add_marker),
        answer<sound::ImportMarkers>(on_import_markers),
        answer<sound::ExportMarkers>(on_export_markers),
        answer<sound::CaptureNoise>(on_capture_noise),
        answer<sound::FixRecording>(on_fix_recording),
        answer<sound::Analyze>(on_analyze),
        answer<sound::OpenEffect>(on_open_effect),
        answer<sound::AddTrack>(on_add_track),
        answer<sound::NewFile>(on_new_file),
        answer<sound::Export>(on_export),
        answer<sound::Convert>(on_convert),
        answer<sound::FileInfo>(on_file_info),
        answer<sound::Generate>(on_generate),
        answer<sound::MixToFile>(on_mix_to_file),
        answer<sound::Batch>(on_batch),
        answer<sound::Transcribe>(on_transcribe),
    };
    return HANDLERS;
}

}  // namespace

// The span stays valid until the program ends, since it views the static table and not a copy.
std::span<const ActionHandler> action_handlers() {
    return handlers();
}

// Compares the type of each row in turn, which is cheap for a table this small and leaves the row
// order free to follow the menus. The returned pointer refers to the static table, so callers may
// keep it and must not free it.
const ActionHandler* find_handler(std::type_index type) {
    const auto& rows = handlers();
    const auto* found = std::ranges::find(rows, type, &ActionHandler::type);
    return found == rows.end() ? nullptr : found;
}

bool run_action(const fw::WeakEntity<Editor>& editor, fw::App& app, const fw::Action& action,
                const CommandContext& context) {
    // Looked up before the editor is touched, so an action without a row returns false and writes
    // no log line.
    const ActionHandler* handler = find_handler(action.type());
    if (handler == nullptr) {
        return false;
    }
    // Read here and not inside the closure, because the action is only borrowed for this call and
    // a run that waits could outlast it.
    const std::uint8_t payload = handler->payload(action);
    // A released editor ("entity released") makes the action do nothing.
    // Asked from inside the editor's own update, the run waits for it to end,
    // so it holds copies: the row is the table's, the collaborators live as
    // longer than the editor.
    const auto ran =
        editor.update(app, [handler, context, payload](Editor& leased, EditorContext& cx) {
            // Logged inside the update and before the handler, so a released editor leaves no
            // line, while a handler that fails midway still has one.
            base::log::debug(LOG_TARGET, "command {}", handler->action);
            handler->run(Invocation{leased, cx, context, payload});
        });
    return ran.has_value();
}

}  // namespace sound_app::editor::commands
