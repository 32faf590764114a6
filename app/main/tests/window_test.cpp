// The real `vantro` with its window on an X server of the test's own
// (own_display), driven as a user would: by keys and clicks through xdotool.
// The file's name in the title, a second start's hand-over, the question
// before closing with unsaved changes, and the work a killed editor kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main/tests/start_fixture.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using vantro_testing::VANTRO;

// Not a package the build needs: the threads of a hung editor are told only
// where it is installed.
const std::string GDB = "/usr/bin/gdb";

// What a tool printed, one item a line.
std::vector<std::string> tool_lines(const std::string& program,
                                    const std::vector<std::string>& arguments) {
    vantro_testing::Process tool(program, arguments, {});
    std::istringstream lines(tool.finish(20s).out);
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);) {
        found.push_back(line);
    }
    return found;
}

// What xdotool printed, one window id or name a line.
std::vector<std::string> xdotool(const std::vector<std::string>& arguments) {
    return tool_lines("/usr/bin/xdotool", arguments);
}

void keys(const std::string& window, const std::vector<std::string>& strokes) {
    xdotool({"windowfocus", "--sync", window});
    std::vector<std::string> arguments{"key", "--delay", "60"};
    arguments.insert(arguments.end(), strokes.begin(), strokes.end());
    xdotool(arguments);
}

// A file's samples as 32-bit floats, decoded by sox.
std::vector<float> samples_of(const fs::path& file, const fs::path& scratch) {
    const fs::path raw = scratch / (file.stem().string() + ".f32");
    vantro_testing::Process sox("/usr/bin/sox", {file.string(), "-t", "f32", raw.string()}, {});
    EXPECT_EQ(sox.finish(10s).exit_code, 0) << file;
    const std::string bytes = base::testing_support::read_text(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

class MainWindow : public vantro_testing::StartFixture {
protected:
    void SetUp() override {
        make_tone(work.path() / "a.wav", "48000", "2", "2", "440");
        make_tone(work.path() / "b.flac", "44100", "1", "1", "220");
    }

    static void make_tone(const fs::path& file, const char* rate, const char* channels,
                          const char* seconds, const char* frequency) {
        vantro_testing::Process sox("/usr/bin/sox",
                                    {"-n", "-r", rate, "-c", channels, "-b", "16", file.string(),
                                     "synth", seconds, "sine", frequency},
                                    {});
        ASSERT_EQ(sox.finish(10s).exit_code, 0);
    }

    // An editor on the test's X server; it ends with the test at the latest.
    vantro_testing::Process& editor(const std::vector<std::string>& arguments) {
        auto environment = this->environment();
        environment["QT_QPA_PLATFORM"] = "xcb";
        return *editors_.emplace_back(
            std::make_unique<vantro_testing::Process>(VANTRO, arguments, environment));
    }

    // The shown windows whose name is exactly `name`, once there are `count`
    // (a program starting beside a loaded suite may take many seconds to
    // show). When they are not, the failure tells what X and the editors
    // were doing.
    std::vector<std::string> wait_for_windows(const std::string& name, std::size_t count,
                                              std::chrono::milliseconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::vector<std::string> found;
        while (std::chrono::steady_clock::now() < deadline) {
            found = xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"});
            if (found.size() == count) {
                return found;
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << found.size() << " windows named " << name << ", not " << count << "\n"
                      << what_was_seen();
        return found;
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
            vantro_testing::Process& program = *editors_[i];
            seen += "Editor " + std::to_string(i + 1) + " (process " +
                    std::to_string(program.pid()) + ") " + program.state() + "; it printed:\n" +
                    program.errors_so_far();
            if (program.state() == "runs" && fs::exists(GDB)) {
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

    // The kept document's info record, once the journal has written it.
    bool wait_for_journal(std::chrono::seconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code ignored;
            for (const auto& run : fs::directory_iterator(data() / "recovery", ignored)) {
                if (fs::exists(run.path() / "1.json") && fs::exists(run.path() / "1.journal")) {
                    return true;
                }
            }
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    base::testing_support::ScratchFolder work;

private:
    // Last: the editors end before the folders they use go.
    std::vector<std::unique_ptr<vantro_testing::Process>> editors_;
};

TEST_F(MainWindow, TheFilesNameIsTheTitleAndASecondStartHandsItsFileOver) {
    editor({(work.path() / "a.wav").string()});
    const auto windows = wait_for_windows("a", 1);
    ASSERT_EQ(windows.size(), 1u);

    auto& second = editor({(work.path() / "b.flac").string()});
    const auto end = second.finish(5s);
    EXPECT_EQ(end.exit_code, 0) << end.err;
    // The first window shows the file it was handed.
    EXPECT_EQ(wait_for_windows("b", 1), windows);
    EXPECT_TRUE(xdotool({"search", "--name", "^a$"}).empty());
}

TEST_F(MainWindow, ClosingWithUnsavedChangesAsksAndCancelKeepsTheWindow) {
    auto& program = editor({(work.path() / "a.wav").string()});
    const auto windows = wait_for_windows("a", 1);
    ASSERT_EQ(windows.size(), 1u);
    keys(windows[0], {"ctrl+a", "Delete"});

    // The caption's close button, at the right end of the title bar.
    const auto geometry = xdotool({"getwindowgeometry", "--shell", windows[0]});
    int x = 0;
    int y = 0;
    int width = 0;
    for (const auto& line : geometry) {
        std::sscanf(line.c_str(), "X=%d", &x);
        std::sscanf(line.c_str(), "Y=%d", &y);
        std::sscanf(line.c_str(), "WIDTH=%d", &width);
    }
    xdotool({"mousemove", std::to_string(x + width - 23), std::to_string(y + 20), "click", "1"});

    // The question over the window bears its title.
    const auto asking = wait_for_windows("a", 2);
    ASSERT_EQ(asking.size(), 2u);
    const std::string question = asking[0] == windows[0] ? asking[1] : asking[0];
    keys(question, {"Escape"});
    EXPECT_EQ(wait_for_windows("a", 1), windows);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(program.state(), "runs") << program.errors_so_far();
}

TEST_F(MainWindow, ASignalKeepsTheUnsavedWorkBeforeItAsks) {
    auto& program = editor({(work.path() / "a.wav").string()});
    const auto windows = wait_for_windows("a", 1);
    ASSERT_EQ(windows.size(), 1u);
    keys(windows[0], {"ctrl+a", "Delete"});
    std::this_thread::sleep_for(300ms);
    program.send_signal(SIGTERM);
    // The question about the unsaved file, with its work already kept.
    EXPECT_EQ(wait_for_windows("a", 2).size(), 2u);
    EXPECT_TRUE(wait_for_journal(2s));
}

TEST_F(MainWindow, AKilledEditorsUnsavedWorkIsOfferedAndRestoredSampleForSample) {
    const fs::path original = work.path() / "a.wav";
    {
        auto& program = editor({original.string()});
        const auto windows = wait_for_windows("a", 1);
        ASSERT_EQ(windows.size(), 1u);
        // The whole file pasted after itself: twice as long.
        keys(windows[0], {"ctrl+a", "ctrl+c", "ctrl+shift+a", "ctrl+v"});
        // The journal writes 30 s after the first unsaved change.
        ASSERT_TRUE(wait_for_journal(45s));
        program.send_signal(SIGKILL);
        program.finish(5s);
    }

    editor({});
    const auto asking = wait_for_windows("Vantro", 2);
    ASSERT_EQ(asking.size(), 2u);
    // The question is the window opened last; "Open" is its default.
    keys(asking.back(), {"Return"});
    const auto recovered = wait_for_windows("a \\(recovered\\)", 1);
    ASSERT_EQ(recovered.size(), 1u);

    // Saved under a new name through the save dialog.
    const fs::path restored = work.path() / "restored.wav";
    keys(recovered[0], {"ctrl+s"});
    ASSERT_EQ(wait_for_windows("Save As", 1).size(), 1u);
    xdotool({"type", "--delay", "20", restored.string()});
    xdotool({"key", "Return"});
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(restored) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(500ms);  // the rename lands whole, then nothing more

    const auto once = samples_of(original, work.path());
    auto twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    const auto got = samples_of(restored, work.path());
    ASSERT_EQ(got.size(), twice.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_NEAR(got[i], twice[i], 1.0f / 32768) << "sample " << i;
    }
}

}  // namespace
