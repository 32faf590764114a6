// A random-input explorer of the program's main window as `vantro` builds
// it (its real editor, globals and wiring, a PulseAudio daemon of its own
// with a null sink, an X server of its own): clicks, double and right
// clicks, drags, wheel turns with and without Ctrl, typed text and keys,
// from each starting state. Every run is seeded, so a failing one replays.
// It fails when the program ends by itself (an abort, a sanitizer report)
// or when a window that needs a frame draws none for 5 s, and prints the
// seed, the last events and the command that replays them.
//
// Each run is a child process of this program (so that an abort is seen
// and told, not just suffered). VANTRO_EXPLORE_SECONDS sets the time of all
// runs together (2 minutes when unset), VANTRO_EXPLORE_STATE keeps one
// starting state, VANTRO_EXPLORE_SEED the first seed, VANTRO_EXPLORE_EVENTS
// stops each run after that many events (a replay).

#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QWheelEvent>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>

#include "app/preferences/persisted.hpp"
#include "app/shell/settings/window.hpp"
#include "app/shell/window/tests/main_window_fixture.hpp"
#include "framework/view/window_frame.hpp"
#include "sound/document/document.hpp"
#include "sound/host/devices.hpp"
#include "sound/host/pulse/tests/sound_server.hpp"
#include "sound/project/writer.hpp"

namespace shell::window {
namespace {

using namespace testing;

enum class Start : std::uint8_t {
    StartScreen,
    OneFile,
    Session,
    Sheet,
    Settings,
    Playing,
    Recording
};

struct StartRow {
    Start start;
    const char* name;
};

constexpr std::array<StartRow, 7> STARTS = {{{Start::StartScreen, "start-screen"},
                                             {Start::OneFile, "one-file"},
                                             {Start::Session, "session"},
                                             {Start::Sheet, "sheet"},
                                             {Start::Settings, "settings"},
                                             {Start::Playing, "playing"},
                                             {Start::Recording, "recording"}}};

const StartRow* start_named(std::string_view name) {
    for (const StartRow& row : STARTS) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0' ? std::nullopt : std::optional<std::string>(value);
}

// ---- the events

enum class Kind : std::uint8_t { Click, DoubleClick, RightClick, Drag, Wheel, Type, Key };

struct Event {
    Kind kind = Kind::Click;
    // Where, as fractions of the target window's size; a drag ends at x2, y2.
    float x = 0, y = 0, x2 = 0, y2 = 0;
    int notches = 0;
    bool ctrl = false;
    int key = 0;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    std::string text;
    // Below 7 with another window open (the settings): that window.
    unsigned target = 0;
    // Below 7: the pointer goes to an element of the last frame (the one
    // `pick` names among those with ids), at x, y within it; else x, y of
    // the window.
    unsigned aim = 0;
    std::uint64_t pick = 0;
};

struct KeyRow {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* name;
};

// Every key but the one that quits: a run that quits ends early, and says so.
const std::array<KeyRow, 34> KEYS = {{
    {Qt::Key_Tab, Qt::NoModifier, "Tab"},
    {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
    {Qt::Key_Return, Qt::NoModifier, "Enter"},
    {Qt::Key_Escape, Qt::NoModifier, "Escape"},
    {Qt::Key_Space, Qt::NoModifier, "Space"},
    {Qt::Key_Left, Qt::NoModifier, "Left"},
    {Qt::Key_Right, Qt::NoModifier, "Right"},
    {Qt::Key_Up, Qt::NoModifier, "Up"},
    {Qt::Key_Down, Qt::NoModifier, "Down"},
    {Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"},
    {Qt::Key_Right, Qt::ShiftModifier, "Shift+Right"},
    {Qt::Key_Home, Qt::NoModifier, "Home"},
    {Qt::Key_End, Qt::NoModifier, "End"},
    {Qt::Key_PageUp, Qt::NoModifier, "PageUp"},
    {Qt::Key_PageDown, Qt::NoModifier, "PageDown"},
    {Qt::Key_Delete, Qt::NoModifier, "Delete"},
    {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
    {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
    {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Z"},
    {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
    {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
    {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
    {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
    {Qt::Key_D, Qt::ControlModifier, "Ctrl+D"},
    {Qt::Key_R, Qt::ControlModifier, "Ctrl+R"},
    {Qt::Key_N, Qt::ControlModifier, "Ctrl+N"},
    {Qt::Key_S, Qt::ControlModifier, "Ctrl+S"},
    {Qt::Key_W, Qt::ControlModifier, "Ctrl+W"},
    {Qt::Key_Comma, Qt::ControlModifier, "Ctrl+,"},
    {Qt::Key_Equal, Qt::ControlModifier, "Ctrl+="},
    {Qt::Key_Minus, Qt::ControlModifier, "Ctrl+-"},
    {Qt::Key_M, Qt::NoModifier, "M"},
    {Qt::Key_F1, Qt::NoModifier, "F1"},
    {Qt::Key_F10, Qt::NoModifier, "F10"},
}};

const std::array<const char*, 14> TEXTS = {"440",     "-12", "0.5", "abc", "Hz",     "100%", "é",
                                           "9999999", "1e9", "-",   ".",   "0:01.5", " ",    "Ab1"};

// The events depend on the seed alone, never on what the window shows, so
// the same seed gives the same events.
class Events {
public:
    explicit Events(std::uint64_t seed) : rng_(seed) {}

    Event next() {
        Event e;
        const unsigned roll = pick(100);
        e.target = pick(10);
        e.aim = pick(10);
        e.pick = rng_();
        e.x = fraction();
        e.y = fraction();
        e.x2 = fraction();
        e.y2 = fraction();
        e.notches = static_cast<int>(pick(7)) - 3;
        e.ctrl = pick(3) == 0;
        const KeyRow& key = KEYS.at(pick(KEYS.size()));
        const char* text = TEXTS.at(pick(TEXTS.size()));
        if (roll < 40) {
            e.kind = Kind::Click;
        } else if (roll < 48) {
            e.kind = Kind::DoubleClick;
        } else if (roll < 55) {
            e.kind = Kind::RightClick;
        } else if (roll < 63) {
            e.kind = Kind::Drag;
        } else if (roll < 73) {
            e.kind = Kind::Wheel;
        } else if (roll < 81) {
            e.kind = Kind::Type;
            e.text = text;
        } else {
            e.kind = Kind::Key;
            e.key = key.key;
            e.mods = key.mods;
            e.text = key.name;
        }
        return e;
    }

private:
    unsigned pick(std::size_t count) {
        return static_cast<unsigned>(rng_() % static_cast<std::uint64_t>(count));
    }
    // Clear of the 6 px resize edges of a window.
    float fraction() { return 0.01f + 0.98f * static_cast<float>(pick(10000)) / 10000.0f; }

    std::mt19937_64 rng_;
};

std::string describe(const Event& e) {
    std::ostringstream out;
    out.precision(3);
    if (e.aim < 7 && e.kind != Kind::Type && e.kind != Kind::Key) {
        out << "on element #" << e.pick % 100000 << ": ";
    }
    switch (e.kind) {
        case Kind::Click:
            out << "click at " << e.x << "," << e.y;
            break;
        case Kind::DoubleClick:
            out << "double click at " << e.x << "," << e.y;
            break;
        case Kind::RightClick:
            out << "right click at " << e.x << "," << e.y;
            break;
        case Kind::Drag:
            out << "drag " << e.x << "," << e.y << " to " << e.x2 << "," << e.y2;
            break;
        case Kind::Wheel:
            out << (e.ctrl ? "Ctrl+wheel " : "wheel ") << e.notches << " at " << e.x << "," << e.y;
            break;
        case Kind::Type:
            out << "type \"" << e.text << "\"";
            break;
        case Kind::Key:
            out << "key " << e.text;
            break;
    }
    return out.str();
}

QPointF at(const QWindow& window, float x, float y) {
    return {static_cast<qreal>(x) * window.width(), static_cast<qreal>(y) * window.height()};
}

// Where the event points: within an element of the window's last frame that
// has an id and shows, when it aims at one and there is one; else in the
// window.
QPointF aimed(const Event& e, fw::qt::QtWindow& window, float x, float y) {
    const fw::Window* shown = window.app_window();
    const fw::WindowFrame* frame = shown == nullptr ? nullptr : fw::find_frame(*shown);
    if (e.aim >= 7 || frame == nullptr) {
        return at(window, x, y);
    }
    std::vector<fw::Bounds> targets;
    for (const fw::ElementRecord& record : frame->records()) {
        const fw::Bounds& b = record.bounds;
        if (record.id != nullptr && record.painted && b.size.width >= 2 && b.size.height >= 2 &&
            b.left() >= 0 && b.top() >= 0 && b.right() <= static_cast<float>(window.width()) &&
            b.bottom() <= static_cast<float>(window.height())) {
            targets.push_back(b);
        }
    }
    if (targets.empty()) {
        return at(window, x, y);
    }
    const fw::Bounds& b = targets[e.pick % targets.size()];
    return {static_cast<qreal>(b.left() + x * b.size.width),
            static_cast<qreal>(b.top() + y * b.size.height)};
}

void mouse(QWindow& window, QEvent::Type type, QPointF p, Qt::MouseButton button,
           Qt::MouseButtons held, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent event(type, p, window.mapToGlobal(p), button, held, mods);
    QCoreApplication::sendEvent(&window, &event);
}

void press_and_release(QWindow& window, QPointF p, Qt::MouseButton button) {
    mouse(window, QEvent::MouseButtonPress, p, button, button);
    mouse(window, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}

void send(const Event& e, fw::qt::QtWindow& window) {
    fw::testing::RealWindow real(&window);
    const QPointF p = aimed(e, window, e.x, e.y);
    switch (e.kind) {
        case Kind::Click:
            press_and_release(window, p, Qt::LeftButton);
            break;
        case Kind::DoubleClick:
            press_and_release(window, p, Qt::LeftButton);
            press_and_release(window, p, Qt::LeftButton);
            break;
        case Kind::RightClick:
            press_and_release(window, p, Qt::RightButton);
            break;
        case Kind::Drag: {
            const QPointF end = at(window, e.x2, e.y2);
            mouse(window, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            for (int step = 1; step <= 6; ++step) {
                mouse(window, QEvent::MouseMove, p + (end - p) * (step / 6.0), Qt::NoButton,
                      Qt::LeftButton);
                fw::testing::run_for(5ms);
            }
            mouse(window, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
            break;
        }
        case Kind::Wheel: {
            QWheelEvent wheel(p, window.mapToGlobal(p), QPoint(), QPoint(0, 120 * e.notches),
                              Qt::NoButton, e.ctrl ? Qt::ControlModifier : Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&window, &wheel);
            break;
        }
        case Kind::Type:
            real.type(e.text);
            break;
        case Kind::Key:
            real.press(static_cast<Qt::Key>(e.key), e.mods);
            break;
    }
}

// Questions and file prompts are dismissed, never answered: an answer could
// write where the explorer has no business.
void dismiss_dialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
            dialog->reject();
        }
    }
}

// ---- one run, in a child process

class ExplorerRun : public RealMainWindow {
protected:
    void SetUp() override {
        RealMainWindow::SetUp();
        environment->unset("SOUND_NO_AUDIO");
        // Links that would start a browser start nothing.
        environment->set("BROWSER", "/bin/true");
    }

    fs::path tone(const char* seconds) {
        const fs::path wav = work.path() / "tone.wav";
        make_tone(wav, seconds);
        return wav;
    }

    // A session of two tracks, the tone on the first.
    fs::path session_file() {
        const fs::path wav = tone("4");
        const fs::path project = work.path() / "show.zsound";
        session::Session made = session::Session::with_track_count(
            48000, 2, {"Voice", "Music", "Sound effects", "Track {n}"});
        auto media = session::MediaRef::from_path(made.draw_id(), wav, work.path());
        EXPECT_TRUE(media.has_value());
        media->sample_rate = 48000;
        media->channels = 2;
        media->frames = 4 * 48000;
        const std::uint64_t id = made.intern_media(std::move(*media));
        made.add_clip(0, id, "tone", 0, 4 * 48000);
        const session::document::Document state(std::move(made));
        EXPECT_TRUE(project::write_package(project, state.to_json(session::package::Manifest{}),
                                           project::Backup::No));
        return project;
    }

    void dispatch_in_main(const fw::Action& action) {
        const auto* main = qt->app.try_global<MainWindow>();
        ASSERT_NE(main, nullptr);
        (void)main->handle.update(
            qt->app, [copy = std::shared_ptr<fw::Action>(action.clone())](fw::Window& w, fw::App&) {
                fw::dispatch_action(w, *copy);
            });
    }

    void reach(Start start) {
        switch (start) {
            case Start::StartScreen:
                start_program({});
                break;
            case Start::OneFile:
                start_program({tone("3")});
                ASSERT_TRUE(opened(1));
                break;
            case Start::Session:
                start_program({session_file()});
                ASSERT_TRUE(opened(1));
                break;
            case Start::Sheet:
                start_program({tone("3")});
                ASSERT_TRUE(opened(1));
                dispatch_in_main(sound::Generate{});
                ASSERT_TRUE(run_until([&] { return window->shows({"generate-sheet"}); }));
                break;
            case Start::Settings:
                start_program({tone("3")});
                ASSERT_TRUE(opened(1));
                settings::open(qt->app);
                ASSERT_TRUE(run_until([&] { return other_window() != nullptr; }));
                break;
            case Start::Playing:
                start_program({tone("60")});
                ASSERT_TRUE(opened(1));
                window->press(Qt::Key_Space);
                ASSERT_TRUE(run_until([&] { return editor().player.playhead > 4800; }, 20s))
                    << "playback never started";
                break;
            case Start::Recording:
                start_program({tone("3")});
                ASSERT_TRUE(opened(1));
                ::settings::change_app(qt->app, [&](Preferences& p) {
                    p.input =
                        audio::host::device_id_hash("pulse:" + sound->sink_name() + ".monitor");
                });
                window->press(Qt::Key_R, Qt::ControlModifier);
                ASSERT_TRUE(run_until([&] { return editor().recording.running; }, 20s))
                    << "no take started";
                break;
        }
    }

    void start_program(std::vector<fs::path> files) { start(std::move(files)); }

    // The newest window besides the main one (the settings), if any.
    fw::qt::QtWindow* other_window() {
        const auto* main = qt->app.try_global<MainWindow>();
        fw::qt::QtWindow* found = nullptr;
        for (const fw::AnyWindowHandle& handle : qt->app.windows()) {
            if (main == nullptr || handle.id() != main->handle.id()) {
                found = qt->platform.window(handle.id());
            }
        }
        return found;
    }

    fw::qt::QtWindow* main_window() {
        const auto* main = qt->app.try_global<MainWindow>();
        return main == nullptr ? nullptr : qt->platform.window(main->handle.id());
    }

    // A window that needs a frame draws one within 5 s. One that animates
    // (playing, recording) may be marked again before each poll: a frame
    // presented meanwhile is a frame drawn, however slow the machine.
    static bool draws(fw::qt::QtWindow& window) {
        const std::uint64_t before = window.frames_presented();
        return run_until(
            [&] {
                return window.app_window() == nullptr || !window.app_window()->is_dirty() ||
                       window.frames_presented() > before;
            },
            5s);
    }

    std::optional<audio::host::testing::SoundServer> sound;

public:
    void explore(const StartRow& row, std::uint64_t seed, std::chrono::seconds span,
                 std::optional<std::uint64_t> most_events, const fs::path& log_path);
};

void ExplorerRun::explore(const StartRow& row, std::uint64_t seed, std::chrono::seconds span,
                          std::optional<std::uint64_t> most_events, const fs::path& log_path) {
    std::ofstream log(log_path, std::ios::app);
    auto note = [&](const std::string& line) { log << line << '\n' << std::flush; };
    sound.emplace("vantro_explorer_sink");
    reach(row.start);
    if (::testing::Test::HasFatalFailure()) {
        note("the starting state was not reached");
        return;
    }
    note("reached " + std::string(row.name));
    Events events(seed);
    const auto deadline = std::chrono::steady_clock::now() + span;
    for (std::uint64_t n = 0;
         std::chrono::steady_clock::now() < deadline && (!most_events || n < *most_events); ++n) {
        const Event e = events.next();
        fw::qt::QtWindow* main = main_window();
        if (main == nullptr) {
            note("the program quit");
            return;
        }
        fw::qt::QtWindow* other = other_window();
        fw::qt::QtWindow& target = (other != nullptr && e.target < 7) ? *other : *main;
        note("event " + std::to_string(n) + ": " + describe(e) +
             (&target == main ? "" : " (settings window)"));
        send(e, target);
        fw::testing::run_for(15ms);
        dismiss_dialogs();
        for (fw::qt::QtWindow* shown : {main_window(), other_window()}) {
            if (shown != nullptr && !draws(*shown)) {
                note("no frame for 5 s");
                ADD_FAILURE() << "a window drew no frame for 5 s after event " << n;
                return;
            }
        }
    }
    note("done");
}

TEST_F(ExplorerRun, OneRun) {
    const std::optional<std::string> state = variable("VANTRO_EXPLORE_CHILD_STATE");
    if (!state) {
        GTEST_SKIP() << "the explorer's runs start from Explorer.RandomInputNeverEndsTheProgram";
    }
    // The sanitizers and Qt write here; a pipe left unread would stop the run.
    if (const auto errors = variable("VANTRO_EXPLORE_CHILD_ERRORS")) {
        const int file = ::open(errors->c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(file, 0) << *errors;
        ::dup2(file, 1);
        ::dup2(file, 2);
        ::close(file);
    }
    const StartRow* row = start_named(*state);
    ASSERT_NE(row, nullptr) << *state;
    const std::uint64_t seed = std::stoull(variable("VANTRO_EXPLORE_CHILD_SEED").value_or("1"));
    const auto span =
        std::chrono::seconds(std::stoll(variable("VANTRO_EXPLORE_CHILD_SECONDS").value_or("10")));
    std::optional<std::uint64_t> most;
    if (auto count = variable("VANTRO_EXPLORE_EVENTS")) {
        most = std::stoull(*count);
    }
    explore(*row, seed, span, most, variable("VANTRO_EXPLORE_CHILD_LOG").value_or("/dev/null"));
}

// ---- the runs, from the parent

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string last_lines(const std::string& text, std::size_t count) {
    std::deque<std::string> kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        kept.push_back(line);
        if (kept.size() > count) {
            kept.pop_front();
        }
    }
    std::string joined;
    for (const std::string& line : kept) {
        joined += "  " + line + "\n";
    }
    return joined;
}

std::size_t events_in(const std::string& log) {
    std::size_t count = 0;
    for (std::size_t at = log.find("event "); at != std::string::npos;
         at = log.find("event ", at + 1)) {
        ++count;
    }
    return count;
}

// What a run's error output says of a sanitizer, if anything.
bool sanitizer_spoke(const std::string& errors) {
    return errors.contains("ERROR: AddressSanitizer") || errors.contains("runtime error:") ||
           errors.contains("ERROR: LeakSanitizer") || errors.contains("fatal: ");
}

struct Outcome {
    bool passed = false;
    std::size_t events = 0;
};

Outcome run_child(const StartRow& row, std::uint64_t seed, std::chrono::seconds span,
                  const fs::path& folder) {
    const fs::path log = folder / (std::string(row.name) + "-" + std::to_string(seed) + ".log");
    const fs::path errors =
        folder / (std::string(row.name) + "-" + std::to_string(seed) + ".stderr");
    std::map<std::string, std::optional<std::string>> environment{
        {"VANTRO_EXPLORE_CHILD_STATE", row.name},
        {"VANTRO_EXPLORE_CHILD_SEED", std::to_string(seed)},
        {"VANTRO_EXPLORE_CHILD_SECONDS", std::to_string(span.count())},
        {"VANTRO_EXPLORE_CHILD_LOG", log.string()},
        {"VANTRO_EXPLORE_CHILD_ERRORS", errors.string()},
        // A callback that runs later while it still points into a frame that
        // returned is a report; what the libraries keep until exit is not.
        {"ASAN_OPTIONS", variable("ASAN_OPTIONS").value_or("") +
                             ":detect_stack_use_after_return=1:detect_leaks=0"}};
    base::testing_support::Process child("/proc/self/exe", {"--gtest_filter=ExplorerRun.OneRun"},
                                         environment);
    // The start, the events' own waits and the sound server's start and end.
    const base::testing_support::Finished finished = child.finish(span + 180s);
    const std::string said = read_file(errors) + finished.err;
    const std::string events = read_file(log);
    Outcome outcome{.passed = finished.exit_code == 0 && !sanitizer_spoke(said),
                    .events = events_in(events)};
    if (!outcome.passed) {
        const std::string replay = "VANTRO_EXPLORE_STATE=" + std::string(row.name) +
                                   " VANTRO_EXPLORE_SEED=" + std::to_string(seed) +
                                   " VANTRO_EXPLORE_EVENTS=" + std::to_string(outcome.events) +
                                   " framework/testing/own_display 1600x1200x24 " +
                                   fs::read_symlink("/proc/self/exe").string() +
                                   " --gtest_filter=Explorer.*";
        ADD_FAILURE() << "the run from " << row.name << " with seed " << seed << " "
                      << (finished.exit_code
                              ? "ended with " + std::to_string(*finished.exit_code)
                              : "was ended by signal " + std::to_string(finished.signal))
                      << " after " << outcome.events << " events; the last of them:\n"
                      << last_lines(events, 15) << "What it said last:\n"
                      << last_lines(said, 40) << "Replay it: " << replay;
    }
    return outcome;
}

TEST(Explorer, RandomInputNeverEndsTheProgram) {
    if (variable("VANTRO_EXPLORE_CHILD_STATE")) {
        GTEST_SKIP() << "a run of its own";
    }
    std::vector<const StartRow*> rows;
    if (const auto named = variable("VANTRO_EXPLORE_STATE")) {
        const StartRow* row = start_named(*named);
        ASSERT_NE(row, nullptr) << "no starting state " << *named;
        rows.push_back(row);
    } else {
        for (const StartRow& row : STARTS) {
            rows.push_back(&row);
        }
    }
    const auto total =
        std::chrono::seconds(std::stoll(variable("VANTRO_EXPLORE_SECONDS").value_or("120")));
    const std::uint64_t first_seed = variable("VANTRO_EXPLORE_SEED")
                                         ? std::stoull(*variable("VANTRO_EXPLORE_SEED"))
                                         : std::random_device{}();
    const bool replay = variable("VANTRO_EXPLORE_EVENTS").has_value();
    const std::int64_t per_state = std::max<std::int64_t>(total.count() / std::ssize(rows), 5);
    // Five seeds a state at least once the time allows 20 s a run; a run
    // that ends early (the program was quit) leaves its time to more seeds.
    const std::int64_t per_run =
        replay ? per_state : per_state / std::clamp<std::int64_t>(per_state / 20, 1, 5);
    base::testing_support::ScratchFolder folder;
    for (const StartRow* row : rows) {
        std::size_t events = 0;
        std::int64_t passed = 0;
        std::int64_t runs = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(per_state);
        for (auto left = std::chrono::seconds(per_state); left >= std::chrono::seconds(5);
             left = std::chrono::duration_cast<std::chrono::seconds>(
                 deadline - std::chrono::steady_clock::now())) {
            const std::uint64_t seed = first_seed + static_cast<std::uint64_t>(runs);
            const Outcome outcome =
                run_child(*row, seed, std::min(left, std::chrono::seconds(per_run)), folder.path());
            events += outcome.events;
            passed += outcome.passed ? 1 : 0;
            ++runs;
            if (replay) {
                break;
            }
        }
        std::printf("explored %s: %lld runs (seeds %llu to %llu), %lld passed, %zu events\n",
                    row->name, static_cast<long long>(runs),
                    static_cast<unsigned long long>(first_seed),
                    static_cast<unsigned long long>(first_seed + runs - 1),
                    static_cast<long long>(passed), events);
        std::fflush(stdout);
    }
}

}  // namespace
}  // namespace shell::window
