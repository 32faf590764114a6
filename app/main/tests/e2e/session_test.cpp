// A user's session through the real `vantro`: its window on an X server of
// the test's own (xvfb-run), its sound on a PulseAudio daemon of the test's
// own with a null sink, driven only by X input through xdotool. Each step is
// checked on what reaches the sink's monitor and on the files written, read
// back by sox; a picture of the screen is kept after each step.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main/tests/display_fixture.hpp"
#include "sound/host/pulse/tests/sound_server.hpp"
#include "sound/project/reader.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vantro_testing::xdotool;

constexpr int SCREEN_WIDTH = 1600;
constexpr int SCREEN_HEIGHT = 1200;
constexpr int RATE = 48000;
constexpr int TONE_HZ = 440;
constexpr double TONE_SECONDS = 120;
constexpr double TONE_LEVEL = 0.5;

std::string run_tool(const std::string& program, const std::vector<std::string>& arguments) {
    base::testing_support::Process tool(program, arguments, {});
    const auto end = tool.finish(20s);
    EXPECT_EQ(end.exit_code, 0) << program << ": " << end.err;
    return end.out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> found;
    for (std::string line; std::getline(stream, line);) {
        found.push_back(line);
    }
    return found;
}

// Polls `done` until it holds or `limit` passes; whether it held.
template <typename Condition>
bool wait_until(Condition done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

void keys(const std::string& window, const std::vector<std::string>& strokes) {
    xdotool({"windowfocus", "--sync", window});
    std::vector<std::string> arguments{"key", "--delay", "80"};
    arguments.insert(arguments.end(), strokes.begin(), strokes.end());
    xdotool(arguments);
}

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A press at `from`, a drag and the release at `to`, as a hand does it.
void drag(int from_x, int to_x, int y) {
    xdotool({"mousemove", "--sync", std::to_string(from_x), std::to_string(y)});
    xdotool({"mousedown", "1"});
    for (int step = 1; step <= 8; ++step) {
        const int x = from_x + (to_x - from_x) * step / 8;
        xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
    }
    xdotool({"mouseup", "1"});
}

struct Point {
    int x = 0;
    int y = 0;
};

struct Node {
    Point middle;
    std::string name;
};

enum class Match : std::uint8_t { Exact, Pattern };

// The shown nodes of the editor on the accessibility bus named `name`, or
// whose names the regular expression `name` matches, in the tree's order.
std::vector<Node> accessible_nodes(const std::string& name, Match match) {
    std::vector<std::string> arguments{FIND_ATSPI, "vantro", name};
    if (match == Match::Pattern) {
        arguments.push_back("--pattern");
    }
    // Debian's interpreter: python3-pyatspi installs for it only.
    base::testing_support::Process finder("/usr/bin/python3", arguments, {});
    const auto end = finder.finish(30s);
    EXPECT_EQ(end.exit_code, 0) << end.err;
    std::vector<Node> found;
    for (const auto& line : lines_of(end.out)) {
        int x = 0, y = 0, width = 0, height = 0, used = 0;
        if (std::sscanf(line.c_str(), "%d %d %d %d %n", &x, &y, &width, &height, &used) == 4) {
            found.push_back({{x + width / 2, y + height / 2}, line.substr(used)});
        }
    }
    return found;
}

// The middles of the shown nodes named `name`.
std::vector<Point> accessible(const std::string& name) {
    std::vector<Point> found;
    for (const Node& node : accessible_nodes(name, Match::Exact)) {
        found.push_back(node.middle);
    }
    return found;
}

// The playhead as the transport's clock shows it ("0:02.7"), in seconds;
// the largest time shown where the timeline shows it too.
double clock_seconds() {
    double seconds = -1;
    for (const Node& node : accessible_nodes(R"(\d+:\d\d\.\d)", Match::Pattern)) {
        int minutes = 0;
        double rest = 0;
        if (std::sscanf(node.name.c_str(), "%d:%lf", &minutes, &rest) == 2) {
            seconds = std::max(seconds, minutes * 60 + rest);
        }
    }
    return seconds;
}

void click(Point at, int count = 1) {
    xdotool({"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y)});
    xdotool({"click", "--repeat", std::to_string(count), "--delay", "80", "1"});
}

// A file's length in seconds as sox reads it; 0 where it cannot.
double seconds_of(const fs::path& file) {
    base::testing_support::Process sox("/usr/bin/soxi", {"-D", file.string()}, {});
    const auto end = sox.finish(10s);
    return end.exit_code == 0 ? std::atof(end.out.c_str()) : 0.0;
}

// sox's "Maximum amplitude" of the file; 0 where it cannot read it.
double peak_of(const fs::path& file) {
    base::testing_support::Process sox("/usr/bin/sox", {file.string(), "-n", "stat"}, {});
    const auto end = sox.finish(20s);
    const auto at = end.err.find("Maximum amplitude:");
    return at == std::string::npos ? 0.0 : std::atof(end.err.c_str() + at + 18);
}

struct Tone {
    double level = 0;  // root mean square
    double hertz = 0;  // from the rising zero crossings
};

// The tone in interleaved stereo floats, over its loud frames only.
Tone tone_of(const std::vector<float>& samples) {
    std::vector<float> left;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        left.push_back(samples[i]);
    }
    // What lies before the sound starts and after it stops is left out.
    std::size_t first = 0;
    while (first < left.size() && std::fabs(left[first]) < 0.05f) {
        ++first;
    }
    std::size_t last = left.size();
    while (last > first && std::fabs(left[last - 1]) < 0.05f) {
        --last;
    }
    if (last - first < RATE / 4) {
        return {};
    }
    double energy = 0;
    int rising = 0;
    for (std::size_t i = first + 1; i < last; ++i) {
        energy += static_cast<double>(left[i]) * left[i];
        rising += left[i - 1] < 0 && left[i] >= 0 ? 1 : 0;
    }
    const double frames = static_cast<double>(last - first - 1);
    return {std::sqrt(energy / frames), rising * RATE / frames};
}

std::vector<float> floats_in(const fs::path& raw) {
    const std::string bytes = base::testing_support::read_text(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

class Session : public vantro_testing::DisplayFixture {
protected:
    // A start on a loaded machine (the whole suite runs beside) can take a
    // while.
    Session() : DisplayFixture(60s) {}

    void SetUp() override {
        tone_ = work_.path() / "tone.wav";
        run_tool("/usr/bin/sox", {"-n", "-r", std::to_string(RATE), "-c", "2", "-b", "16",
                                  tone_.string(), "synth", std::to_string(TONE_SECONDS), "sine",
                                  std::to_string(TONE_HZ), "vol", std::to_string(TONE_LEVEL)});
    }

    // The real window on the X server, its sound on the test's daemon.
    base::testing_support::Process& editor(const std::vector<std::string>& arguments) {
        auto environment = this->environment();
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        environment["SOUND_NO_AUDIO"] = std::nullopt;
        environment["PULSE_SERVER"] = std::getenv("PULSE_SERVER");
        return start_editor(arguments, environment);
    }

    // The screen now, kept under the renders folder as `name`.png; its
    // pixels as rows of RGB.
    std::string shoot(const std::string& name) const {
        const fs::path folder = fs::path(VANTRO_RENDERS) / "e2e";
        fs::create_directories(folder);
        const fs::path raw = work_.path() / "shot.rgb";
        run_tool("/usr/bin/ffmpeg",
                 {"-loglevel",
                  "error",
                  "-y",
                  "-f",
                  "x11grab",
                  "-draw_mouse",
                  "0",
                  "-video_size",
                  std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT),
                  "-i",
                  std::getenv("DISPLAY"),
                  "-frames:v",
                  "1",
                  (folder / (name + ".png")).string(),
                  "-f",
                  "rawvideo",
                  "-pix_fmt",
                  "rgb24",
                  "-frames:v",
                  "1",
                  raw.string()});
        return base::testing_support::read_text(raw);
    }

    // Where the waveform of the whole file lies on the screen: the first
    // row with a run of its green wider than half the screen.
    static std::optional<Box> waveform_in(const std::string& rgb) {
        if (rgb.size() != static_cast<std::size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 3) {
            return std::nullopt;
        }
        const auto green = [&](int x, int y) {
            const auto* pixel = reinterpret_cast<const unsigned char*>(
                rgb.data() + (static_cast<std::size_t>(y) * SCREEN_WIDTH + x) * 3);
            return pixel[1] > pixel[0] + 60 && pixel[1] > pixel[2] + 40;
        };
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            int start = -1;
            for (int x = 0; x <= SCREEN_WIDTH; ++x) {
                const bool inside = x < SCREEN_WIDTH && green(x, y);
                if (inside && start < 0) {
                    start = x;
                } else if (!inside && start >= 0) {
                    if (x - start > SCREEN_WIDTH / 3) {
                        return Box{start, y, x - start, 1};
                    }
                    start = -1;
                }
            }
        }
        return std::nullopt;
    }

    // What the sink plays while `act` runs and until `enough` seconds of
    // loud sound came, or the deadline.
    template <typename Action>
    std::vector<float> heard_while(Action act, double enough) {
        const fs::path raw = work_.path() / "monitor.f32";
        base::testing_support::Process recorder(
            "/usr/bin/parec",
            {"--device=" + server_.sink_name() + ".monitor", "--format=float32le",
             "--rate=" + std::to_string(RATE), "--channels=2", "--raw", raw.string()},
            {});
        // The monitor stream is open once its file is.
        EXPECT_TRUE(wait_until([&] { return fs::exists(raw); }, 10s)) << "parec did not start";
        act();
        wait_until(
            [&] {
                const auto samples = floats_in(raw);
                std::size_t loud = 0;
                for (std::size_t i = 0; i < samples.size(); i += 2) {
                    loud += std::fabs(samples[i]) > 0.05f ? 1 : 0;
                }
                // A sine is over the mark most of its time.
                return loud > enough * RATE * 0.8;
            },
            20s);
        recorder.send_signal(SIGTERM);
        recorder.finish(5s);
        return floats_in(raw);
    }

    // Saves in place and waits until the file on disk is `expected` long.
    bool saved_with_length(const std::string& window, double expected, double tolerance) {
        keys(window, {"ctrl+s"});
        return wait_until([&] { return std::fabs(seconds_of(tone_) - expected) <= tolerance; },
                          20s);
    }

    // The kept document's records, once the journal has written them.
    bool wait_for_journal(std::chrono::seconds limit) const {
        return wait_until(
            [&] {
                std::error_code ignored;
                for (const auto& run : fs::directory_iterator(data() / "recovery", ignored)) {
                    if (fs::exists(run.path() / "1.json") && fs::exists(run.path() / "1.journal")) {
                        return true;
                    }
                }
                return false;
            },
            limit);
    }

    base::testing_support::ScratchFolder work_;
    audio::host::testing::SoundServer server_{"vantro_e2e_sink"};
    fs::path tone_;
};

TEST_F(Session, OpenPlayCutUndoRedoSaveAndRestoreAfterAKill) {
    // Opened from the command line, as a file manager does.
    auto& program = editor({tone_.string()});
    const auto windows = wait_for_windows("tone", 1);
    ASSERT_EQ(windows.size(), 1u);
    const std::string window = windows[0];
    const auto waveform = waveform_in(shoot("01-opened"));
    ASSERT_TRUE(waveform.has_value()) << "no waveform on the screen";

    // Played: the sink's monitor hears the file's tone at its level.
    const auto heard = heard_while([&] { keys(window, {"space"}); }, 1.5);
    keys(window, {"space"});
    const Tone tone = tone_of(heard);
    EXPECT_NEAR(tone.hertz, TONE_HZ, 5) << "the tone the sink played";
    EXPECT_NEAR(tone.level, TONE_LEVEL / std::sqrt(2.0), 0.05) << "the level the sink played";
    shoot("02-played");

    // A twelfth of the waveform, 10 s of the file's two minutes, selected
    // with the pointer and cut.
    const int from = waveform->x + waveform->width / 3;
    const int to = from + waveform->width / 12;
    const double seconds_a_pixel = TONE_SECONDS / waveform->width;
    drag(from, to, waveform->y + 10);
    shoot("03-selected");
    keys(window, {"ctrl+x"});
    shoot("04-cut");
    ASSERT_TRUE(wait_until(
        [&] {
            keys(window, {"ctrl+s"});
            const double left = seconds_of(tone_);
            return left > 0 && left < TONE_SECONDS - 1;
        },
        20s))
        << "the cut file was not saved";
    const double after_cut = seconds_of(tone_);
    EXPECT_NEAR(after_cut, TONE_SECONDS - 10, 2 * seconds_a_pixel) << "the drag's 10 s cut";

    // Undone: the whole file again; redone: the cut again.
    keys(window, {"ctrl+z"});
    EXPECT_TRUE(saved_with_length(window, TONE_SECONDS, 0.001)) << seconds_of(tone_);
    shoot("05-undone");
    keys(window, {"ctrl+y"});
    EXPECT_TRUE(saved_with_length(window, after_cut, 0.001)) << seconds_of(tone_);
    shoot("06-redone");

    // Quieter by 6 dB from the effect's sheet, opened from the Effects menu
    // while the saves' toast shows, its value typed into the row's number:
    // the saved file's peak falls by as much.
    // The menu's rows come first in the tree; the panels' "Effects" pages
    // share the menu's name.
    for (const char* name : {"Menu", "Effects", "Volume", "Louder or quieter"}) {
        const auto rows = accessible(name);
        ASSERT_FALSE(rows.empty()) << name;
        click(rows.front());
    }
    ASSERT_FALSE(accessible("No selection: applies to the whole file.").empty())
        << "no effect sheet, or it applies to a part";
    const auto amount = accessible_nodes("Type a number.*", Match::Pattern);
    ASSERT_FALSE(amount.empty()) << "the sheet's row has no number to type into";
    click(amount.front().middle);
    keys(window, {"ctrl+a", "minus", "6", "Return"});
    EXPECT_FALSE(accessible_nodes("Type a number.*: -6.*", Match::Pattern).empty())
        << "the typed value is not the row's";
    shoot("06a-effect-sheet");
    const auto apply = accessible("Apply");
    ASSERT_FALSE(apply.empty());
    click(apply.back());
    // Before it is saved the file is no longer "Saved", and its loudness,
    // -6.7 LUFS before, is measured again 6 dB lower.
    EXPECT_FALSE(accessible_nodes("Edited|Kept safe", Match::Pattern).empty())
        << "the title bar does not show the applied effect unsaved";
    EXPECT_FALSE(accessible("-12.7").empty()) << "the loudness was not measured again";
    shoot("06b-effect-unsaved");
    const double quieter = TONE_LEVEL * std::pow(10.0, -6.0 / 20);
    EXPECT_TRUE(wait_until(
        [&] {
            keys(window, {"ctrl+s"});
            return std::fabs(peak_of(tone_) - quieter) < 0.01;
        },
        20s))
        << peak_of(tone_);
    EXPECT_NEAR(seconds_of(tone_), after_cut, 0.001) << "the effect changed the length";
    shoot("06c-effect-saved");

    // A marker added at the playhead and renamed from the Markers page;
    // saved, the file carries its new name.
    const auto tab = accessible("Markers");
    ASSERT_FALSE(tab.empty());
    click(tab.front());
    keys(window, {"m"});
    const auto rows = accessible("Marker 1");
    ASSERT_FALSE(rows.empty());
    // The last is the page's row; the first the flag over the waveform.
    click(rows.back(), 2);
    ASSERT_FALSE(accessible("Rename marker").empty()) << "no rename sheet";
    shoot("07-renaming-marker");
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "40", "Opening words"});
    const auto done = accessible("Done");
    ASSERT_FALSE(done.empty());
    click(done.back());
    keys(window, {"ctrl+s"});
    EXPECT_TRUE(wait_until(
        [&] { return base::testing_support::read_text(tone_).contains("Opening words"); }, 20s))
        << "the renamed marker is not in the saved file";
    shoot("08-marker-saved");

    // Exported to MP3 through the export sheet and the save dialog; read
    // back by ffprobe, it is the edited file's length at the chosen rate.
    // The title bar's Export comes first; the Markers page has one too.
    const auto export_sheet = accessible("Export");
    ASSERT_FALSE(export_sheet.empty());
    click(export_sheet.front());
    const auto mp3_choice = accessible("MP3 192 kbps");
    ASSERT_FALSE(mp3_choice.empty());
    click(mp3_choice.back());
    shoot("08-export-sheet");
    const auto export_button = accessible("Export…");
    ASSERT_FALSE(export_button.empty());
    click(export_button.back());
    ASSERT_FALSE(wait_for_focused_window("Save As").empty());
    const fs::path mp3 = work_.path() / "episode.mp3";
    xdotool({"type", "--delay", "20", mp3.string()});
    xdotool({"key", "Return"});
    std::string probed;
    EXPECT_TRUE(wait_until(
        [&] {
            base::testing_support::Process probe(
                "/usr/bin/ffprobe",
                {"-v", "error", "-show_entries", "stream=codec_name,bit_rate:format=duration",
                 "-of", "default=noprint_wrappers=1", mp3.string()},
                {});
            probed = probe.finish(10s).out;
            const auto at = probed.find("duration=");
            return probed.contains("codec_name=mp3") && probed.contains("bit_rate=192000") &&
                   at != std::string::npos &&
                   std::fabs(std::atof(probed.c_str() + at + 9) - after_cut) < 0.1;
        },
        30s))
        << probed;
    shoot("08-exported");

    // Killed after an unsaved second cut, the editor offers the kept work at
    // its next start; saved under a new name it is the twice-cut file.
    drag(from, to, waveform->y + 10);
    keys(window, {"ctrl+x"});
    shoot("09-unsaved-cut");
    ASSERT_TRUE(wait_for_journal(45s)) << "the unsaved work was not kept";
    program.send_signal(SIGKILL);
    program.finish(5s);

    editor({});
    const auto asking = wait_for_windows("Vantro", 2, 40s);
    shoot("10-restore-offered");
    ASSERT_EQ(asking.size(), 2u) << xdotool({"search", "--onlyvisible", "--name", "."}).size();
    // The question is the window opened last; "Open" is its default.
    keys(asking.back(), {"Return"});
    const auto recovered = wait_for_windows("tone \\(recovered\\)", 1);
    ASSERT_EQ(recovered.size(), 1u);
    shoot("11-restored");
    const fs::path restored = work_.path() / "restored.wav";
    keys(recovered[0], {"ctrl+s"});
    ASSERT_FALSE(wait_for_focused_window("Save As").empty());
    xdotool({"type", "--delay", "20", restored.string()});
    xdotool({"key", "Return"});
    EXPECT_TRUE(wait_until(
        [&] { return std::fabs(seconds_of(restored) - (after_cut - 10)) <= 2 * seconds_a_pixel; },
        20s))
        << seconds_of(restored);
}

// The files `folder` holds.
std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        found.push_back(entry.path());
    }
    return found;
}

// Whether the accessible nodes named `first` and `second` share a row of
// the screen: a track's header and a clip on its lane.
bool side_by_side(const std::string& first, const std::string& second) {
    for (const Point a : accessible(first)) {
        for (const Point b : accessible(second)) {
            if (std::abs(a.y - b.y) < 20 && b.x > a.x) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(Session, MultitrackRecordSaveQuitAndReopenFromTheRecentFiles) {
    // The microphone: a second null sink, fed a 1000 Hz tone, whose monitor
    // is the system's default input.
    constexpr int VOICE_HZ = 1000;
    constexpr double VOICE_LEVEL = 0.5;
    const fs::path voice = work_.path() / "voice.wav";
    run_tool("/usr/bin/sox",
             {"-n", "-r", std::to_string(RATE), "-c", "1", voice.string(), "synth", "60", "sine",
              std::to_string(VOICE_HZ), "vol", std::to_string(VOICE_LEVEL)});
    run_tool("/usr/bin/pactl", {"load-module", "module-null-sink", "sink_name=vantro_e2e_voice",
                                "rate=48000", "channels=1"});
    run_tool("/usr/bin/pactl", {"set-default-source", "vantro_e2e_voice.monitor"});
    // Played at a short latency, so the monitor gives the tone as evenly as
    // a microphone would, not in pieces of most of a second.
    base::testing_support::Process speaker(
        "/usr/bin/paplay", {"--device=vantro_e2e_voice", "--latency-msec=20", voice.string()}, {});
    // Takes go to the Music folder, here the test's own.
    const fs::path music = work_.path() / "Music";
    fs::create_directories(music);
    fs::create_directories(runtime() / "config");
    std::ofstream(runtime() / "config/user-dirs.dirs")
        << "XDG_MUSIC_DIR=\"" << music.string() << "\"\n";

    // The file opened, then its multitrack view: a session holding it.
    auto& program = editor({tone_.string()});
    ASSERT_EQ(wait_for_windows("tone", 1).size(), 1u);
    const auto multitrack = accessible("Multitrack");
    ASSERT_FALSE(multitrack.empty());
    click(multitrack.front());
    const auto sessions = wait_for_windows("Untitled session.zsound", 1);
    ASSERT_EQ(sessions.size(), 1u);
    const std::string window = sessions[0];
    shoot("30-multitrack");

    // A track added from the timeline's bar; the new one is selected.
    const auto add_track = accessible("Track");
    ASSERT_FALSE(add_track.empty());
    click(add_track.front());
    ASSERT_FALSE(accessible("Track 3").empty()) << "no new track";
    click(accessible("Track 3").front());
    shoot("31-track-added");

    // Three seconds recorded onto it from the default input.
    keys(window, {"ctrl+r"});
    const fs::path takes = music / "Vantro Recordings";
    ASSERT_TRUE(wait_until([&] { return files_in(takes).size() == 1; }, 20s)) << "no take file";
    // Stopped once the program's clock has run three seconds.
    EXPECT_TRUE(wait_until([&] { return clock_seconds() >= 1.5; }, 20s));
    shoot("32-recording");
    EXPECT_TRUE(wait_until([&] { return clock_seconds() >= 3.0; }, 20s));
    keys(window, {"ctrl+r"});
    const fs::path take = files_in(takes).front();
    const std::string take_name = take.filename().string();
    ASSERT_TRUE(wait_until([&] { return side_by_side("Track 3", take_name); }, 20s))
        << "the take is not on the new track";
    shoot("33-recorded");
    const double stopped_at = clock_seconds();
    const double take_seconds = seconds_of(take);
    EXPECT_NEAR(take_seconds, 3.0, 0.8) << take;
    const fs::path raw = work_.path() / "take.f32";
    run_tool("/usr/bin/sox", {take.string(), "-t", "f32", "-c", "2", raw.string()});
    const Tone heard = tone_of(floats_in(raw));
    EXPECT_NEAR(heard.hertz, VOICE_HZ, 5) << "the take's tone";
    EXPECT_NEAR(heard.level, VOICE_LEVEL / std::sqrt(2.0), 0.05) << "the take's level";

    // Saved as a project file: a ZIP archive that unzip and Python read,
    // and that our reader opens as the session with its take.
    keys(window, {"ctrl+shift+s"});
    ASSERT_FALSE(wait_for_focused_window("Save As").empty());
    const fs::path project = work_.path() / "show.zsound";
    xdotool({"type", "--delay", "20", project.string()});
    xdotool({"key", "Return"});
    ASSERT_EQ(wait_for_windows("show", 1).size(), 1u) << "the session was not saved";
    shoot("34-saved");
    const std::string listed = run_tool("/usr/bin/unzip", {"-l", project.string()});
    for (const char* entry : {"mimetype", "manifest.json", "document.json"}) {
        EXPECT_TRUE(listed.contains(entry)) << listed;
    }
    const std::string tracks = run_tool(
        "/usr/bin/python3",
        {"-c",
         "import json, sys, zipfile\n"
         "archive = zipfile.ZipFile(sys.argv[1])\n"
         "assert archive.testzip() is None\n"
         "session = json.loads(archive.read('document.json'))['session']\n"
         "paths = {m['id']: m['path'] for m in session['media']}\n"
         "for track in session['tracks']:\n"
         "    print(track['name'], *[paths[c['media']] for c in track['clips']], sep='|')\n",
         project.string()});
    EXPECT_TRUE(tracks.contains("Track 3|" + fs::canonical(take).string() + "\n")) << tracks;
    const auto opened = project::read_package(project);
    ASSERT_TRUE(opened) << opened.error().debug_text();
    const auto* session = std::get_if<session::Session>(&opened->document.content);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->tracks->size(), 3u);
    // The take's clip is all of the file and ends where the clock stopped.
    const auto added = std::ranges::find(*session->tracks, "Track 3",
                                         [](const auto& track) { return track->name; });
    ASSERT_NE(added, session->tracks->end());
    ASSERT_EQ((*added)->clips->size(), 1u);
    const session::Clip& clip = *(*added)->clips->front();
    EXPECT_NEAR(clip.length, take_seconds * RATE, 1);
    EXPECT_NEAR((clip.start + clip.length) / double(RATE), stopped_at, 0.2);

    // An unsaved marker, then the program's own quit; its question answered
    // by a click on "Save".
    keys(window, {"m", "ctrl+q"});
    const auto save = accessible("Save");
    ASSERT_FALSE(save.empty()) << "no question about the unsaved marker";
    shoot("35-quit-question");
    click(save.back());
    const auto ended = program.finish(30s);
    EXPECT_EQ(ended.exit_code, 0) << ended.err;
    const auto resaved = project::read_package(project);
    ASSERT_TRUE(resaved) << resaved.error().debug_text();
    EXPECT_EQ(std::get<session::Session>(resaved->document.content).markers->size(), 1u)
        << "the marker was not saved at the quit";

    // Started again: the welcome passed over, the session opened from the
    // start screen's recent files holds the new track with the take on it.
    auto& next = editor({});
    ASSERT_EQ(wait_for_windows("Vantro", 1).size(), 1u);
    const auto skip = accessible("Skip");
    ASSERT_FALSE(skip.empty()) << "no welcome";
    click(skip.front());
    const auto recent = accessible("show.zsound");
    ASSERT_FALSE(recent.empty()) << "the session is not among the recent files";
    shoot("36-recent-files");
    click(recent.front());
    const auto reopened = wait_for_windows("show", 1);
    ASSERT_EQ(reopened.size(), 1u);
    // The whole two minutes in view leave the take too narrow for its
    // name: zoomed in until the name shows.
    EXPECT_TRUE(wait_until(
        [&] {
            keys(reopened[0], {"ctrl+equal"});
            return side_by_side("Track 3", take_name);
        },
        30s))
        << "the reopened session lacks the take on its track";
    shoot("37-reopened");
    keys(reopened[0], {"ctrl+q"});
    EXPECT_EQ(next.finish(30s).exit_code, 0);
}

// The assistant's client: the official MCP client SDK against `vantro
// --mcp`, which forwards its calls to the open window; what it saw.
std::unique_ptr<base::testing_support::Process> assistant(
    const std::map<std::string, std::optional<std::string>>& environment, const std::string& tool,
    const std::string& arguments) {
    return std::make_unique<base::testing_support::Process>(
        "/usr/bin/node",
        std::vector<std::string>{MCP_CLIENT_SCRIPT, MCP_SDK, vantro_testing::VANTRO, tool,
                                 arguments},
        environment);
}

std::string answer_of(base::testing_support::Process& client) {
    const auto end = client.finish(60s);
    EXPECT_EQ(end.exit_code, 0) << end.err;
    // {"server":…,"call":{"content":[{"type":"text","text":"…"}],…}}
    const auto call = end.out.find("\"call\"");
    const auto text = end.out.find("\"text\":\"", call == std::string::npos ? 0 : call);
    if (call == std::string::npos || text == std::string::npos) {
        return "no answer: " + end.out;
    }
    const auto start = text + 8;
    return end.out.substr(start, end.out.find('"', start) - start);
}

TEST_F(Session, AnAssistantsGainChangeWaitsForAClickAndUndoesAsOneStep) {
    editor({tone_.string()});
    const auto windows = wait_for_windows("tone", 1);
    ASSERT_EQ(windows.size(), 1u);
    const std::string window = windows[0];

    // AI Connect turned on for this session from the View menu.
    for (const char* name : {"Menu", "View", "AI Connect", "Turn On for This Session"}) {
        const auto item = accessible(name);
        ASSERT_FALSE(item.empty()) << name;
        click(item.back());
    }
    shoot("20-ai-connect-on");
    auto environment = this->environment();
    environment["QT_QPA_PLATFORM"] = std::nullopt;

    auto status = assistant(environment, "app_status", "{}");
    const std::string answer = answer_of(*status);
    EXPECT_TRUE(answer.starts_with("1 ") && answer.contains("open")) << answer;
    // The tracks of a session only; the file in view is none.
    auto tracks = assistant(environment, "list_tracks", "{}");
    EXPECT_EQ(answer_of(*tracks), "The document in view is a single file, not a session.");

    // Nothing changes before the user allows it with a click.
    auto gain = assistant(environment, "apply_effect", R"({"effect":"gain","amount":3})");
    const auto allow = accessible("Allow Once");
    ASSERT_FALSE(allow.empty()) << "no approval dialog";
    shoot("21-approval");
    keys(window, {"ctrl+s"});
    EXPECT_NEAR(peak_of(tone_), TONE_LEVEL, 0.01) << "changed before it was allowed";
    click(allow.back());
    EXPECT_EQ(answer_of(*gain), "Applied.");
    shoot("22-approved");

    const double raised = TONE_LEVEL * std::pow(10.0, 3.0 / 20);
    keys(window, {"ctrl+s"});
    EXPECT_TRUE(wait_until([&] { return std::fabs(peak_of(tone_) - raised) < 0.01; }, 20s))
        << peak_of(tone_);
    // One undo takes the whole change back.
    keys(window, {"ctrl+z", "ctrl+s"});
    EXPECT_TRUE(wait_until([&] { return std::fabs(peak_of(tone_) - TONE_LEVEL) < 0.01; }, 20s))
        << peak_of(tone_);
}

}  // namespace
