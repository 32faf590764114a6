/*
 * Finds a user's folders from the environment, the password database and user-dirs.dirs, and
 * creates folders with owner-only access. Both public lookups share home_folder and give nullopt
 * when they have no base to build on. They create nothing; create_private_folders is a separate
 * step.
 */
#include "platform/folders.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace platform {

namespace {

// An unset, empty or relative value gives nullopt, which lets callers move on to their next
// source.
std::optional<std::filesystem::path> absolute_from(const char* text) {
    if (text == nullptr || text[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(text);
}

std::optional<std::filesystem::path> home_folder() {
    if (auto home = absolute_from(std::getenv("HOME"))) {
        return home;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is reported as success with a null result, so both are checked. The
    // entry's strings live in buffer, which must outlast the use of pw_dir.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return std::nullopt;
    }
    return absolute_from(found->pw_dir);
}

std::expected<void, base::IoError> create_one(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken bits away; 0700 is what we promise.
        if (::chmod(folder.c_str(), 0700) != 0) {
            return std::unexpected(base::IoError::last());
        }
        return {};
    }
    if (errno != EEXIST) {
        return std::unexpected(base::IoError::last());
    }
    // EEXIST also comes for a plain file. stat follows links, so a link to a folder passes; an
    // existing folder keeps its mode.
    struct stat status{};
    if (::stat(folder.c_str(), &status) != 0) {
        return std::unexpected(base::IoError::last());
    }
    if (!S_ISDIR(status.st_mode)) {
        return std::unexpected(base::IoError::of(std::errc::not_a_directory));
    }
    return {};
}

}  // namespace

std::optional<std::filesystem::path> roaming_data_folder() {
    if (auto data_home = absolute_from(std::getenv("XDG_DATA_HOME"))) {
        return data_home;
    }
    if (auto home = home_folder()) {
        return *home / ".local" / "share";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> user_folder(std::string_view key, std::string_view fallback) {
    const auto home = home_folder();
    if (!home) {
        return std::nullopt;
    }
    const std::filesystem::path config =
        absolute_from(std::getenv("XDG_CONFIG_HOME")).value_or(*home / ".config");
    std::optional<std::filesystem::path> named;
    std::ifstream dirs(config / "user-dirs.dirs");
    for (std::string line; !named && std::getline(dirs, line);) {
        // The 3 covers '=' and two quotes: a 13-character key needs a line of at least 16.
        // Checking '=' right after the key rejects longer names that merely start with it.
        if (line.size() < key.size() + 3 || !line.starts_with(key) || line[key.size()] != '=') {
            continue;
        }
        const std::string_view value = std::string_view(line).substr(key.size() + 1);
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
            break;
        }
        const std::string_view inside = value.substr(1, value.size() - 2);
        constexpr std::string_view home_prefix = "$HOME/";
        // With home /home/u, "$HOME/Music" becomes /home/u/Music. Other relative values leave
        // named empty, so the fallback applies.
        if (inside.starts_with(home_prefix)) {
            named = *home / inside.substr(home_prefix.size());
        } else if (inside.starts_with('/')) {
            named = std::filesystem::path(inside);
        }
        break;
    }
    const std::filesystem::path folder = named.value_or(*home / fallback);
    std::error_code error;
    // The error_code overload reports failure as false instead of throwing.
    if (!std::filesystem::is_directory(folder, error)) {
        return std::nullopt;
    }
    return folder;
}

std::expected<void, base::IoError> create_private_folders(const std::filesystem::path& folder) {
    std::filesystem::path built;
    // Parents come first: /a/b creates /a, then /a/b. A failure stops the walk and leaves earlier
    // folders in place.
    for (const auto& component : folder) {
        built /= component;
        if (component == "/" || component.empty()) {
            continue;
        }
        if (auto created = create_one(built); !created) {
            return created;
        }
    }
    return {};
}

}  // namespace platform
