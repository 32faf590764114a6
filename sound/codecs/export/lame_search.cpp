#include "sound/codecs/export/lame_search.hpp"

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <string_view>
#include <system_error>

namespace codec::lame {
namespace {

constexpr const char* SONAME = "libmp3lame.so.0";
constexpr std::array<std::string_view, 2> FILE_NAMES = {"libmp3lame.so.0", "libmp3lame.so"};

// A regular file after links: a FIFO or a device would block or fail the
// loader, and a folder is no library.
bool is_usable_file(const std::filesystem::path& candidate) {
    std::error_code error;
    const auto status = std::filesystem::status(candidate, error);
    return !error && std::filesystem::is_regular_file(status);
}

std::optional<std::filesystem::path> running_executable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !path.has_parent_path()) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

std::optional<std::filesystem::path> find_library_beside(const std::filesystem::path& executable) {
    if (!executable.has_parent_path()) {
        return std::nullopt;
    }
    const auto folder = executable.parent_path();
    for (const auto& place : {folder, folder / "../Frameworks", folder / "codecs"}) {
        for (const auto name : FILE_NAMES) {
            auto candidate = place / name;
            if (is_usable_file(candidate)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_system_library() {
    void* handle = dlopen(SONAME, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> found;
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) {
        std::filesystem::path resolved = map->l_name;
        // The loader answers from the copy it holds when the library is
        // loaded already (FFmpeg may link it); the file must still be there.
        if (resolved.is_absolute() && is_usable_file(resolved)) {
            found = std::move(resolved);
        }
    }
    dlclose(handle);
    return found;
}

std::optional<std::filesystem::path> find_library() {
    if (const auto executable = running_executable()) {
        if (auto beside = find_library_beside(*executable)) {
            return beside;
        }
    }
    return find_system_library();
}

}  // namespace codec::lame
