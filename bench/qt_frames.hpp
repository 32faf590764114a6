#pragma once
// What the benchmarks that time frames through the real Qt back end share:
// the process's processor time, opening a window and waiting for its first
// frame, asking for one frame as the platform would, and the median.

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"
#include "framework/view/elements.hpp"

namespace bench {

// The process's processor time in ms: Qt fills and converts large areas on
// threads of its own, so a frame's cost is not the UI thread's alone.
inline double cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs the event loop until the window is exposed and has presented a
// frame, for at most a minute of wall time (a loaded machine, or an X
// server that starts slowly, takes seconds; processEvents returns at once
// when nothing is queued, so the wait is by the clock, not by turns);
// false when it never showed.
inline bool wait_until_shown(fw::qt::QtWindow& window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (window.frames_presented() == 0 || !window.isExposed()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The Qt window of `id` once it has shown its first frame; null, said on
// standard error under `name`, when it never showed.
inline fw::qt::QtWindow* shown_window(fw::qt::QtApp& qt, fw::WindowId id, std::string_view name) {
    fw::qt::QtWindow* window = qt.platform.window(id);
    if (window == nullptr || !wait_until_shown(*window)) {
        std::fprintf(stderr, "%.*s: the window never showed (a minute's wait)\n",
                     static_cast<int>(name.size()), name.data());
        return nullptr;
    }
    return window;
}

// A benchmark's window, open and shown.
struct ShownWindow {
    fw::AnyWindowHandle handle;
    fw::qt::QtWindow* window = nullptr;
};

// Opens a window of `options` over the root view `build` makes (as for
// fw::open_window) and waits for its first frame; none, said on standard
// error under the window's title, when it did not open or never showed.
template <class Build>
std::optional<ShownWindow> open_shown(fw::qt::QtApp& qt, fw::WindowOptions options, Build&& build) {
    const std::string name = options.title;
    auto opened = fw::open_window(qt.app, std::move(options), std::forward<Build>(build));
    if (!opened) {
        std::fprintf(stderr, "%s: no window: %s\n", name.c_str(),
                     std::string(opened.error().message()).c_str());
        return std::nullopt;
    }
    fw::qt::QtWindow* window = shown_window(qt, opened->id(), name);
    if (window == nullptr) {
        return std::nullopt;
    }
    return ShownWindow{fw::AnyWindowHandle(opened->id()), window};
}

// Every pixel painted again and every view rendered anew at the next frame.
inline void repaint_everything(fw::App& app, const ShownWindow& shown) {
    shown.window->repaint_all();
    (void)shown.handle.update(app, [](fw::Window& window, fw::App&) { window.refresh(); });
}

inline double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// One frame as the platform draws it: the update request that Qt sends once
// the window asked for a frame.
inline void present(fw::qt::QtWindow& window) {
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
}

// The processor time of `change` and the frame it asks for, in ms.
template <class Change>
double frame_ms(fw::qt::QtWindow& window, Change&& change) {
    const double start = cpu_ms();
    change();
    present(window);
    return cpu_ms() - start;
}

}  // namespace bench
