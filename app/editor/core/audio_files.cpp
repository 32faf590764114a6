/*
 * Turns a choice of files and folders into a flat list of paths. Chosen folders are walked
 * recursively in name order, within limits on depth and count, and the files found that pass the
 * audio check are appended to one list. A chosen link to a folder is followed, but links met
 * during the walk are skipped, so it cannot run in circles through them.
 */
#include "app/editor/core/audio_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "app/editor/core/file_kinds.hpp"

namespace sound_app::editor {
namespace {

enum class EntryKind : std::uint8_t { Folder, Link, Other };

struct Entry {
    std::string name;
    unsigned char type;  // the folder's d_type; DT_UNKNOWN where the file system gives none
};

// Every entry of the folder but "." and "..", read whole before any is
// looked at; none when the folder cannot be read.
std::vector<Entry> read_entries(const std::filesystem::path& folder) {
    std::vector<Entry> entries;
    DIR* stream = ::opendir(folder.c_str());
    if (stream == nullptr) {
        return entries;
    }
    while (const dirent* item = ::readdir(stream)) {
        const std::string_view name = item->d_name;
        if (name != "." && name != "..") {
            // The name is copied because the next readdir may overwrite the entry.
            entries.push_back({std::string(name), item->d_type});
        }
    }
    ::closedir(stream);
    return entries;
}

EntryKind kind_of(const std::filesystem::path& folder, const Entry& entry) {
    switch (entry.type) {
        case DT_DIR:
            return EntryKind::Folder;
        case DT_LNK:
            return EntryKind::Link;
        // The file system gave no type, so lstat below has to decide.
        case DT_UNKNOWN:
            break;
        default:
            return EntryKind::Other;
    }
    struct stat facts{};
    // lstat describes the link itself; stat would report its target and hide that it is a link.
    if (::lstat((folder / entry.name).c_str(), &facts) != 0) {
        return EntryKind::Other;  // unreadable information: a file, judged by its name
    }
    return S_ISLNK(facts.st_mode)   ? EntryKind::Link
           : S_ISDIR(facts.st_mode) ? EntryKind::Folder
                                    : EntryKind::Other;
}

bool is_folder_following_links(const std::filesystem::path& path) {
    struct stat facts{};
    // A missing path or broken link makes stat fail and counts as no folder.
    return ::stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

}  // namespace

void collect_audio_files(const std::filesystem::path& folder, unsigned depth,
                         std::vector<std::filesystem::path>& list) {
    // The first folder has depth 0, so folders at exactly COLLECT_DEPTH are still read.
    if (depth > COLLECT_DEPTH || list.size() >= COLLECT_LIMIT) {
        return;
    }
    // The folder's stream is closed again by now, so the recursion never holds more than one open.
    std::vector<Entry> entries = read_entries(folder);
    // Byte order of UTF-8 names is the order of their code points.
    std::ranges::sort(entries, {}, &Entry::name);
    for (const Entry& entry : entries) {
        // Checked for every entry, since a subfolder may just have filled the list.
        if (list.size() >= COLLECT_LIMIT) {
            return;
        }
        if (entry.name.starts_with('.')) {
            continue;
        }
        switch (kind_of(folder, entry)) {
            case EntryKind::Link:
                continue;
            case EntryKind::Folder:
                collect_audio_files(folder / entry.name, depth + 1, list);
                continue;
            case EntryKind::Other:
                if (is_audio_path(entry.name)) {
                    list.push_back(folder / entry.name);
                }
                continue;
        }
    }
}

std::vector<std::filesystem::path> expand_chosen_paths(
    const std::vector<std::filesystem::path>& chosen) {
    std::vector<std::filesystem::path> expanded;
    for (const auto& path : chosen) {
        if (!is_folder_following_links(path)) {
            // Kept as chosen, without the hidden-name and audio checks that apply inside folders.
            expanded.push_back(path);
            continue;
        }
        // A new list for each chosen folder makes COLLECT_LIMIT count per folder, not over the
        // whole choice.
        std::vector<std::filesystem::path> found;
        collect_audio_files(path, 0, found);
        expanded.insert(expanded.end(), std::make_move_iterator(found.begin()),
                        std::make_move_iterator(found.end()));
    }
    return expanded;
}

}  // namespace sound_app::editor
