/*
 * Turns a command line into a role and a list of files, and brings the editor up to the point
 * where its UI can start. Both start paths install the descriptor, then the log, then the panic
 * hook, and check for a running instance after that. check_before_exec passes its outcome on;
 * start_editor takes a passed outcome if there is one and otherwise runs the check itself.
 */
#include "app/services/startup.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "app/services/app_info.hpp"
#include "app/services/log_file.hpp"
#include "app/services/panic.hpp"

namespace services {

namespace {

bool names_a_file(const std::string& argument) {
    struct stat status{};
    return ::stat(argument.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// The detached thread owns the lock from here on, and nothing joins it. The closure is mutable
// because a const one could not move the lock out into watch. If no thread can be made, the
// program panics rather than hold the lock with nobody reading the inbox.
void start_watcher(inbox::Primary primary, inbox::SendPaths send_paths) {
    try {
        std::thread([primary = std::move(primary), send = std::move(send_paths)]() mutable {
            inbox::watch(primary.inbox, std::move(primary.lock), send);
        }).detach();
    } catch (const std::system_error&) {
        panic("failed to spawn thread");
    }
}

}  // namespace

Command choose_role(std::span<const std::string> arguments) {
    if (arguments.size() > 1 && arguments[1] == "--mcp") {
        return {Role::Bridge, std::nullopt};
    }
    const auto after_program = arguments.empty() ? arguments : arguments.subspan(1);
    const auto found = std::ranges::find(after_program, std::string_view("--selftest"));
    if (found == after_program.end()) {
        return {Role::Editor, std::nullopt};
    }
    // Stepping past the match is valid because found is not the end; at worst next is the end
    // itself.
    const auto next = found + 1;
    if (next == after_program.end() || next->empty()) {
        return {Role::SelfTest, std::nullopt};
    }
    return {Role::SelfTest, *next};
}

inbox::Paths file_arguments(std::span<const std::string> arguments) {
    inbox::Paths files;
    for (const auto& argument : arguments.empty() ? arguments : arguments.subspan(1)) {
        if (names_a_file(argument)) {
            files.emplace_back(argument);
        }
    }
    return files;
}

inbox::Outcome check_before_exec(std::span<const std::string> arguments) {
    set_app(APP_INFO);
    set_up_log();
    install_panic_hook();
    auto outcome = inbox::check_single_instance(file_arguments(arguments));
    inbox::pass_on(outcome);
    return outcome;
}

EditorStart start_editor(std::span<const std::string> arguments, inbox::SendPaths send_paths) {
    set_app(APP_INFO);
    set_up_log();
    install_panic_hook();
    EditorStart start;
    start.files = file_arguments(arguments);
    std::optional<inbox::Outcome> passed = inbox::take_passed();
    auto outcome = passed ? std::move(*passed) : inbox::check_single_instance(start.files);
    // An outcome that is neither of these two leaves both flags false: the editor still starts,
    // without a watcher.
    if (std::holds_alternative<inbox::HandedOver>(outcome)) {
        start.handed_over = true;
    } else if (auto* primary = std::get_if<inbox::Primary>(&outcome)) {
        start.holds_lock = true;
        start_watcher(std::move(*primary), std::move(send_paths));
    }
    return start;
}

}  // namespace services
