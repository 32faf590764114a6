#include "platform/folders.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {

namespace {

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

std::expected<void, base::IoError> create_private_folders(const std::filesystem::path& folder) {
    std::filesystem::path built;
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
