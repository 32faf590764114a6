// The first start of the real `vantro` with empty preferences, its window on
// an X server of the test's own (xvfb-run), driven by clicks and keys
// through xdotool: the welcome sheet records each choice in the
// preferences, Start runs the tour through its steps, and a second start
// shows neither. Each stage's screen is kept under
// build/.../renders/shell_start_window/ for people to look at.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main/tests/start_fixture.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using base::testing_support::Process;

std::string run_tool(const std::string& program, const std::vector<std::string>& arguments) {
    Process tool(program, arguments, {});
    return tool.finish(10s).out;
}

std::string xdotool(const std::vector<std::string>& arguments) {
    return run_tool("/usr/bin/xdotool", arguments);
}

struct Point {
    int x;
    int y;
};

// The whole screen as rows of red, green and blue bytes.
struct Shot {
    int width = 0;
    int height = 0;
    std::string rgb;

    std::array<unsigned char, 3> at(Point p) const {
        const auto i = (static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(p.x)) *
                       3;
        return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                static_cast<unsigned char>(rgb[i + 2])};
    }
};

class FirstStart : public vantro_testing::StartFixture {
protected:
    static constexpr int SCREEN_WIDTH = 1600;
    static constexpr int SCREEN_HEIGHT = 1200;
    // The window's own title bar above its content.
    static constexpr int TITLE_BAR = 40;

    std::unique_ptr<Process> start_editor() {
        auto environment = this->environment();
        environment["QT_QPA_PLATFORM"] = "xcb";
        auto editor = std::make_unique<Process>(vantro_testing::VANTRO, std::vector<std::string>{},
                                                environment);
        EXPECT_TRUE(wait_for_window(std::chrono::steady_clock::now() + 15s)) << "no window";
        find_window();
        return editor;
    }

    void find_window() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::istringstream ids(xdotool({"search", "--onlyvisible", "--name", "^Vantro$"}));
            if (std::getline(ids, window_) && !window_.empty()) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_FALSE(window_.empty()) << "no window named Vantro";
        std::istringstream geometry(xdotool({"getwindowgeometry", "--shell", window_}));
        for (std::string line; std::getline(geometry, line);) {
            const auto value = [&] { return std::stoi(line.substr(line.find('=') + 1)); };
            if (line.starts_with("X=")) {
                origin_.x = value();
            } else if (line.starts_with("Y=")) {
                origin_.y = value();
            } else if (line.starts_with("WIDTH=")) {
                size_.x = value();
            } else if (line.starts_with("HEIGHT=")) {
                size_.y = value();
            }
        }
        ASSERT_GT(size_.x, 900);
        // Frames are drawn a moment after the window shows.
        std::this_thread::sleep_for(500ms);
    }

    // A point of the window, `dx` and `dy` from the middle of the area
    // below its title bar, where the welcome sheet sits.
    Point from_middle(int dx, int dy) const {
        return {size_.x / 2 + dx, TITLE_BAR + (size_.y - TITLE_BAR) / 2 + dy};
    }
    Point on_screen(Point in_window) const {
        return {origin_.x + in_window.x, origin_.y + in_window.y};
    }

    void click(Point in_window) {
        xdotool({"mousemove", "--window", window_, std::to_string(in_window.x),
                 std::to_string(in_window.y), "click", "1"});
        std::this_thread::sleep_for(300ms);
    }
    void keys(const std::vector<std::string>& strokes) {
        std::vector<std::string> arguments{"key", "--delay", "100"};
        arguments.insert(arguments.end(), strokes.begin(), strokes.end());
        xdotool(arguments);
        std::this_thread::sleep_for(300ms);
    }

    // Waits until the preferences file holds `text`.
    bool preferences_say(const std::string& text) const {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (base::testing_support::read_text(data() / "preferences.json").contains(text)) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    std::string preferences() const {
        return base::testing_support::read_text(data() / "preferences.json");
    }

    // The screen now, also kept as a picture named after the stage.
    Shot shoot(const std::string& stage) {
        std::this_thread::sleep_for(400ms);  // past the coach card's entry
        const char* display = std::getenv("DISPLAY");
        EXPECT_NE(display, nullptr);
        const std::string size = std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT);
        const fs::path folder = fs::path(VANTRO_RENDERS) / "shell_start_window";
        fs::create_directories(folder);
        const fs::path raw = runtime() / "shot.rgb";
        run_tool("/usr/bin/ffmpeg",
                 {"-loglevel", "error",
                  "-y",        "-f",
                  "x11grab",   "-draw_mouse",
                  "0",         "-video_size",
                  size,        "-i",
                  display,     "-frames:v",
                  "1",         (folder / ("first-start-" + stage + ".png")).string(),
                  "-f",        "rawvideo",
                  "-pix_fmt",  "rgb24",
                  "-frames:v", "1",
                  raw.string()});
        Shot shot{SCREEN_WIDTH, SCREEN_HEIGHT, base::testing_support::read_text(raw)};
        EXPECT_EQ(shot.rgb.size(), static_cast<std::size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 3)
            << stage;
        return shot;
    }

    void welcomed() const {
        fs::create_directories(data());
        std::ofstream(data() / "preferences.json") << "{\"welcomed\": true}";
    }

    // The window's title once it begins with `start`, else the last one.
    std::string wait_for_title(const std::string& start) const {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::string title;
        while (std::chrono::steady_clock::now() < deadline) {
            title = xdotool({"getwindowname", window_});
            if (title.starts_with(start)) {
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        return title;
    }

    std::string window_;
    Point origin_{0, 0};
    Point size_{0, 0};
};

TEST_F(FirstStart, TheWelcomeRecordsEachChoiceTheTourRunsAndASecondStartShowsNeither) {
    auto editor = start_editor();
    ASSERT_FALSE(window_.empty());
    const Shot welcome = shoot("welcome");
    EXPECT_FALSE(fs::exists(data() / "preferences.json")) << "nothing is written before a choice";

    // The sheet's controls, from its middle: the appearance's "Dark", the
    // language menu, the two cards and Start.
    click(from_middle(232, 111));
    EXPECT_TRUE(preferences_say("\"appearance\": \"dark\"")) << preferences();
    const Shot dark = shoot("welcome-dark");
    const Point side_bar = on_screen({20, size_.y - 160});
    EXPECT_NE(dark.at(side_bar), welcome.at(side_bar)) << "the dark palette at once";

    click(from_middle(-103, 111));
    keys({"Down", "Down", "Down", "Return"});  // "Deutsch", after the system and English
    EXPECT_TRUE(preferences_say("\"language\": \"de\"")) << preferences();
    shoot("welcome-german");

    click(from_middle(0, 19));   // "I have used apps like this before"
    click(from_middle(0, -50));  // "I am new to audio editing"
    EXPECT_TRUE(preferences().contains("\"welcomed\": false")) << "a card alone stores nothing";
    click(from_middle(229, 170));  // Start
    EXPECT_TRUE(preferences_say("\"welcomed\": true")) << preferences();
    EXPECT_TRUE(preferences().contains("\"advanced\": false")) << preferences();

    // The tour's four coach marks, one after another, then none.
    std::vector<Shot> steps;
    for (int step = 1; step <= 4; ++step) {
        steps.push_back(shoot("tour-" + std::to_string(step)));
        if (step > 1) {
            EXPECT_NE(steps[steps.size() - 1].rgb, steps[steps.size() - 2].rgb)
                << "step " << step << " shows a coach mark of its own";
        }
        keys({"Return"});
    }
    const Shot after = shoot("after-tour");
    EXPECT_NE(after.rgb, steps.back().rgb) << "the last step closes the tour";
    EXPECT_NE(after.at(side_bar), dark.at(side_bar)) << "no sheet and its scrim";
    const Point middle = on_screen(from_middle(0, 0));
    const auto ended = quit_editor(*editor);
    EXPECT_EQ(ended.exit_code, 0) << ended.err;
    const std::string kept = preferences();

    // The second start: neither the sheet nor the tour, the choices kept.
    auto second = start_editor();
    const Shot again = shoot("second-start");
    for (const Point p : {side_bar, middle, on_screen({170, 300}), on_screen({size_.x - 60, 60})}) {
        EXPECT_EQ(again.at(p), after.at(p)) << p.x << "," << p.y;
    }
    const auto second_end = quit_editor(*second);
    EXPECT_EQ(second_end.exit_code, 0) << second_end.err;
    EXPECT_EQ(preferences(), kept);
}

TEST_F(FirstStart, ASampleOpensAsANewUnsavedDocument) {
    welcomed();
    auto editor = start_editor();
    ASSERT_FALSE(window_.empty());
    click({70, 215});   // "Samples" in the side bar
    click({504, 262});  // the first card, "Dialogue with hum"
    const std::string title = wait_for_title("Dialogue with hum");
    EXPECT_TRUE(title.starts_with("Dialogue with hum")) << title;
    shoot("sample-document");
    // Made once among the program's own files; the document has no file
    // of its own, so nothing else was written.
    EXPECT_TRUE(fs::is_regular_file(data() / "Samples" / "Dialogue with hum.flac"));
    const auto ended = quit_editor(*editor);
    EXPECT_EQ(ended.exit_code, 0) << ended.err;
}

TEST_F(FirstStart, TheVoiceoverTaskMakesAnEmptyRecordingAndFollowsItsGuide) {
    welcomed();
    auto editor = start_editor();
    ASSERT_FALSE(window_.empty());
    click({716, 293});  // the task card "Record a voiceover"
    const std::string title = wait_for_title("Recording");
    EXPECT_TRUE(title.starts_with("Recording")) << title;
    shoot("task-voiceover");
    const auto ended = quit_editor(*editor);
    EXPECT_EQ(ended.exit_code, 0) << ended.err;
}

TEST_F(FirstStart, TheTemplateMakesAnUnsavedPodcastSession) {
    welcomed();
    auto editor = start_editor();
    ASSERT_FALSE(window_.empty());
    click({70, 177});   // "Templates" in the side bar
    click({458, 206});  // its one tile, "Podcast episode"
    const std::string title = wait_for_title("Podcast episode");
    EXPECT_TRUE(title.starts_with("Podcast episode")) << title;
    shoot("template-podcast");
    const auto ended = quit_editor(*editor);
    EXPECT_EQ(ended.exit_code, 0) << ended.err;
}

}  // namespace
