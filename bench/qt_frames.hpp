#pragma once
// What the benchmarks that time frames through the real Qt back end share:
// the process's processor time, waiting for a window's first frame and
// asking for one frame as the platform would.

#include <QCoreApplication>
#include <QEvent>
#include <ctime>
#include <string_view>

#include "framework/qt/qt_window.hpp"

namespace bench {

// The process's processor time in ms: Qt fills and converts large areas on
// threads of its own, so a frame's cost is not the UI thread's alone.
inline double cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs the event loop until the window is exposed and has presented a
// frame, for at most 30 s; false when it never showed.
inline bool wait_until_shown(fw::qt::QtWindow& window) {
    for (int i = 0; i < 3000 && (window.frames_presented() == 0 || !window.isExposed()); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return window.frames_presented() != 0;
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
