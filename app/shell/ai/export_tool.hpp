#pragma once
// The assistant's export: the preset it names among those available now, and
// the approved action that runs the editor's export (the user picks the
// file) and answers when the files are written.

#include <expected>
#include <optional>
#include <string_view>

#include "app/editor/commands/export.hpp"
#include "app/shell/ai/edits.hpp"
#include "app/shell/ai/outcome.hpp"
#include "sound/codecs/export/export_format.hpp"

namespace shell::ai {

namespace answer {
inline constexpr std::string_view NO_SUCH_FORMAT =
    "That format is not available here; see the list in the tool's description.";
inline constexpr std::string_view EXPORT_FAILED = "The export failed: ";
}  // namespace answer

// The preset `id` names ("wav24" when none is given) among the presets of
// this run; MP3 ones only while the encoder library is found.
std::expected<codec::ExportPreset, assistant::ToolError> export_preset(
    std::optional<std::string_view> id);

// "Exported {n} file(s)." or `failed` "The export failed: {reason}".
assistant::ToolResult export_answer(const sound_app::editor::commands::ExportOutcome& outcome);

// Checks that the document is still the one in view, then asks for the file
// and exports; a dismissed prompt leaves the call to be answered `cancelled`.
ApplyAction export_edit(EditTarget target, sound_app::editor::commands::ExportChoice choice);

}  // namespace shell::ai
