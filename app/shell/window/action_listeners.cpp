#include "app/shell/window/action_listeners.hpp"

#include <utility>

#include "app/editor/core/file_edits.hpp"
#include "app/editor/core/play/playback.hpp"
#include "app/shell/actions.hpp"

namespace shell::window {

namespace {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
namespace play = sound_app::editor::play;

constexpr double SKIP_SECONDS = 5.0;

std::uint64_t active_length(Editor& editor) {
    const auto* document = editor.active_document();
    return document == nullptr ? 0 : document->history.length_frames();
}

void close_active(Editor& editor, EditorContext& cx) {
    if (editor.active) {
        editor.request_close_document(cx, *editor.active);
    }
}

void save_active(Editor& editor, EditorContext& cx, Editor::SaveAs save_as) {
    if (const auto* document = editor.active_document()) {
        editor.save(cx, document->id, save_as, nullptr);
    }
}

void select_all(Editor& editor, EditorContext& cx) {
    if (editor.active_document() != nullptr) {
        editor.select(cx, sound_app::editor::fresh_selection(0, active_length(editor)));
    }
}

void toggle_panels(Editor& editor, EditorContext& cx) {
    editor.panels.panels_shown = !editor.panels.panels_shown;
    cx.notify();
}

// One row of the table: the action type and the editor command it runs.
struct Row {
    std::type_index type;
    fw::Div (*attach)(fw::Div root, const fw::WeakEntity<Editor>& editor);
};

template <class A, void (*Command)(Editor&, EditorContext&)>
fw::Div attach(fw::Div root, const fw::WeakEntity<Editor>& editor) {
    return std::move(root).on_action<A>([editor](const A&, fw::Window&, fw::App& app) {
        // A released editor fails quietly: the action is dropped.
        (void)editor.update(app, [](Editor& e, EditorContext& cx) { Command(e, cx); });
    });
}

template <class A, void (*Command)(Editor&, EditorContext&)>
Row row() {
    return {typeid(A), &attach<A, Command>};
}

#define COMMAND(name, body)                   \
    void name(Editor& e, EditorContext& cx) { \
        body;                                 \
    }

COMMAND(run_show_start, e.show_start_screen(cx))
COMMAND(run_open_demo, e.open_demo(cx))
COMMAND(run_open, e.prompt_open(cx))
COMMAND(run_save, save_active(e, cx, Editor::SaveAs::No))
COMMAND(run_save_as, save_active(e, cx, Editor::SaveAs::Yes))
COMMAND(run_record, play::start_recording(e, cx))
COMMAND(run_mix_to_file, e.mix_to_file(cx))
COMMAND(run_undo, e.step_history(cx, Editor::HistoryMove::Undo))
COMMAND(run_redo, e.step_history(cx, Editor::HistoryMove::Redo))
COMMAND(run_cut, e.copy(cx); e.delete_selection(cx))
COMMAND(run_copy, e.copy(cx))
COMMAND(run_paste, e.paste(cx, audio::PasteMode::Insert))
COMMAND(run_mix_paste, e.paste(cx, audio::PasteMode::Mix))
COMMAND(run_delete_selection, e.delete_selection(cx))
COMMAND(run_select_everything, select_all(e, cx))
COMMAND(run_deselect, e.deselect(cx))
COMMAND(run_play_pause, play::play_pause(e, cx))
COMMAND(run_stop, e.stop(cx))
COMMAND(run_go_start, e.set_playhead(cx, 0))
COMMAND(run_go_end, e.set_playhead(cx, active_length(e)))
COMMAND(run_back, play::move_playhead_by(e, cx, -SKIP_SECONDS))
COMMAND(run_forward, play::move_playhead_by(e, cx, SKIP_SECONDS))
COMMAND(run_zoom_in, e.zoom_by(cx, 2.0))
COMMAND(run_zoom_out, e.zoom_by(cx, 0.5))
COMMAND(run_wave_view, e.show_wave_view(cx))
COMMAND(run_mix_view, e.open_as_session(cx))
COMMAND(run_add_track, e.add_track(cx))
COMMAND(run_insert_audio, e.insert_audio(cx))
COMMAND(run_split, e.split(cx))
COMMAND(run_panels, toggle_panels(e, cx))
COMMAND(run_close_document, close_active(e, cx))

#undef COMMAND

// In the editor's order of actions; the commands that are not built yet
// have no row, so their keys and menu items reach nothing here.
const std::vector<Row>& table() {
    static const std::vector<Row> rows = {
        row<sound::ShowStart, run_show_start>(),
        row<sound::OpenDemo, run_open_demo>(),
        row<sound::Open, run_open>(),
        row<sound::Save, run_save>(),
        row<sound::SaveAs, run_save_as>(),
        row<sound::Record, run_record>(),
        row<sound::MixToFile, run_mix_to_file>(),
        row<sound::Undo, run_undo>(),
        row<sound::Redo, run_redo>(),
        row<sound::Cut, run_cut>(),
        row<sound::Copy, run_copy>(),
        row<sound::Paste, run_paste>(),
        row<sound::MixPaste, run_mix_paste>(),
        row<sound::Delete, run_delete_selection>(),
        row<sound::SelectAll, run_select_everything>(),
        row<sound::Deselect, run_deselect>(),
        row<sound::PlayPause, run_play_pause>(),
        row<sound::Stop, run_stop>(),
        row<sound::GoStart, run_go_start>(),
        row<sound::GoEnd, run_go_end>(),
        row<sound::Back, run_back>(),
        row<sound::Forward, run_forward>(),
        row<sound::ZoomIn, run_zoom_in>(),
        row<sound::ZoomOut, run_zoom_out>(),
        row<sound::WaveView, run_wave_view>(),
        row<sound::MixView, run_mix_view>(),
        row<sound::AddTrack, run_add_track>(),
        row<sound::InsertAudio, run_insert_audio>(),
        row<sound::Split, run_split>(),
        row<sound::TogglePanels, run_panels>(),
        row<shell::CloseDocument, run_close_document>(),
    };
    return rows;
}

}  // namespace

fw::Div register_actions(fw::Div root, const fw::WeakEntity<Editor>& editor) {
    for (const Row& r : table()) {
        root = r.attach(std::move(root), editor);
    }
    return root;
}

std::vector<std::type_index> editor_action_types() {
    std::vector<std::type_index> types;
    for (const Row& r : table()) {
        types.push_back(r.type);
    }
    return types;
}

}  // namespace shell::window
