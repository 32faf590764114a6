#pragma once
// The documents opened or saved last, newest first: the list the editor
// holds and its file "recent.json" in the data folder.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "base/io_error.hpp"

namespace settings::recent {

inline constexpr std::string_view FILE_NAME = "recent.json";
// No list keeps more, whatever the limit preference says.
inline constexpr std::size_t MAX_ENTRIES = 20;

struct RecentFiles {
    std::vector<std::filesystem::path> paths;

    // Puts the path, made canonical where the file exists, at the front,
    // without another entry equal to it, and keeps at most min(limit, 20).
    void add(const std::filesystem::path& path, std::uint64_t limit);
    // Keeps the first min(limit, 20) entries; true when that dropped some.
    bool keep_at_most(std::uint64_t limit);
    // Removes every entry equal to the path.
    void remove(const std::filesystem::path& path);

    // The folder's list; empty when the file is missing, too large or not
    // the record.
    static RecentFiles load(const std::filesystem::path& data_folder);
    // Writes the list atomically; a path that is not UTF-8 fails it.
    std::expected<void, base::IoError> save(const std::filesystem::path& data_folder) const;
    // The list of a file's text, as `load` reads it.
    static RecentFiles parse(std::string_view text);

    friend bool operator==(const RecentFiles&, const RecentFiles&) = default;
};

// Equal paths: the same components, where repeated or trailing separators
// and "." components make no difference and letter case does.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace settings::recent
