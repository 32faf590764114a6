// The executable `vantro`: the front of the program. A second start of the
// editor hands its files to the running one from here, before the whole
// program's libraries (Qt, the codecs: some 170 shared objects, most of a
// start's time) are loaded for nothing. Every other start executes the whole
// program, `vantro-full` beside this one, with the same arguments, as the
// same process; an editor start passes it the single-instance outcome and
// the lock.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "app/services/startup.hpp"
#include "platform/display.hpp"

namespace {

constexpr const char* WHOLE_PROGRAM = "vantro-full";

int execute_whole_program(char** argv) {
    std::error_code unknown;
    const std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", unknown);
    const std::filesystem::path whole = own.parent_path() / WHOLE_PROGRAM;
    if (!unknown) {
        ::execv(whole.c_str(), argv);
    }
    const int error = unknown ? unknown.value() : errno;
    std::fprintf(stderr, "vantro: cannot run %s: %s\n", whole.c_str(), std::strerror(error));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    // Without a display the whole program says so, before any lock is taken.
    if (services::choose_role(arguments).role != services::Role::Editor ||
        !platform::display_available()) {
        return execute_whole_program(argv);
    }
    const services::inbox::Outcome outcome = services::check_before_exec(arguments);
    if (std::holds_alternative<services::inbox::HandedOver>(outcome)) {
        return 0;
    }
    return execute_whole_program(argv);
}
