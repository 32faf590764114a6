#pragma once
// The editor's end of every tool call: it finds the editor, reads the
// arguments, checks them against the document in view and answers at once,
// proposes a change for the user to approve, or refuses. It changes nothing
// itself.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/shell/ai/outcome.hpp"

namespace shell::ai {

using EditorEntity = fw::Entity<sound_app::editor::Editor>;

// The editor of the main window, or "The app's window is not open.".
std::expected<EditorEntity, assistant::ToolError> find_editor(fw::App& app);

// On the UI thread; never fails itself: every refusal is a `ToolError`.
Dispatched dispatch(ToolCall call, fw::App& app);

// The data rows of the read tools, at most `LIST_LIMIT` each.
inline constexpr std::size_t LIST_LIMIT = 5000;
base::json::Value track_rows(const session::Session& session);
base::json::Value clip_rows(const session::Session& session,
                            const std::vector<std::uint64_t>& missing_media);
base::json::Value marker_rows(const std::vector<session::Shared<session::Marker>>& markers,
                              std::uint32_t rate);
base::json::Value effect_rows();

namespace refusal {
inline constexpr std::string_view NO_WINDOW = "The app's window is not open.";
inline constexpr std::string_view NO_SUCH_TOOL = "This app has no such tool.";
inline constexpr std::string_view NOTHING_OPEN =
    "Nothing is open. Ask the user to open a recording or a session.";
inline constexpr std::string_view NOT_A_FILE =
    "This works on a single file; the document in view is a multitrack session.";
inline constexpr std::string_view NOT_A_SESSION =
    "The document in view is a single file, not a session.";
inline constexpr std::string_view POINTS = "points is 1 to 400.";
inline constexpr std::string_view SESSION_WHOLE =
    "A session is measured whole; leave out start and end.";
inline constexpr std::string_view MODES = "mode is delete, trim or silence.";
inline constexpr std::string_view MARKER_NAME = "Give the marker a name.";
inline constexpr std::string_view NAME_TRACK = "In a session, name the track (from list_tracks).";
inline constexpr std::string_view NO_TRACK = "No track has that id; call list_tracks.";
inline constexpr std::string_view NOT_LIVE =
    "This effect changes the length and cannot run live on a track.";
inline constexpr std::string_view TRACK_FULL =
    "A track holds at most {n} effects and this one is full; remove one first.";
inline constexpr std::string_view NOT_HERE =
    "The app cannot do this yet; ask the user to do it in the app.";
}  // namespace refusal

}  // namespace shell::ai
