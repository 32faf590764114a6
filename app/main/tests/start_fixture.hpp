#pragma once
// A user of their own for each test: a fresh data home that `vantro` and the
// editor stand-in are started with.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/process/process.hpp"
#include "base/tests/scratch_folder.hpp"

namespace vantro_testing {

inline const std::string VANTRO = VANTRO_EXECUTABLE;
inline const std::string STAND_IN = EDITOR_STAND_IN;

// What an editor started with PLIX_LOG=info writes once its window is open
// and its first frame painted, and then when a signal ends it.
inline constexpr std::string_view WINDOW_OPEN =
    "[INFO shell::window] the main window is open\n"
    "[INFO shell::window] the first frame is painted\n";
inline constexpr std::string_view ASKED_TO_QUIT = "[INFO shell::run] signal 15 asks to quit\n";

class StartFixture : public ::testing::Test {
protected:
    std::filesystem::path data() const { return home_.path() / "zz.zelm.sound"; }
    std::filesystem::path inbox() const { return data() / "inbox"; }

    // The editor's window on Qt's offscreen platform, without a sound
    // device; its log at the info level.
    std::map<std::string, std::optional<std::string>> environment() const {
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
        return {{"XDG_DATA_HOME", home_.path().string()},
                {"XDG_RUNTIME_DIR", runtime().string()},
                // What Qt keeps (the file dialog's history) stays in the test.
                {"XDG_CONFIG_HOME", (runtime() / "config").string()},
                {"XDG_CACHE_HOME", (runtime() / "cache").string()},
                {"PLIX_LOG", "info"},
                {"QT_QPA_PLATFORM", "offscreen"},
                {"SOUND_NO_AUDIO", "1"}};
    }

    // Whether the log says a main window showed its first frame before
    // `deadline`.
    bool wait_for_window(std::chrono::steady_clock::time_point deadline) const {
        const auto log = data() / "logs/app.log";
        while (!base::testing_support::read_text(log).contains("the first frame is painted")) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Whether the editor said `text` on its standard error before `limit`
    // passed: where no log file is written, that tells how far it came.
    static bool wait_for_said(base::testing_support::Process& editor, std::string_view text,
                              std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!editor.errors_so_far().contains(text)) {
            if (std::chrono::steady_clock::now() > deadline || editor.state() != "runs") {
                return editor.errors_so_far().contains(text);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Waits until the editor's window is open, then ends it as a logout
    // does; the end it came to.
    base::testing_support::Finished quit_editor(base::testing_support::Process& editor) const {
        EXPECT_TRUE(wait_for_window(std::chrono::steady_clock::now() + std::chrono::seconds(10)))
            << "no window opened";
        editor.send_signal(SIGTERM);
        return editor.finish(std::chrono::seconds(10));
    }

    std::unique_ptr<base::testing_support::Process> start(
        const std::string& program, const std::vector<std::string>& arguments = {},
        const std::string& folder = {}) const {
        return std::make_unique<base::testing_support::Process>(program, arguments, environment(),
                                                                folder);
    }

    // The messages waiting in the inbox.
    std::vector<std::filesystem::path> waiting() const {
        std::vector<std::filesystem::path> found;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(inbox(), ignored)) {
            found.push_back(entry.path());
        }
        return found;
    }

    std::filesystem::path runtime() const { return runtime_.path(); }

    base::testing_support::ScratchFolder home_;
    // Qt's runtime folder, apart from the home the tests look into.
    base::testing_support::ScratchFolder runtime_;
};

}  // namespace vantro_testing
