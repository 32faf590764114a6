#pragma once
// What the convert, clip time, info and name sheets hand over when they
// are confirmed, and what their openers read from the active document.
// The edits look the document up again: a sheet holds a copy taken at
// opening.

#include <cstdint>
#include <optional>
#include <string>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/rename_opener.hpp"

namespace sound_app::editor::commands {

// ---- Openers' values

// The active single file's rate and channels as the convert sheet starts
// (1 for none or one channel, else 2); none for a session or nothing open.
struct ConvertStart {
    std::uint32_t rate = 0;
    std::size_t channels = 0;
};
std::optional<ConvertStart> convert_start(const Editor& editor);

// The clip the clip time button opens: the first selected clip of the
// active session with its stretch and pitch. With no document or no clip
// selected it toasts "Click a clip first." and gives none; a single file or
// a clip no track holds gives none silently.
struct ClipTimeStart {
    std::uint64_t clip = 0;
    double stretch = 1;
    double pitch_semitones = 0;
};
std::optional<ClipTimeStart> clip_time_start(Editor& editor);

// The active document's four tags (each cut to 16384 characters) and its
// cover; none with nothing open.
struct InfoValues {
    session::document::Tags tags;
    std::optional<session::document::Picture> cover;
};
std::optional<InfoValues> info_start(const Editor& editor);

// ---- Confirmed values

// Converts the active single file in the background as the step "Sample
// rate and channels"; a session or nothing open does nothing.
void start_convert(Editor& editor, EditorContext& cx, std::size_t channels, std::uint32_t rate);

// The clip's stretch (held within 0.25 to 4) and pitch (-24 to +24
// semitones) as the step "Speed and pitch"; its length follows the factor.
void apply_clip_time(Editor& editor, EditorContext& cx, std::uint64_t clip, double stretch,
                     double pitch_semitones);

// The tags and cover as the step "File info"; unchanged values add none.
void apply_info_sheet(Editor& editor, EditorContext& cx, const InfoValues& values);

// A renamed track (by id, sessions only) or marker (by index) as the step
// "Rename"; an id or index not found adds none.
void apply_name(Editor& editor, EditorContext& cx, RenameTarget target, std::uint64_t value,
                const std::string& name);
// The name the sheet starts with: the track's or marker's present name;
// none when there is no such track or marker.
std::optional<std::string> current_name(const Editor& editor, RenameTarget target,
                                        std::uint64_t value);

// A chosen cover file read as a picture: none when it cannot be read, is
// larger than 8 MiB (not read at all) or is neither a JPEG nor a PNG.
std::optional<session::document::Picture> read_cover_file(const std::filesystem::path& path);

}  // namespace sound_app::editor::commands
