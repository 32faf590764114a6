#pragma once
// The editor core's own texts in English. They are fixed texts: undo steps
// refer to them without copying. The interface-language tables replace them
// once they exist.

#include <string_view>

#include "sound/document/check.hpp"

namespace sound_app::editor::texts {

inline constexpr std::string_view OPENED = "Opened";
// {name} is the document's display name.
inline constexpr std::string_view SAVE_CHANGES = "Save the changes to “{name}”?";
inline constexpr std::string_view SAVE = "Save";
inline constexpr std::string_view DONT_SAVE = "Don’t save";
inline constexpr std::string_view CANCEL = "Cancel";
inline constexpr std::string_view MEDIA_MISSING =
    "Some audio files were not found. Click the warning below to find them.";

// The sentences a refused edit is answered with.
const document::CheckTexts& check_texts();

}  // namespace sound_app::editor::texts
