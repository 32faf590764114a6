#include "app/updates/leftovers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "app/services/app_info.hpp"
#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace update {

namespace {

// A crafted tree deeper than this is left in place rather than spending a
// descriptor and a stack frame per level.
constexpr int MAX_DEPTH = 64;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Takes ownership of `fd`.
DirHandle open_listing(int fd) {
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
    }
    return DirHandle(dir);
}

bool is_dot_entry(std::string_view name) {
    return name == "." || name == "..";
}

bool is_update_folder_name(std::string_view name, std::string_view prefix) {
    if (!base::utf8::is_valid(name) || !name.starts_with(prefix)) {
        return false;
    }
    std::string_view digits = name.substr(prefix.size());
    return digits.size() == LEFTOVER_DIGITS &&
           std::ranges::all_of(digits, [](char c) { return base::hex_digit(c).has_value(); });
}

// Ours alone: our user's, and nobody else can add to it.
bool is_our_folder(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool is_old_enough(const struct stat& info, std::chrono::system_clock::time_point now) {
    auto written = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) +
            std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    return written <= now && now - written >= LEFTOVER_MIN_AGE;
}

// Empties the open folder `fd` (owned here); links are removed as names,
// never followed.
void empty_folder(int fd, int depth) {
    DirHandle dir = open_listing(fd);
    if (!dir || depth > MAX_DEPTH) {
        return;
    }
    int dir_fd = dirfd(dir.get());
    while (dirent* entry = readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (is_dot_entry(name)) {
            continue;
        }
        struct stat info{};
        if (fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            int child =
                openat(dir_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                empty_folder(child, depth + 1);
            }
            unlinkat(dir_fd, entry->d_name, AT_REMOVEDIR);
        } else {
            unlinkat(dir_fd, entry->d_name, 0);
        }
    }
}

// Removes the entry `name` of `parent_fd` when it is still the folder that
// `seen` describes: a swap between the check and the removal changes the
// device or inode, and O_NOFOLLOW refuses a link put in its place.
void remove_update_folder(int parent_fd, const char* name, const struct stat& seen) {
    int fd = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat opened{};
    if (fstat(fd, &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino ||
        !is_our_folder(opened)) {
        close(fd);
        return;
    }
    empty_folder(fd, 1);
    unlinkat(parent_fd, name, AT_REMOVEDIR);
}

}  // namespace

void remove_leftover_update_folders_in(const std::filesystem::path& folder, std::string_view stem,
                                       std::chrono::system_clock::time_point now) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    DirHandle dir = open_listing(fd);
    if (!dir) {
        return;
    }
    std::string prefix = std::string(stem) + "-update-";
    int dir_fd = dirfd(dir.get());
    while (true) {
        errno = 0;
        dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            return;  // the end, or an error part-way: both stop the walk
        }
        std::string_view name = entry->d_name;
        if (is_dot_entry(name) || !is_update_folder_name(name, prefix)) {
            continue;
        }
        struct stat info{};
        if (fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !is_our_folder(info) || !is_old_enough(info, now)) {
            continue;
        }
        remove_update_folder(dir_fd, entry->d_name, info);
    }
}

void remove_leftover_update_folders() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        return;
    }
    remove_leftover_update_folders_in(folder, services::app().installer_name,
                                      std::chrono::system_clock::now());
}

}  // namespace update
