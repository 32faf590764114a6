/*
 * Gathers the wording of playback and recording as constants in English, which callers pass
 * through tr when they show them. Words in braces are placeholders that the code showing the text
 * must fill, so a changed wording has to keep them letter for letter.
 */
#pragma once
// What playback and recording tell the user, and the log target they use.

#include <string_view>

#include "app/editor/core/texts.hpp"

namespace sound_app::editor::play::texts {

// The editor's lookup of these texts in the interface language.
using editor::texts::tr;

// meters.cpp passes the same target as a literal; both have to agree for the messages to stay
// together in the log.
inline constexpr std::string_view LOG_TARGET = "sound_app::editor::play";

inline constexpr std::string_view SPEAKERS_FAILED =
    "The speakers could not be opened. Check the output in Settings, Audio.";
inline constexpr std::string_view NOT_PREPARED = "This could not be prepared for playback.";
inline constexpr std::string_view DEVICE_LOST =
    "The audio device went away, so playback stopped. Play again to use the system's device.";
inline constexpr std::string_view ADD_TRACK = "Add a track to record onto.";
inline constexpr std::string_view SELECT_PUNCH =
    "Select the part of the timeline to record over first.";
inline constexpr std::string_view NO_MICROPHONE = "No microphone was found.";
inline constexpr std::string_view MICROPHONE_DENIED =
    "Access to the microphone is turned off. Allow it in the system settings under Privacy, "
    "Microphone.";
inline constexpr std::string_view RECORDING_FAILED = "Recording could not start.";
// The placeholder stands inside the quotation marks, so the value filled in must not bring its
// own.
inline constexpr std::string_view TAKE_NOT_FINISHED =
    "The recording could not be finished. What was recorded is kept in “{name}”.";
inline constexpr std::string_view STOPPED_EARLY =
    "The recording stopped early: the disk is full or the file reached its size limit. What was "
    "recorded is kept.";
inline constexpr std::string_view INPUT_DROPPED =
    "{seconds} seconds of the recording are missing: the disk did not keep up with the "
    "microphone.";
inline constexpr std::string_view NOTHING_RECORDED = "Nothing was recorded.";
inline constexpr std::string_view MONITOR_OFF =
    "Hear yourself is off for this take: the microphone and the speakers run at different "
    "sample rates.";
inline constexpr std::string_view RECORDING_SAVED = "Recording saved: {name}";
inline constexpr std::string_view QUIET_INPUT =
    "Your microphone sounds very quiet. Check the input in Settings.";
inline constexpr std::string_view DID_NOT_WORK = "That did not work.";
inline constexpr std::string_view RECORD_LABEL = "Record";
inline constexpr std::string_view RECORDING_WORD = "Recording";
// Used as a path component beside the document and not passed through tr there, so the folder has
// the same name in each interface language.
inline constexpr std::string_view RECORDINGS_FOLDER = "Recordings";
// default_take_folder fills in the app's name and uses the result as a folder name.
inline constexpr std::string_view APP_RECORDINGS_FOLDER = "{app} Recordings";

}  // namespace sound_app::editor::play::texts
