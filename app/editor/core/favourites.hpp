#pragma once
// Named effect chains: the six built-in presets, then the user's favourites
// read from "favourites.json" in the data folder when the editor is made.
// The file is read entry by entry: a malformed entry is skipped alone.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/core/effect_chain.hpp"
#include "base/io_error.hpp"

namespace sound_app::editor {

struct Favourite {
    std::string name;
    std::vector<RackItem> items;
    // The id of a built-in preset, which cannot be removed; none for the
    // user's favourites.
    std::optional<std::string_view> preset_id;

    friend bool operator==(const Favourite&, const Favourite&) = default;
};

}  // namespace sound_app::editor

namespace sound_app::editor::favourites {

inline constexpr std::string_view FILE_NAME = "favourites.json";
// A larger file is not read at all.
inline constexpr std::uint64_t FILE_LIMIT = 1048576;
// Entries past this many are not read; bad entries count too.
inline constexpr std::size_t MAX_ENTRIES = 500;
inline constexpr std::size_t NAME_CHARS = 200;
inline constexpr std::size_t MAX_ITEMS = 64;
inline constexpr std::string_view LOG_TARGET = "sound_app::effects";

// In list order, named by their English names, which `shown_name` reads
// in the interface language.
std::vector<Favourite> builtin_presets();
// The name the user reads: a built-in preset's in the interface language,
// a favourite's as the user gave it.
std::string_view shown_name(const Favourite& favourite);

// The user's favourites in a file's text: a list of favourites, or an
// object whose "favourites" member is one. Text that is not such JSON (a
// repeated name included) gives none; an entry that does not convert is
// skipped alone.
std::vector<Favourite> parse(std::string_view text);

// The user's favourites in the folder's file; none when it is missing, not
// a regular file, unreadable or too large (which is logged).
std::vector<Favourite> load(const std::filesystem::path& data_folder);

// The file's text of the user's favourites in `list` (presets are left out),
// each item's values normalised for its kind.
std::string file_text(std::span<const Favourite> list);

// Writes the user's favourites of `list` to the folder's file atomically,
// making the folder when it is missing. A folder or a read-only file in the
// file's place is refused and left as it is; a file that is not read whole
// is first copied to "favourites.json.bak" (logged), and a failed copy
// fails the save.
std::expected<void, base::IoError> save(const std::filesystem::path& data_folder,
                                        std::span<const Favourite> list);

// The editor's list at start-up: the presets, then the user's favourites
// when the data folder is known.
std::vector<Favourite> startup_list(const std::optional<std::filesystem::path>& data_folder);

}  // namespace sound_app::editor::favourites
