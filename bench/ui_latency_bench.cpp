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
// The window is the program's main window, built as a start builds it
// (without a sound device), with the document pushed into its editor. A
// press whose frame finds nothing changed paints nothing; the program
// says so on standard error for the zoom.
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

#include "app/actions/actions.hpp"
#include "app/editor/core/editor.hpp"
#include "app/preferences/startup_state.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/window/run.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/ui/components/assets/assets.hpp"
#include "bench/hour_document.hpp"
#include "bench/qt_frames.hpp"
#include "framework/core/channel.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"

namespace {

using namespace sound_app::editor;
using Watch = std::chrono::steady_clock;

constexpr std::uint32_t RATE = bench::HOUR_RATE;
constexpr std::uint64_t FRAMES = bench::HOUR_FRAMES;
constexpr std::uint64_t PIECE = std::uint64_t{RATE} * 10;

// X key codes (evdev + 8) and the Control mask of Xvfb's US keyboard.
constexpr std::uint32_t KEY_X = 45 + 8;
constexpr std::uint32_t KEY_Z = 44 + 8;
constexpr std::uint32_t KEY_EQUAL = 13 + 8;
constexpr std::uint32_t CONTROL_MASK = 4;

struct Pressed {
    double ms = 0.0;
    // The press led to a frame that reached the backing store.
    bool painted = false;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    services::set_app(services::APP_INFO);
    // As the program starts its editor, without files.
    settings::StartupLoader loader;
    fw::qt::QtApp qt;
    static ui::assets::Assets own_assets;
    fw::qt::use_qt_window_services(qt.platform, &own_assets);
    shell::register_actions(qt.app.actions());
    auto [forward, forwarded] = fw::channel<services::inbox::Paths>();
    auto [ask_quit, quit_requests] = fw::channel<shell::window::QuitRequest>();
    const auto opened = shell::window::run(
        qt.app, shell::window::Handover{.files = {},
                                        .loader = &loader,
                                        .forwarded = std::move(forwarded),
                                        .demo = Editor::Demo::No,
                                        .quit_requests = std::move(quit_requests)});
    if (!opened) {
        std::fprintf(stderr, "ui-latency: no window: %s\n", opened.error().c_str());
        return 1;
    }
    const auto editor = EditorGlobal::get(qt.app);
    const auto* main_window = qt.app.try_global<shell::window::MainWindow>();
    if (!editor || main_window == nullptr) {
        std::fprintf(stderr, "ui-latency: the main window has no editor\n");
        return 1;
    }
    fw::qt::QtWindow* window = bench::shown_window(qt, main_window->handle.id(), "ui-latency");
    if (window == nullptr) {
        return 1;
    }
    (void)editor->update(qt.app, [](Editor& e, EditorContext& cx) {
        e.push_document(cx, bench::one_hour_stereo(), OpenDocument::NO_TASK);
    });
    for (int i = 0; i < 50; ++i) {  // the document's first frames, its focus
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    auto present = [&] { bench::present(*window); };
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
        return Pressed{ms, window->frames_presented() > presented};
    };
    auto zoom_of = [&] { return editor->read(qt.app).active_document()->view.frames_per_pixel; };
    bool zoom_painted = true;
    auto length = [&] { return editor->read(qt.app).active_document()->history.length_frames(); };
    std::vector<double> cuts;
    std::vector<double> undos;
    std::vector<double> zooms;
    constexpr int WARM_UP = 3;
    for (int round = 0; round < rounds + WARM_UP; ++round) {
        (void)editor->update(qt.app, [](Editor& e, EditorContext& cx) {
            Selection middle;
            middle.start = FRAMES / 2;
            middle.end = FRAMES / 2 + PIECE;
            e.select(cx, middle);
            e.active_document()->view.frames_per_pixel =
                static_cast<double>(FRAMES) / e.active_document()->view.view_width;
        });
        present();
        const Pressed cut = press(KEY_X, Qt::ControlModifier, CONTROL_MASK);
        const bool cut_done = length() == FRAMES - PIECE;
        const Pressed undo = press(KEY_Z, Qt::ControlModifier, CONTROL_MASK);
        const bool undo_done = length() == FRAMES;
        const double zoom_before = zoom_of();
        const Pressed zoom = press(KEY_EQUAL, Qt::NoModifier, 0);
        const bool zoom_done = zoom_of() < zoom_before;
        if (!cut_done || !undo_done || !zoom_done || !cut.painted || !undo.painted) {
            std::fprintf(stderr,
                         "ui-latency: a key did not reach its command or its frame (cut %d %d, "
                         "undo %d %d, zoom %d)\n",
                         cut_done, cut.painted, undo_done, undo.painted, zoom_done);
            return 1;
        }
        zoom_painted = zoom_painted && zoom.painted;
        if (round >= WARM_UP) {
            cuts.push_back(cut.ms);
            undos.push_back(undo.ms);
            zooms.push_back(zoom.ms);
        }
    }
    if (!zoom_painted) {
        // Nothing the window showed depended on the zoom: its frame was
        // asked for and found nothing to paint.
        std::fprintf(stderr, "ui-latency: zoom painted no new frame\n");
    }
    std::printf("cut %.2f ms, undo %.2f ms, zoom %.2f ms\n", bench::median(cuts),
                bench::median(undos), bench::median(zooms));
    return 0;
}
