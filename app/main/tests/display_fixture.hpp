#pragma once
// Editors a test starts on its own X server and the windows they show, as
// xdotool finds them. When the windows a test waits for do not come, the
// failure tells what X and the editors were doing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main/tests/start_fixture.hpp"

namespace vantro_testing {

// What a tool printed, one item a line.
inline std::vector<std::string> tool_lines(const std::string& program,
                                           const std::vector<std::string>& arguments) {
    base::testing_support::Process tool(program, arguments, {});
    std::istringstream lines(tool.finish(std::chrono::seconds(20)).out);
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);) {
        found.push_back(line);
    }
    return found;
}

// What xdotool printed, one window id or name a line.
inline std::vector<std::string> xdotool(const std::vector<std::string>& arguments) {
    return tool_lines("/usr/bin/xdotool", arguments);
}

class DisplayFixture : public StartFixture {
protected:
    // `usual_wait`: how long a window may take to show where a test names
    // no limit of its own.
    explicit DisplayFixture(std::chrono::milliseconds usual_wait) : usual_wait_(usual_wait) {}

    // The editors end before the folders and servers they use go.
    void TearDown() override { editors_.clear(); }

    // An editor on the test's X server, started with `environment`; it
    // ends with the test at the latest.
    base::testing_support::Process& start_editor(
        const std::vector<std::string>& arguments,
        std::map<std::string, std::optional<std::string>> environment) {
        environment["QT_QPA_PLATFORM"] = "xcb";
        return *editors_.emplace_back(
            std::make_unique<base::testing_support::Process>(VANTRO, arguments, environment));
    }

    // The shown windows whose name `name` matches whole (a regular
    // expression), once there are `count` (a program starting beside a
    // loaded suite may take many seconds to show). When they are not, the
    // failure tells what X and the editors were doing.
    std::vector<std::string> wait_for_windows(const std::string& name, std::size_t count,
                                              std::optional<std::chrono::milliseconds> limit = {}) {
        const auto deadline = std::chrono::steady_clock::now() + limit.value_or(usual_wait_);
        std::vector<std::string> found;
        while (std::chrono::steady_clock::now() < deadline) {
            found = xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"});
            if (found.size() == count) {
                return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << found.size() << " windows named " << name << ", not " << count << "\n"
                      << what_was_seen();
        return found;
    }

    // The shown window named `name` (whole, a regular expression), other
    // than `others`, once it holds the keyboard focus: the window that
    // xdotool's keys go to from then on (keys sent before then come to the
    // window beneath it, which hands them over). Empty, the failure
    // telling what X and the editors were doing, when it does not within
    // the usual wait.
    std::string wait_for_focused_window(const std::string& name,
                                        const std::vector<std::string>& others = {}) {
        const auto deadline = std::chrono::steady_clock::now() + usual_wait_;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto focus = xdotool({"getwindowfocus", "-f"});
            for (const std::string& id :
                 xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"})) {
                if (std::ranges::find(others, id) == others.end() && !focus.empty() &&
                    focus[0] == id) {
                    return id;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no window named " << name << " took the focus\n" << what_was_seen();
        return {};
    }

    // Whether `window` is no longer shown within the usual wait: keys sent
    // while it is would go to it.
    bool wait_until_closed(const std::string& window) {
        const auto deadline = std::chrono::steady_clock::now() + usual_wait_;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto shown = xdotool({"search", "--onlyvisible", "--name", "."});
            if (std::ranges::find(shown, window) == shown.end()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "window " << window << " is still shown\n" << what_was_seen();
        return false;
    }

    // Every named window of the X server, shown or not, and each editor's
    // state, its log and, while it runs, where its threads are (when gdb is
    // there to tell).
    std::string what_was_seen() {
        std::string seen = "The X server's named windows:\n";
        const auto shown = xdotool({"search", "--onlyvisible", "--name", "."});
        for (const std::string& id : xdotool({"search", "--name", "."})) {
            const auto name = xdotool({"getwindowname", id});
            seen += "  " + id + " \"" + (name.empty() ? "" : name[0]) + "\" " +
                    (std::ranges::find(shown, id) != shown.end() ? "shown" : "not shown") + "\n";
        }
        for (std::size_t i = 0; i < editors_.size(); ++i) {
            base::testing_support::Process& program = *editors_[i];
            seen += "Editor " + std::to_string(i + 1) + " (process " +
                    std::to_string(program.pid()) + ") " + program.state() + "; it printed:\n" +
                    program.errors_so_far();
            if (program.state() == "runs" && std::filesystem::exists(GDB)) {
                seen += "\nIts threads:\n";
                for (const std::string& line :
                     tool_lines(GDB, {"-batch", "-nx", "-p", std::to_string(program.pid()), "-ex",
                                      "set print frame-arguments none", "-ex",
                                      "thread apply all bt 15"})) {
                    if (line.starts_with("#") || line.starts_with("Thread")) {
                        seen += line + "\n";
                    }
                }
            }
        }
        return seen;
    }

private:
    // Not a package the build needs: the threads of a hung editor are told
    // only where it is installed.
    static inline const std::string GDB = "/usr/bin/gdb";

    std::chrono::milliseconds usual_wait_;
    std::vector<std::unique_ptr<base::testing_support::Process>> editors_;
};

}  // namespace vantro_testing
