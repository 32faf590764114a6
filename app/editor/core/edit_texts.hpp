#pragma once
// The texts of the edit commands, gestures and timeline edits in English:
// undo labels and toasts. Fixed texts, which undo steps refer to without
// copying.

#include <string_view>

namespace sound_app::editor::texts {

inline constexpr std::string_view PASTE = "Paste";
inline constexpr std::string_view PASTE_OVER = "Paste over";
inline constexpr std::string_view DELETE = "Delete";
inline constexpr std::string_view DELETE_CLIP = "Delete clip";
inline constexpr std::string_view SPLIT = "Split";
inline constexpr std::string_view MOVE_CLIP = "Move clip";
inline constexpr std::string_view TRIM_CLIP = "Trim clip";
inline constexpr std::string_view CLIP_FADE = "Clip fade";
inline constexpr std::string_view CLIP_VOLUME = "Clip volume";
inline constexpr std::string_view MOVE_MARKER = "Move marker";
inline constexpr std::string_view VOLUME_POINT = "Volume point";
inline constexpr std::string_view PAN_POINT = "Pan point";
inline constexpr std::string_view EFFECT_POINT = "Change effect over time";

inline constexpr std::string_view COPIED = "Copied.";
inline constexpr std::string_view NOTHING_COPIED = "Nothing has been copied yet.";
inline constexpr std::string_view NO_CLIP_TO_SPLIT = "No clip under the playhead to split.";
inline constexpr std::string_view DID_NOT_WORK = "That did not work.";

}  // namespace sound_app::editor::texts
