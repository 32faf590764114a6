#pragma once

#include <chrono>

#include "framework/core/fn.hpp"

namespace fw {

// The one steady clock of the app: timers, animations and deadlines all read it
// through Platform::now, so tests can replace it with a virtual one.
using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// What the app needs of the system it runs on. The Qt back end and the
// headless test platform implement it.
class Platform {
public:
    virtual ~Platform() = default;

    virtual Instant now() const = 0;

    // Any thread: the app has foreground work queued or its earliest timer
    // deadline moved. The event loop then calls App::run_foreground and
    // App::fire_due_timers on the UI thread, and waits until
    // App::next_timer_deadline.
    virtual void wake() = 0;

    // Any thread: runs the job on a background thread (or, in tests, when the
    // harness decides).
    virtual void dispatch_background(Fn<void()> job) = 0;

    // The app finished quitting: end the event loop.
    virtual void quit() = 0;
};

}  // namespace fw
