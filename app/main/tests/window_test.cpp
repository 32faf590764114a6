// The real `vantro` with its window on an X server of the test's own
// (own_display), driven as a user would: by keys and clicks through xdotool.
// The file's name in the title, a second start's hand-over, the question
// before closing with unsaved changes, and the work a killed editor kept.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/main/tests/display_fixture.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using vantro_testing::xdotool;

void keys(const std::string& window, const std::vector<std::string>& strokes) {
    xdotool({"windowfocus", "--sync", window});
    std::vector<std::string> arguments{"key", "--delay", "60"};
    arguments.insert(arguments.end(), strokes.begin(), strokes.end());
    xdotool(arguments);
}

// A file's samples as 32-bit floats, decoded by sox.
std::vector<float> samples_of(const fs::path& file, const fs::path& scratch) {
    const fs::path raw = scratch / (file.stem().string() + ".f32");
    base::testing_support::Process sox("/usr/bin/sox", {file.string(), "-t", "f32", raw.string()},
                                       {});
    EXPECT_EQ(sox.finish(10s).exit_code, 0) << file;
    const std::string bytes = base::testing_support::read_text(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

class MainWindow : public vantro_testing::DisplayFixture {
protected:
    MainWindow() : DisplayFixture(30s) {}

    void SetUp() override {
        make_tone(work.path() / "a.wav", "48000", "2", "2", "440");
        make_tone(work.path() / "b.flac", "44100", "1", "1", "220");
    }

    static void make_tone(const fs::path& file, const char* rate, const char* channels,
                          const char* seconds, const char* frequency) {
        base::testing_support::Process sox("/usr/bin/sox",
                                           {"-n", "-r", rate, "-c", channels, "-b", "16",
                                            file.string(), "synth", seconds, "sine", frequency},
                                           {});
        ASSERT_EQ(sox.finish(10s).exit_code, 0);
    }

    // An editor on the test's X server; it ends with the test at the latest.
    base::testing_support::Process& editor(const std::vector<std::string>& arguments) {
        return start_editor(arguments, environment());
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

    // Whether the editor has handled every key sent to `window` so far:
    // Save As shows its dialog only once the keys before it are handled,
    // and Escape takes the dialog away again, the document as it was.
    bool keys_handled(const std::string& window) {
        keys(window, {"ctrl+shift+s"});
        const std::string dialog = wait_for_focused_window("Save As");
        if (dialog.empty()) {
            return false;
        }
        keys(dialog, {"Escape"});
        return wait_until_closed(dialog);
    }

    base::testing_support::ScratchFolder work;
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
    const std::string question = wait_for_focused_window("a", windows);
    ASSERT_FALSE(question.empty());
    keys(question, {"Escape"});
    EXPECT_TRUE(wait_until_closed(question));
    EXPECT_EQ(wait_for_windows("a", 1), windows);
    // Still there once it has handled more keys since.
    EXPECT_TRUE(keys_handled(windows[0]));
    EXPECT_EQ(program.state(), "runs") << program.errors_so_far();
}

TEST_F(MainWindow, ASignalKeepsTheUnsavedWorkBeforeItAsks) {
    auto& program = editor({(work.path() / "a.wav").string()});
    const auto windows = wait_for_windows("a", 1);
    ASSERT_EQ(windows.size(), 1u);
    keys(windows[0], {"ctrl+a", "Delete"});
    ASSERT_TRUE(keys_handled(windows[0])) << "the deletion was never handled";
    program.send_signal(SIGTERM);
    // The question about the unsaved file, with its work already kept.
    EXPECT_EQ(wait_for_windows("a", 2).size(), 2u);
    EXPECT_TRUE(wait_for_journal(2s));
}

// A keyboard user types into a file dialog at once, not waiting for it to
// take the focus: the keys of one burst, the shortcut that opens it first,
// reach the dialog, none dropped by the window it blocks.
TEST_F(MainWindow, ANameTypedAtOnceAfterSaveAsIsTheSavedFilesName) {
    editor({(work.path() / "a.wav").string()});
    const auto windows = wait_for_windows("a", 1);
    ASSERT_EQ(windows.size(), 1u);
    const fs::path saved = work.path() / "typed at once.wav";
    xdotool({"windowfocus", "--sync", windows[0]});
    xdotool({"key", "ctrl+shift+s", "type", "--delay", "0", saved.string()});
    xdotool({"key", "Return"});
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!fs::exists(saved) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(fs::exists(saved)) << what_was_seen();
    EXPECT_EQ(samples_of(saved, work.path()), samples_of(work.path() / "a.wav", work.path()));
    EXPECT_TRUE(xdotool({"search", "--onlyvisible", "--name", "^Save As$"}).empty());
}

TEST_F(MainWindow, EscapeTypedAtOnceAfterOpenCancelsItsDialog) {
    auto& program = editor({(work.path() / "a.wav").string()});
    const auto windows = wait_for_windows("a", 1);
    ASSERT_EQ(windows.size(), 1u);
    xdotool({"windowfocus", "--sync", windows[0]});
    xdotool({"key", "--delay", "0", "ctrl+o", "Escape"});
    // The dialog takes the focus as it shows, and the Escape once it has
    // (within 2 s): keys sent earlier than that would race the dialog for
    // the focus.
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(xdotool({"search", "--onlyvisible", "--name", "^Open$"}).empty())
        << what_was_seen();
    // Save As opens only once no dialog blocks the window.
    EXPECT_TRUE(keys_handled(windows[0]));
    EXPECT_EQ(wait_for_windows("a", 1), windows);
    EXPECT_EQ(program.state(), "runs") << program.errors_so_far();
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
    ASSERT_FALSE(wait_for_focused_window("Save As").empty());
    xdotool({"type", "--delay", "20", restored.string()});
    xdotool({"key", "Return"});
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The save renames a whole file into place: once there, it is complete.
    while (!fs::exists(restored) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
    }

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
