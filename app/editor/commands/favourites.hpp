#pragma once
// The user's favourites: saved, renamed and deleted in the editor's list,
// which is written back to the data folder as a whole after each change,
// and a favourite put on a session's selected track.

#include <cstddef>
#include <string>
#include <vector>

#include "app/editor/core/editor.hpp"

namespace sound_app::editor::commands {

// Appends a user favourite of `items` named `name` (trimmed) and writes the
// list. An empty, too long or already used name, a favourite the next
// start would not read back (past 500 of the user's own or a file of
// 1 MiB) and a failed write are refused with a toast. Gives whether it was
// added.
bool save_favourite(Editor& editor, EditorContext& cx, std::string name,
                    std::vector<RackItem> items);
// Renames the user favourite at `index` on the same terms; a built-in one
// keeps its name.
bool rename_favourite(Editor& editor, EditorContext& cx, std::size_t index, std::string name);
// Removes the user favourite at `index` and writes the list; a built-in
// one, or an index past the end, changes nothing.
void delete_favourite(Editor& editor, std::size_t index);
// Adds the live items of the favourite at `index` to the session's
// selected track as one step; the items that change the length are left
// out and counted in a toast.
void apply_favourite_to_track(Editor& editor, EditorContext& cx, std::size_t index);

// The name sheet's favourite: the active file's rack saved under `name`,
// told in a toast.
void save_rack_favourite(Editor& editor, EditorContext& cx, std::string name);

}  // namespace sound_app::editor::commands
