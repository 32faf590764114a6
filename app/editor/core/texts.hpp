#pragma once
// The editor core's own texts in English. They are fixed texts: undo steps
// refer to them without copying. What the user reads goes through `tr`, the
// interface's lookup of each in the current language.

#include <string>
#include <string_view>

#include "sound/document/check.hpp"
#include "sound/document/session.hpp"
#include "sound/dsp/loudness/normalize.hpp"

namespace sound_app::editor::texts {

inline constexpr std::string_view OPENED = "Opened";
// {name} is the file name of a project being read.
inline constexpr std::string_view OPENING = "Opening {name}…";
// {name} is the document's display name.
inline constexpr std::string_view SAVE_CHANGES = "Save the changes to “{name}”?";
inline constexpr std::string_view SAVE = "Save";
inline constexpr std::string_view DONT_SAVE = "Don’t save";
inline constexpr std::string_view CANCEL = "Cancel";
inline constexpr std::string_view MEDIA_MISSING =
    "Some audio files were not found. Click the warning below to find them.";

inline constexpr std::string_view UNTITLED = "Untitled";
inline constexpr std::string_view UNTITLED_SESSION = "Untitled session";
// {n} is the chapter's position from 1.
inline constexpr std::string_view CHAPTER = "Chapter {n}";
// Why a file did not open.
inline constexpr std::string_view COULD_NOT_OPEN = "The file could not be opened.";
inline constexpr std::string_view TOO_NEW =
    "This file was made by a newer version. Update the app to open it.";
inline constexpr std::string_view OTHER_APP = "This file belongs to another app of the suite.";
inline constexpr std::string_view NOT_SUPPORTED = "This kind of file cannot be opened here.";
inline constexpr std::string_view TOO_LARGE = "The file is too large to open.";
inline constexpr std::string_view MORE_THAN_TWO_CHANNELS =
    "This file had more than two channels; it opened as stereo. Save As keeps the original.";
// {count} is the number of markers past the 20,000 a document holds, or of
// chapters past the 999 read.
inline constexpr std::string_view MARKERS_LEFT_OUT =
    "This file has more markers than can be opened; {count} of them were left out. Save As "
    "keeps the original.";
// {format} is "OPUS", "MP3" or "M4A".
inline constexpr std::string_view SAVE_OVER_LOSSY = "Save over the {format} file?";
inline constexpr std::string_view SAVE_OVER_LOSSY_DETAIL =
    "Saving compresses the {format} file again, which lowers its sound quality a little every "
    "time. Save a copy to keep the original as it is.";
inline constexpr std::string_view SAVE_A_COPY = "Save a copy…";
inline constexpr std::string_view REPLACE = "Replace";
inline constexpr std::string_view CANNOT_WRITE_FORMAT =
    "This format cannot be written; choose WAV, FLAC or AIFF.";
// {name} is the file name written.
inline constexpr std::string_view SAVED_AS = "Saved as {name}";
// {reason} is the writer's error.
inline constexpr std::string_view SAVING_FAILED = "Saving failed: {reason}";
// {name} is the file written; {reason} the writer's or the mix's error.
inline constexpr std::string_view EXPORTED = "Exported: {name}";
// {lufs} is the loudness a match reached, {ceiling} the true-peak ceiling
// that held it short of its target; both with one decimal.
inline constexpr std::string_view CEILING_HELD =
    "Reached {lufs} LUFS: the {ceiling} dBTP ceiling allows no louder";
// {notice} tells the loudness that the true-peak ceiling held the file to.
inline constexpr std::string_view EXPORTED_SHORT_OF_TARGET = "Exported: {name}. {notice}";
// The same of a session mixed into a new file named {name}.
inline constexpr std::string_view MIXED_SHORT_OF_TARGET = "Mixed into {name}. {notice}";
inline constexpr std::string_view MIX_TO_NEW_FILE = "Mix to new file";
inline constexpr std::string_view EXPORTING = "Exporting";
inline constexpr std::string_view EXPORT_FAILED = "Export failed: {reason}";
inline constexpr std::string_view NO_SINGLE_FILE =
    "No single file is open. Double-click a clip to open its file.";
inline constexpr std::string_view FILE_MISSING = "File missing";
inline constexpr std::string_view FIND_FILES = "Find files";
inline constexpr std::string_view DIFFERENT_AUDIO =
    "That file holds different audio; choose the original.";
inline constexpr std::string_view INSERT_AUDIO = "Insert audio";
inline constexpr std::string_view DEMO_TITLE = "Morning Show, Episode 3";
// {error} is why the demo's files could not be written.
inline constexpr std::string_view DEMO_FAILED = "The demo session could not be made: {error}";
inline constexpr std::string_view UNSAVED_WORK_FOUND = "Unsaved work was found";
// {app} is the program's name, {name} the kept documents' names.
inline constexpr std::string_view UNSAVED_WORK_DETAIL =
    "{app} closed before {name} was saved. Open what was kept?";
inline constexpr std::string_view OPEN = "Open";
inline constexpr std::string_view THROW_AWAY = "Throw away";
inline constexpr std::string_view DECIDE_LATER = "Decide later";
// {name} is the kept document's name.
inline constexpr std::string_view RECOVERED = "{name} (recovered)";
// A new session's default tracks; {n} is the track's number.
inline constexpr std::string_view TRACK_VOICE = "Voice";
inline constexpr std::string_view TRACK_MUSIC = "Music";
inline constexpr std::string_view TRACK_SOUND_EFFECTS = "Sound effects";
inline constexpr std::string_view TRACK_NUMBERED = "Track {n}";
// The names a new session's tracks get.
session::DefaultTrackNames default_track_names();

// The interface layer's lookup of one of the editor's English texts in the
// current language. The tables lie above the core, so the lookup is handed
// down at start-up; until then, and for a text it does not know, the
// English stands. Installed once on the UI thread before any text is read.
using Translate = std::string_view (*)(std::string_view english);
void set_translate(Translate translate);
// The text in the current language.
std::string_view tr(std::string_view english);

// What is told of a match the ceiling held short, in the current language.
std::string ceiling_notice(const dsp::CeilingHold& held);

// `text` with its first `placeholder` replaced by `value`.
std::string fill(std::string_view text, std::string_view placeholder, std::string_view value);

// The sentences a refused edit is answered with.
const session::document::CheckTexts& check_texts();

}  // namespace sound_app::editor::texts
