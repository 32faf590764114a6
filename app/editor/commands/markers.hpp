#pragma once
// The marker commands: add a marker at the selection or the playhead, jump
// to a marker of the list, delete one, and carry the list out to a text file
// and back in. Every change of the list is one undo step.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace sound_app::editor::commands {

struct MarkerTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/commands/marker_texts.def"
#undef I18N_TEXT
    static const MarkerTexts& current();
    static const MarkerTexts& of(i18n::Language language);
};

// The family's texts of one language, in table order.
std::vector<ui::texts::NamedText> marker_texts(i18n::Language language);

// A new marker named "Marker {n}" (the first n from the list's length + 1
// that no marker has): at the playhead while playing or in a session, else
// over the file's selection. Undo step "Marker".
void add_marker(Editor& editor, EditorContext& cx);

// A row of the markers list: its index, start and end.
struct MarkerRow {
    std::size_t index = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};
// A single click selects a file marker's span, moves the playhead to its
// start and scrolls it into view; a double click is the caller's (the name
// sheet).
void jump_to_marker(Editor& editor, EditorContext& cx, const MarkerRow& row);

// Removes the marker at `index` (nothing past the end). Undo step "Delete
// marker".
void delete_marker(Editor& editor, EditorContext& cx, std::size_t index);

// Reads the marker list at `path` and adds its markers to the active
// document (a file's markers past its end are left out) as the step "Import
// markers", telling how many were added; a list that cannot be read is told
// and changes nothing.
void import_markers_from(Editor& editor, EditorContext& cx, const std::filesystem::path& path);

// The active document's markers as the text of a marker list, with the file
// name and folder a save prompt suggests; none without markers.
struct MarkerExport {
    std::string text;
    std::string suggested_name;
    std::filesystem::path suggested_folder;
};
std::optional<MarkerExport> marker_export(const Editor& editor);

// Writes the text in place of `target` only as a whole file, then tells
// "Saved as {name}" or "Saving failed: {reason}".
void write_marker_file(Editor& editor, EditorContext& cx, const std::filesystem::path& target,
                       const std::string& text);

// The actions "Import markers…" and "Export markers…": the file prompt,
// then the import or the write above on the document active when the
// answer arrives (the export writes the text made when asked).
void on_import_markers(Editor& editor, EditorContext& cx);
void on_export_markers(Editor& editor, EditorContext& cx);

}  // namespace sound_app::editor::commands
