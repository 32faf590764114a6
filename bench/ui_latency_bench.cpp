// Key presses through the real Qt event path to the painted frame, on a
// one-hour stereo 48 kHz file: each press is a QKeyEvent with the X key code
// and modifier mask the X server reports, sent to a real QtWindow (under
// Xvfb: the script starts one); the window's key translation, the key map
// with the program's own bindings, the editor's action listeners and the
// command run, then the frame the command asked for is recorded and
// painted into the backing store. Each figure is the wall time from the
// press to the end of that frame.
//   cut    ctrl-x on 10 s in the middle of the file
//   undo   ctrl-z, which brings the cut back
//   zoom   = (zoom in) in the sound area
// The window's root stands in for the main window: the editor's key
// contexts, its listeners of every action and a line of what the document
// shows; the waveform's tiles are drawn by their own view in the main
// window and are not part of this frame.
// `ui_latency_bench ROUNDS` prints one line: "cut A ms, undo B ms, zoom C ms"
// (medians over the rounds).
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/commands/listeners.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "app/shell/actions.hpp"
#include "app/shell/key_bindings.hpp"
#include "framework/pack/icons.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"
#include "framework/view/elements.hpp"
#include "framework/view/window_frame.hpp"

namespace {

using namespace sound_app::editor;
using Watch = std::chrono::steady_clock;

constexpr std::uint32_t RATE = 48000;
constexpr std::uint64_t FRAMES = std::uint64_t{RATE} * 3600;
constexpr std::uint64_t PIECE = std::uint64_t{RATE} * 10;

// X key codes (evdev + 8) and the Control mask of Xvfb's US keyboard.
constexpr std::uint32_t KEY_X = 45 + 8;
constexpr std::uint32_t KEY_Z = 44 + 8;
constexpr std::uint32_t KEY_EQUAL = 13 + 8;
constexpr std::uint32_t CONTROL_MASK = 4;

double median(std::vector<double> v) {
    std::ranges::sort(v);
    return v[v.size() / 2];
}

OpenDocument one_hour_stereo() {
    audio::AudioBuffer::Channels channels(2, std::vector<float>(FRAMES));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (std::size_t i = 0; i < FRAMES; ++i) {
            channels[c][i] = static_cast<float>((i + c * 7) % 1000) * 1e-3f;
        }
    }
    auto audio = *document::AudioData::create(RATE, std::move(channels));
    return OpenDocument(document::Document(document::File{
                            audio, session::into_shared(std::vector<session::Marker>{})}),
                        std::nullopt, "hour", OpenDocument::standard_size_of());
}

EditorServices fake_services(fw::App& app) {
    auto log = std::make_shared<testing::Log>();
    EditorServices services;
    services.clock = std::make_unique<AppClock>(app);
    services.playback = std::make_unique<testing::FakePlayback>(log);
    services.prompter = std::make_unique<testing::ScriptedPrompter>(log);
    services.saver = std::make_unique<testing::FakeSaver>(log);
    services.journal = std::make_unique<testing::FakeJournal>(log);
    services.toasts = std::make_unique<testing::FakeToasts>(log);
    services.shell = std::make_unique<testing::FakeShell>(log);
    services.feeds =
        std::make_unique<testing::FakeFeeds>(std::make_shared<testing::FakeFeeds::Callbacks>());
    services.cache_jobs = std::make_unique<testing::FakeCacheJobs>(log);
    auto view = [log](fw::App&) -> std::unique_ptr<ChildView> {
        return std::make_unique<testing::FakeView>(log, "view");
    };
    services.views = {.start_screen = view, .tour = view, .learn_panel = view};
    return services;
}

// Collaborators the three commands measured never reach.
struct Unused final : commands::SheetOpener, commands::Transport, commands::DocumentTools {
    void new_session(Editor&, EditorContext&) override {}
    void new_file(Editor&, EditorContext&) override {}
    void export_file(Editor&, EditorContext&) override {}
    void convert(Editor&, EditorContext&) override {}
    void file_info(Editor&, EditorContext&) override {}
    void generate(Editor&, EditorContext&) override {}
    void batch(Editor&, EditorContext&) override {}
    void effect(Editor&, EditorContext&, std::uint8_t) override {}
    void play_pause(Editor&, EditorContext&) override {}
    void stop(Editor&, EditorContext&) override {}
    void record(Editor&, EditorContext&) override {}
    void toggle_loop(Editor&, EditorContext&) override {}
    void toggle_punch(Editor&, EditorContext&) override {}
    void toggle_metronome(Editor&, EditorContext&) override {}
    void stop_preview(Editor&, EditorContext&) override {}
    void add_marker(Editor&, EditorContext&) override {}
    void import_markers(Editor&, EditorContext&) override {}
    void export_markers(Editor&, EditorContext&) override {}
    void capture_noise(Editor&, EditorContext&) override {}
    void fix_recording(Editor&, EditorContext&) override {}
    void analyze(Editor&, EditorContext&) override {}
    void transcribe(Editor&, EditorContext&) override {}
};

// The stand-in main window: the editor's key contexts, the focused sound
// area and a line of the document's state, drawn again when the editor
// notifies.
struct Root {
    fw::Entity<Editor> editor;
    std::shared_ptr<const commands::CommandContext> context;
    fw::FocusHandle area = fw::FocusHandle::create();

    fw::AnyElement render(fw::Window&, fw::Context<Root>& cx) {
        const Editor& shown = editor.read(cx.app());
        std::string line = "nothing open";
        if (const OpenDocument* document = shown.active_document()) {
            line = std::to_string(document->history.length_frames()) + " frames, " +
                   std::to_string(document->selection.start) + " to " +
                   std::to_string(document->selection.end) + ", " +
                   std::to_string(document->view.frames_per_pixel) + " frames a pixel";
        }
        fw::Div root = fw::div().id("editor").key_context("SoundEditor").size_full();
        const fw::WeakEntity<Editor> weak = editor.downgrade();
#define ACTION(ns, Name) root = commands::listen<ns::Name>(std::move(root), weak, context);
#define ACTION_WITH(ns, Name, Payload, doc) ACTION(ns, Name)
#include "app/shell/actions.def"
#undef ACTION
#undef ACTION_WITH
        return fw::into_any_element(std::move(root).child(fw::div()
                                                              .id("sound-area")
                                                              .key_context("SoundArea")
                                                              .track_focus(area)
                                                              .size_full()
                                                              .child(fw::text(line))));
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    fw::qt::QtApp qt;
    fw::pack::PackAssets assets;
    fw::qt::use_qt_window_services(qt.platform, &assets);
    shell::register_actions(qt.app.actions());
    qt.app.bind_keys(shell::shell_bindings());
    qt.app.bind_keys(shell::editor_bindings());

    fw::Entity<Editor> editor = Editor::create(qt.app, fake_services(qt.app));
    (void)editor.update(qt.app, [](Editor& e, EditorContext& cx) {
        e.push_document(cx, one_hour_stereo(), OpenDocument::NO_TASK);
        e.active_document()->view.view_width = 1280.0f;
    });
    Unused unused;
    auto context = std::make_shared<const commands::CommandContext>(
        commands::CommandContext{unused, unused, unused});
    std::optional<fw::FocusHandle> area;
    auto opened = fw::open_window(
        qt.app, {.title = "ui-latency", .size = {1280, 800}}, [&](fw::Window&, fw::App& app) {
            return app.new_entity<Root>([&](fw::Context<Root>& cx) {
                Root root{editor, context};
                area = root.area;
                cx.observe(editor, [](Root&, const fw::Entity<Editor>&, fw::Context<Root>& inner) {
                      inner.notify();
                  }).detach();
                return root;
            });
        });
    if (!opened) {
        std::fprintf(stderr, "ui-latency: no window: %s\n",
                     std::string(opened.error().message()).c_str());
        return 1;
    }
    fw::qt::QtWindow* window = qt.platform.window(opened->id());
    for (int i = 0; i < 3000 && (window->frames_presented() == 0 || !window->isExposed()); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (window->frames_presented() == 0) {
        std::fprintf(stderr, "ui-latency: the window never showed\n");
        return 1;
    }
    (void)opened->update(qt.app,
                         [&](Root&, fw::Window& w, fw::Context<Root>&) { fw::focus(w, *area); });
    auto present = [&] {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window, &request);
    };
    present();

    // The press, then the frame it asked for, as Qt delivers them.
    auto press = [&](std::uint32_t code, Qt::KeyboardModifiers mods, std::uint32_t mask) {
        const std::uint64_t presented = window->frames_presented();
        const auto start = Watch::now();
        QKeyEvent down(QEvent::KeyPress, 0, mods, code, 0, mask);
        QCoreApplication::sendEvent(window, &down);
        QKeyEvent up(QEvent::KeyRelease, 0, mods, code, 0, mask);
        QCoreApplication::sendEvent(window, &up);
        present();
        const double ms = std::chrono::duration<double, std::milli>(Watch::now() - start).count();
        return window->frames_presented() > presented ? ms : -1.0;
    };
    auto length = [&] { return editor.read(qt.app).active_document()->history.length_frames(); };
    std::vector<double> cuts;
    std::vector<double> undos;
    std::vector<double> zooms;
    constexpr int WARM_UP = 3;
    for (int round = 0; round < rounds + WARM_UP; ++round) {
        (void)editor.update(qt.app, [](Editor& e, EditorContext& cx) {
            Selection middle;
            middle.start = FRAMES / 2;
            middle.end = FRAMES / 2 + PIECE;
            e.select(cx, middle);
            e.active_document()->view.frames_per_pixel = static_cast<double>(FRAMES) / 1280.0;
        });
        present();
        const double cut = press(KEY_X, Qt::ControlModifier, CONTROL_MASK);
        const bool cut_done = length() == FRAMES - PIECE;
        const double undo = press(KEY_Z, Qt::ControlModifier, CONTROL_MASK);
        const bool undo_done = length() == FRAMES;
        const double zoom = press(KEY_EQUAL, Qt::NoModifier, 0);
        if (!cut_done || !undo_done || cut < 0 || undo < 0 || zoom < 0) {
            std::fprintf(stderr, "ui-latency: a key did not reach its command or its frame\n");
            return 1;
        }
        if (round >= WARM_UP) {
            cuts.push_back(cut);
            undos.push_back(undo);
            zooms.push_back(zoom);
        }
    }
    std::printf("cut %.2f ms, undo %.2f ms, zoom %.2f ms\n", median(cuts), median(undos),
                median(zooms));
    return 0;
}
