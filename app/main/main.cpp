// The whole program, `vantro-full`, which the front `vantro` executes (see
// front.cpp): one program, three roles chosen from the command line before
// anything else happens. The self-test runs without a window,
// device, log file or single-instance lock.
//
// Linux needs no counterpart of removing the current folder from the library
// search path: the dynamic loader never searches it unless LD_LIBRARY_PATH
// names it, and the libraries loaded at run time are looked up by full path.

#include <fmt/format.h>

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <algorithm>

#include "app/actions/actions.hpp"
#include "app/assistant/bridge.hpp"
#include "app/preferences/startup_state.hpp"
#include "app/services/app_info.hpp"
#include "app/services/selftest/selftest.hpp"
#include "app/services/startup.hpp"
#include "app/shell/window/run.hpp"
#include "app/speech/job_threads.hpp"
#include "app/ui/components/assets/assets.hpp"
#include "base/log.hpp"
#include "framework/core/channel.hpp"
#include "framework/qt/gui_app.hpp"
#include "framework/qt/qt_platform.hpp"
#include "platform/display.hpp"

namespace {

using shell::window::QuitRequest;

// The signals that ask the editor to end, as a desktop session's logout
// does: blocked in every thread (before the first one starts) and taken by
// one thread that passes each on as a quit request, so the editor asks
// about unsaved work and keeps it in the journal on the way out.
sigset_t quit_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

void forward_quit_signals(fw::Sender<QuitRequest> requests) {
    std::thread([requests = std::move(requests)] {
        const sigset_t set = quit_signals();
        for (;;) {
            int signal = 0;
            if (::sigwait(&set, &signal) != 0) {
                return;
            }
            base::log::info("shell::run", "signal {} asks to quit", signal);
            if (requests.try_send(QuitRequest{}) == fw::SendResult::Closed) {
                return;
            }
        }
    }).detach();
}

int run_editor(const std::vector<std::string>& arguments) {
    // Without a display the window would open where nobody sees it, and
    // every later start would hand its files to that window.
    if (!platform::display_available()) {
        const std::string reason = fmt::format(
            "{} needs a display to show its window: neither DISPLAY nor WAYLAND_DISPLAY is set.",
            services::APP_INFO.name);
        std::fputs((reason + "\n").c_str(), stderr);
        base::log::error("shell::run", "{}", reason);
        return 1;
    }
    if (const auto problem = fw::qt::window_platform_problem()) {
        const std::string reason =
            fmt::format("{} cannot show its window: {}.", services::APP_INFO.name, *problem);
        std::fputs((reason + "\n").c_str(), stderr);
        base::log::error("shell::run", "{}", reason);
        return 1;
    }
    const sigset_t signals = quit_signals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    auto [paths_sender, paths_receiver] = fw::channel<services::inbox::Paths>();
    auto start =
        services::start_editor(arguments, [sender = paths_sender](services::inbox::Paths paths) {
            return sender.try_send(std::move(paths)) != fw::SendResult::Closed;
        });
    if (start.handed_over) {
        return 0;
    }
    auto [quit_sender, quit_receiver] = fw::channel<QuitRequest>();
    forward_quit_signals(std::move(quit_sender));
    // The three small files are read while the framework starts.
    settings::StartupLoader loader;
    fw::qt::QtPlatform platform;
    fw::App app(platform);
    platform.attach(app);
    static ui::assets::Assets own_assets;
    fw::qt::use_qt_window_services(platform, &own_assets);
    shell::register_actions(app.actions());
    const bool demo = std::ranges::find(arguments, std::string_view("--demo")) != arguments.end();
    auto opened = shell::window::run(
        app, shell::window::Handover{.files = {start.files.begin(), start.files.end()},
                                     .loader = &loader,
                                     .forwarded = std::move(paths_receiver),
                                     .demo = demo ? sound_app::editor::Editor::Demo::Yes
                                                  : sound_app::editor::Editor::Demo::No,
                                     .quit_requests = std::move(quit_receiver)});
    if (!opened) {
        const std::string reason = fmt::format("{} could not open its window: {}.",
                                               services::APP_INFO.name, opened.error());
        std::fputs((reason + "\n").c_str(), stderr);
        base::log::error("shell::run", "{}", reason);
        return 1;
    }
    return platform.run();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const auto command = services::choose_role(arguments);
    switch (command.role) {
        case services::Role::Bridge:
            services::set_app(services::APP_INFO);
            return assistant::bridge::main(assistant::bridge_identity());
        case services::Role::SelfTest:
            return selftest::run(command.report_path);
        case services::Role::Editor:
            ml::models::end_process(run_editor(arguments));
    }
    return 1;
}
