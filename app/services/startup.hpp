#pragma once
// The process entry's decisions: which of the three roles a command line
// asks for, which arguments are files to open, and the editor's start-up up
// to the UI: log, panic report, single instance and the inbox watcher.

#include <optional>
#include <span>
#include <string>

#include "app/services/inbox.hpp"

namespace services {

enum class Role : std::uint8_t { Bridge, SelfTest, Editor };

struct Command {
    Role role = Role::Editor;
    std::optional<std::string> report_path;  // the self-test's, when given
};

// `arguments` starts with the program path, which is never read. "--mcp"
// counts only as the second argument; "--selftest" anywhere after the
// program path, with the next argument, when not empty, as its report path.
Command choose_role(std::span<const std::string> arguments);

// The arguments after the program path that name an existing entry (links
// followed) other than a folder, in command-line order and unchanged.
inbox::Paths file_arguments(std::span<const std::string> arguments);

struct EditorStart {
    bool handed_over = false;  // the running editor took the files: exit 0
    bool holds_lock = false;
    inbox::Paths files;
};

// The editor role up to the UI framework: installs the descriptor, sets up
// the log and the panic report, collects the file arguments and runs the
// single-instance check, unless a start before the exec passed its outcome
// on (check_before_exec). As the lock's holder it starts the inbox watcher,
// which sends each message's paths through `send_paths` until that refuses.
EditorStart start_editor(std::span<const std::string> arguments, inbox::SendPaths send_paths);

// The single-instance check of an editor start made before the whole
// program loads. Unless the running editor took the files (then exit 0),
// the outcome is passed on to the start_editor of the program executed
// next, which checks no more; it holds the lock, so it must live until the
// exec.
inbox::Outcome check_before_exec(std::span<const std::string> arguments);

}  // namespace services
