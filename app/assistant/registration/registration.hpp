#pragma once
// Registering the bridge with assistants: Claude Desktop (a JSON file) and
// Codex (a TOML file). Only our own entry is added, replaced or removed; the
// rest of each file keeps its order and its text, and every write goes
// through a backup copy and a temporary sibling renamed over the file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/io_error.hpp"

namespace assistant::registration {

using Path = std::filesystem::path;

enum class Assistant : std::uint8_t { ClaudeDesktop = 0, Codex = 1 };

// Where the assistants keep their settings. On Linux the roaming
// application-data folder is the XDG configuration folder, where Claude
// Desktop keeps "Claude/"; Linux has no local application-data folder with
// Store packages, so there is only the classic Claude Desktop file.
struct AssistantFolders {
    Path roaming;
    Path codex_home;
};

struct ServerEntry {
    std::string name;  // the server name
    Path command;      // the program the assistants start, not resolved
    // Other paths that start this same program, which a registration may
    // name too and still be this program's (the whole program the front
    // `command` executes, which earlier versions registered).
    std::vector<Path> also_this_program = {};
};

// The command as text, ill-formed bytes replaced by U+FFFD.
std::string command_text(const ServerEntry& entry);

struct ConfigError {
    Path path;
    std::variant<base::IoError, std::string> cause;

    // "{path}: {cause}"
    std::string text() const;
};

struct NotFound {
    bool operator==(const NotFound&) const = default;
};
struct NotSetUp {
    bool operator==(const NotSetUp&) const = default;
};
struct SetUpHere {
    bool operator==(const SetUpHere&) const = default;
};
struct SetUpElsewhere {
    std::string command;  // as written in the file
    bool operator==(const SetUpElsewhere&) const = default;
};
struct Unreadable {
    std::string error;  // a `ConfigError` text
    bool operator==(const Unreadable&) const = default;
};
using Status = std::variant<NotFound, NotSetUp, SetUpHere, SetUpElsewhere, Unreadable>;

struct SetUpOutcome {
    Path written;                // after links
    std::optional<Path> backup;  // when a file was there before
};

// Files are read whole up to this size; a longer one is refused.
inline constexpr std::uint64_t CONFIG_SIZE_LIMIT = 4'194'304;

// The candidate files of an assistant, never empty.
std::vector<Path> config_path(Assistant assistant, const AssistantFolders& folders);

// The file's text; none when the file or its folder does not exist.
std::expected<std::optional<std::string>, ConfigError> read_config(const Path& path);

// New text with the entry added or replaced (with `entry`) or removed
// (without); none when there is nothing to change; else the error message.
using Edited = std::expected<std::optional<std::string>, std::string>;
Edited update_claude_config(std::optional<std::string_view> text, std::string_view name,
                            const std::optional<ServerEntry>& entry);
Edited update_codex_config(std::optional<std::string_view> text, std::string_view name,
                           const std::optional<ServerEntry>& entry);

// Writes `text` as the file at `path` (links already resolved): the old
// file, when there is one, is copied to "{file}.{name}.bak" first and keeps
// its mode. Anything but a regular file (a FIFO, a device, a folder) is
// refused. Gives the backup's path when a file was there.
std::expected<std::optional<Path>, ConfigError> write_config(const Path& path,
                                                             std::string_view text,
                                                             std::string_view name);

// Registers the entry in every candidate file; stops at the first failure.
std::expected<std::vector<SetUpOutcome>, ConfigError> set_up(Assistant assistant,
                                                             const AssistantFolders& folders,
                                                             const ServerEntry& entry);

// Never writes; failures become `Unreadable`.
Status status(Assistant assistant, const AssistantFolders& folders, const ServerEntry& entry);

// Whether `path` is `folder` or lies inside it, ignoring letter case.
bool path_is_inside(const Path& path, const Path& folder);

}  // namespace assistant::registration

namespace assistant::registration {

// An environment variable's value, none when unset.
using Environment = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> process_environment(const char* name);

// The assistants' folders: `$XDG_CONFIG_HOME` (when absolute, else
// "~/.config") and `$CODEX_HOME` (when absolute, else "~/.codex"). None
// when the home folder is unknown.
std::optional<registration::AssistantFolders> codex_home(
    const Environment& environment = process_environment);

}  // namespace assistant::registration
