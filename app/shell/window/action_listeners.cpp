#include "app/shell/window/action_listeners.hpp"

#include <memory>
#include <utility>

#include "app/editor/commands/engine_transport.hpp"
#include "app/editor/commands/fixes.hpp"
#include "app/editor/commands/listeners.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/actions.hpp"
#include "app/speech/transcription_editor.hpp"

namespace shell::window {

namespace {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
namespace commands = sound_app::editor::commands;

// The sheets are not built yet: their actions reach the editor's table and
// open nothing.
struct Sheets final : commands::SheetOpener {
    void new_session(Editor&, EditorContext&) override {}
    void new_file(Editor&, EditorContext&) override {}
    void export_file(Editor&, EditorContext&) override {}
    void convert(Editor&, EditorContext&) override {}
    void file_info(Editor&, EditorContext&) override {}
    void generate(Editor&, EditorContext&) override {}
    void batch(Editor&, EditorContext&) override {}
    void effect(Editor&, EditorContext&, std::uint8_t) override {}
};

// The document tools the editor core and the speech module have; markers
// come with their own module.
struct Tools final : commands::DocumentTools {
    void add_marker(Editor&, EditorContext&) override {}
    void import_markers(Editor&, EditorContext&) override {}
    void export_markers(Editor&, EditorContext&) override {}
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
