#include "app/shell/window/action_listeners.hpp"

#include <memory>
#include <utility>

#include "app/editor/commands/engine_transport.hpp"
#include "app/editor/commands/fixes.hpp"
#include "app/editor/commands/listeners.hpp"
#include "app/editor/commands/markers.hpp"
#include "app/editor/commands/new_documents.hpp"
#include "app/editor/commands/rack.hpp"
#include "app/editor/sheets/new_file_sheet.hpp"
#include "app/editor/sheets/new_session_sheet.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/actions.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/speech/transcription_editor.hpp"

namespace shell::window {

namespace {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
namespace commands = sound_app::editor::commands;
namespace sheets = sound_app::editor::sheets;

// Runs `body` in the registered editor; nothing when there is none.
template <class F>
void in_editor(fw::App& app, F body) {
    if (auto editor = sound_app::editor::EditorGlobal::get(app)) {
        editor->update(app, [&](Editor& e, EditorContext& cx) { body(e, cx); });
    }
}

// Opens a sheet in the main window once the update that asked has ended.
template <class Open>
void in_main_window(fw::App& app, Open open) {
    app.defer([open = std::move(open)](fw::App& a) mutable {
        if (const auto* main = a.try_global<MainWindow>()) {
            (void)main->handle.update(a, [&](fw::Window& w, fw::App& inner) { open(w, inner); });
        }
    });
}

// The sheets built so far open from their actions; the others' actions
// reach the editor's table and open nothing yet.
struct Sheets final : commands::SheetOpener {
    void new_session(Editor&, EditorContext& cx) override {
        in_main_window(cx.app(), [](fw::Window& w, fw::App& a) {
            sheets::open_new_session_sheet(
                settings::app_part(a), w, a,
                [](fw::Window&, fw::App& inner, const sheets::NewSessionValues& values) {
                    in_editor(inner, [&](Editor& e, EditorContext& ecx) {
                        commands::create_session(e, ecx, values.sample_rate, values.tracks);
                    });
                });
        });
    }
    void new_file(Editor&, EditorContext& cx) override {
        in_main_window(cx.app(), [](fw::Window& w, fw::App& a) {
            sheets::open_new_file_sheet(
                settings::app_part(a), w, a,
                [](fw::Window&, fw::App& inner, const sheets::NewFileValues& values) {
                    in_editor(inner, [&](Editor& e, EditorContext& ecx) {
                        commands::create_file(e, ecx, values.sample_rate,
                                              values.stereo ? commands::FileChannels::Stereo
                                                            : commands::FileChannels::Mono);
                    });
                });
        });
    }
    void export_file(Editor&, EditorContext&) override {}
    void convert(Editor&, EditorContext&) override {}
    void file_info(Editor&, EditorContext&) override {}
    void generate(Editor&, EditorContext&) override {}
    void batch(Editor&, EditorContext&) override {}
    // A session takes the effect on its selected track at once; the
    // effect's sheet is not built yet, so a file's choice stops here.
    void effect(Editor& editor, EditorContext& cx, std::uint8_t kind) override {
        if (const auto chosen = dsp::EffectKind::from_number(kind)) {
            (void)commands::open_effect(editor, cx, *chosen);
        }
    }
};

// The document tools the editor core, the commands and the speech module
// have.
struct Tools final : commands::DocumentTools {
    void add_marker(Editor& editor, EditorContext& cx) override {
        commands::add_marker(editor, cx);
    }
    void import_markers(Editor& editor, EditorContext& cx) override {
        commands::on_import_markers(editor, cx);
    }
    void export_markers(Editor& editor, EditorContext& cx) override {
        commands::on_export_markers(editor, cx);
    }
    void capture_noise(Editor& editor, EditorContext& cx) override {
        commands::learn_noise(editor, cx);
    }
    void fix_recording(Editor& editor, EditorContext& cx) override {
        editor.fix_recording(cx, static_cast<std::size_t>(settings::app_part(cx.app()).loudness));
    }
    void analyze(Editor& editor, EditorContext& cx) override {
        editor.analyze(cx, sound_app::editor::AnalyzeRange::Selection);
    }
    void transcribe(Editor& editor, EditorContext& cx) override {
        ::transcribe::on_transcribe(editor, cx);
    }
};

const std::shared_ptr<const commands::CommandContext>& window_commands() {
    static Sheets sheets;
    static commands::EngineTransport transport;
    static Tools tools;
    static const auto context = std::make_shared<const commands::CommandContext>(
        commands::CommandContext{sheets, transport, tools});
    return context;
}

}  // namespace

fw::Div register_actions(fw::Div root, const fw::WeakEntity<Editor>& editor) {
    const auto& context = window_commands();
#define ACTION(ns, Name) root = commands::listen<ns::Name>(std::move(root), editor, context);
#define ACTION_WITH(ns, Name, Payload, doc) ACTION(ns, Name)
#include "app/shell/actions.def"
#undef ACTION
#undef ACTION_WITH
    return root;
}

std::vector<std::type_index> editor_action_types() {
    std::vector<std::type_index> types;
#define ACTION(ns, Name)                                            \
    if (commands::find_handler(ns::Name::action_name) != nullptr) { \
        types.emplace_back(typeid(ns::Name));                       \
    }
#define ACTION_WITH(ns, Name, Payload, doc) ACTION(ns, Name)
#include "app/shell/actions.def"
#undef ACTION
#undef ACTION_WITH
    return types;
}

}  // namespace shell::window
