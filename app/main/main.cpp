// The executable `vantro`: one program, three roles chosen from the command
// line before anything else happens. The self-test runs without a window,
// device, log file or single-instance lock.
//
// Linux needs no counterpart of removing the current folder from the library
// search path: the dynamic loader never searches it unless LD_LIBRARY_PATH
// names it, and the libraries loaded at run time are looked up by full path.

#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/assistant/bridge.hpp"
#include "app/services/app_info.hpp"
#include "app/services/selftest.hpp"
#include "app/services/startup.hpp"
#include "base/log.hpp"
#include "framework/core/channel.hpp"

namespace {

int run_editor(const std::vector<std::string>& arguments) {
    auto [paths_sender, paths_receiver] = fw::channel<inbox::Paths>();
    auto start = shell::start_editor(arguments, [sender = paths_sender](inbox::Paths paths) {
        return sender.try_send(std::move(paths)) != fw::SendResult::Closed;
    });
    if (start.handed_over) {
        return 0;
    }
    // The shell's run sequence takes the paths channel with the main window.
    base::log::error("shell::run", "the editor window is not built yet");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const auto command = shell::choose_role(arguments);
    switch (command.role) {
        case shell::Role::Bridge:
            shell::set_app(shell::APP_INFO);
            return bridge::main(ai::bridge_identity());
        case shell::Role::SelfTest:
            return selftest::run(command.report_path);
        case shell::Role::Editor:
            return run_editor(arguments);
    }
    return 1;
}
