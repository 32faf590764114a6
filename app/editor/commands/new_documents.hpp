#pragma once
// New documents from their sheets' values or the start screen's presets:
// an empty file and a session of plain tracks, each unsaved and shown.

#include <cstdint>

#include "app/editor/core/editor.hpp"

namespace sound_app::editor::commands {

enum class FileChannels : std::uint8_t { Mono, Stereo };

// An empty, unsaved file at `sample_rate` (0 counts as the editor's
// default rate), shown as the newest document.
void create_file(Editor& editor, EditorContext& cx, std::uint32_t sample_rate,
                 FileChannels channels);
// The new-file sheet's OK: the rate and channels become the stored defaults
// that the next sheet starts from, then the file is made as above.
void create_file_with_defaults(Editor& editor, EditorContext& cx, std::uint32_t sample_rate,
                               FileChannels channels);
// An unsaved session of `tracks` plain tracks (held within 1 to 16) at
// `sample_rate` (0 counts as the editor's default rate), shown as the
// newest document.
void create_session(Editor& editor, EditorContext& cx, std::uint32_t sample_rate,
                    std::uint32_t tracks);

}  // namespace sound_app::editor::commands
