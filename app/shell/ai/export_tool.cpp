/*
 * Turns an export the assistant asks for into a preset, an action and an answer. export_preset
 * settles the format; once approved, the export_edit action rechecks the document in view and
 * starts the editor's export, whose outcome export_answer puts into words.
 */
#include "app/shell/ai/export_tool.hpp"

#include <string>
#include <utility>

namespace shell::ai {

namespace commands = sound_app::editor::commands;
using sound_app::editor::Editor;
using sound_app::editor::EditorContext;

std::expected<codec::ExportPreset, assistant::ToolError> export_preset(
    std::optional<std::string_view> id) {
    // The list is read on each call, so a known id can still be refused while its preset is
    // unavailable.
    auto preset = codec::find_preset(codec::ExportFormat::presets(), id.value_or("wav24"));
    if (!preset) {
        return std::unexpected(assistant::ToolError{assistant::ToolErrorCode::InvalidArguments,
                                                    std::string(answer::NO_SUCH_FORMAT)});
    }
    return *preset;
}

assistant::ToolResult export_answer(const commands::ExportOutcome& outcome) {
    if (!outcome) {
        return std::unexpected(
            assistant::ToolError{assistant::ToolErrorCode::Failed,
                                 std::string(answer::EXPORT_FAILED) + outcome.error()});
    }
    std::string text = "Exported " + std::to_string(outcome->paths.size()) + " file(s).";
    if (!outcome->notice.empty()) {
        // The notice gets its full stop here: two paths and the notice "Peaks were limited" give
        // "Exported 2 file(s). Peaks were limited."
        text += " " + outcome->notice + ".";
    }
    return assistant::ToolOutput{.text = std::move(text)};
}

ApplyAction export_edit(EditTarget target, commands::ExportChoice choice) {
    return [target = std::move(target), choice = std::move(choice)](PendingCall pending,
                                                                    fw::App& app) mutable {
        // A gone editor releases `pending`, which answers `cancelled`.
        (void)target.editor.update(app, [&](Editor& editor, EditorContext& cx) {
            const auto* document = editor.active_document();
            if (!target.document_present || document == nullptr ||
                document->id != target.document_id) {
                pending.reply(std::unexpected(assistant::ToolError{
                    assistant::ToolErrorCode::Failed, std::string(answer::NOT_IN_VIEW)}));
                return;
            }
            // `choice` is moved out, so the action can run only once. The callback holds its own
            // copy of `pending` because the outcome comes after this update has returned.
            commands::export_active(editor, cx, std::move(choice),
                                    [pending](const commands::ExportOutcome& outcome, fw::App&) {
                                        pending.reply(export_answer(outcome));
                                    });
        });
    };
}

}  // namespace shell::ai
