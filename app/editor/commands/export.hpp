#pragma once
// Export: the active document written to a file the user picks, a session
// mixed down, in a chosen format with an optional loudness target, tags,
// a marker list, chapters and one file per track of a session (stems).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/document/media_cache.hpp"

namespace sound_app::editor::commands {

// What the export sheet (or an assistant) chose.
struct ExportChoice {
    codec::ExportFormat format;
    std::optional<session::LoudnessTarget> loudness;
    bool stems = false;  // one more file per track of a session
    bool marker_list = false;
    bool chapters = false;
    session::document::Tags tags;  // the document's cover picture goes with them
};

// The code the export and batch sheets keep for "Keep as is".
inline constexpr std::uint8_t NO_LOUDNESS_TARGET = 255;
// The target of a loudness preset code 0..4; none for any other code.
std::optional<session::LoudnessTarget> loudness_of_code(std::uint8_t code);
// The code whose target is exactly `target`; NO_LOUDNESS_TARGET otherwise.
std::uint8_t code_of_loudness(const std::optional<session::LoudnessTarget>& target);

// What an export wrote: the paths, in the order written, and, when the
// true-peak ceiling held the loudness short of the target, the sentence that
// tells how loud the file is.
struct Exported {
    std::vector<std::filesystem::path> paths;
    std::string notice{};
};
// What was written, or the reason the export failed.
using ExportOutcome = std::expected<Exported, std::string>;
// Runs once on the UI thread when the export has ended; it is dropped
// unrun when the user cancels the save prompt or nothing is open.
using ExportDone = fw::Fn<void(const ExportOutcome&, fw::App&)>;

// Asks for the target with the save prompt (the document's name with the
// format's extension, in its file's folder, else the Documents folder), then
// writes in the background: "Exported: {name}" (followed by the notice when
// the ceiling held the loudness short) or the sticky
// "Export failed: {reason}". Nothing without an active document.
void export_active(Editor& editor, EditorContext& cx, ExportChoice choice, ExportDone done = {});

// The chosen path with the format's extension: kept when its own extension
// equals it ignoring case, otherwise replaced or added.
std::filesystem::path with_export_extension(const std::filesystem::path& chosen,
                                            std::string_view extension);

// The folder the save prompt of an export or a marker list opens in: the
// document's own, else the user's Documents folder, else the temporary one.
std::filesystem::path export_folder(const std::optional<std::filesystem::path>& document_path);

// A track name made safe inside a file name: letters and digits of any
// script, "-" and spaces stay, every other character becomes "_".
std::string cleaned_track_name(std::string_view name);

// What the background job owns: the single file's audio or a copy of the
// session with the render state its media are decoded into.
struct ExportWork {
    std::variant<session::document::SharedAudio, session::Session> source;
    std::shared_ptr<session::GuardedMediaCache> render_state;
    codec::ExportRequest request;
    std::optional<session::LoudnessTarget> loudness;
    bool stems = false;
};
// The background body: the audio or the mix with the marker list beside it
// when asked, then each stem rendered and written before the next is
// rendered, so at most one stem is in memory.
ExportOutcome run_export_job(const std::filesystem::path& path, const ExportWork& work);

}  // namespace sound_app::editor::commands
