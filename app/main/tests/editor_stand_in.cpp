// Starts exactly as the editor does, then stands in for the main window that
// consumes the paths channel: prints "primary" once it holds the lock, then
// each list of paths it is handed as one JSON line, until it is killed. A
// start that handed its files over exits with 0; one that runs without the
// lock prints "without lock" and exits with 3.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/services/startup.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const auto start = services::start_editor(arguments, [](services::inbox::Paths paths) {
        std::printf("%s\n", services::inbox::to_json(paths).value_or("unwritable").c_str());
        std::fflush(stdout);
        return true;
    });
    if (start.handed_over) {
        return 0;
    }
    if (!start.holds_lock) {
        std::printf("without lock\n");
        return 3;
    }
    std::printf("primary\n");
    std::fflush(stdout);
    for (;;) {
        ::pause();
    }
}
