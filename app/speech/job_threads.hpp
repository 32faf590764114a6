#pragma once
// The threads of an app's speech jobs (model downloads, transcriptions).
// Each owns everything its body uses; the app keeps them only so that
// quitting, or closing the app in a test, asks them to stop and waits a short
// while for them, instead of leaving them inside whisper.cpp or curl while
// the process tears down the libraries' state under them.

#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/core/fn.hpp"

namespace ml::models {

// The longest the app's end waits for its speech jobs to stop after asking.
// A cancel is seen within a few tens of milliseconds (between two of the
// engine's steps, or two chunks of a download); this only bounds a stuck one.
inline constexpr std::chrono::milliseconds JOB_STOP_WAIT{3000};

// The app global; UI thread only.
class JobThreads {
public:
    explicit JobThreads(std::chrono::milliseconds stop_wait = JOB_STOP_WAIT)
        : stop_wait_(stop_wait) {}
    JobThreads(JobThreads&&) = default;
    JobThreads& operator=(JobThreads&&) = delete;
    JobThreads(const JobThreads&) = delete;
    JobThreads& operator=(const JobThreads&) = delete;
    // Asks every running job to stop, then waits up to the stop wait for all
    // of them; one still running then is left to end on its own, and counts
    // among those left_running() gives until it ends.
    ~JobThreads();

    static JobThreads& global(fw::App& app);

    // Jobs of this process that an app's end left running and that have not
    // ended yet; any thread.
    static std::size_t left_running();

    // Runs `body` on a new thread named `name` (Linux keeps 15 bytes).
    // `cancel` asks the body to stop; it is called from the UI thread.
    std::expected<void, std::system_error> start(const std::string& name, fw::Fn<void()> cancel,
                                                 fw::Fn<void()> body);

private:
    struct Ending {
        std::mutex lock;
        std::condition_variable ended_signal;
        bool ended = false;
        bool left_running = false;
    };
    struct Running {
        std::thread thread;
        std::shared_ptr<Ending> ending;
        fw::Fn<void()> cancel;
    };
    // Joins the threads that have ended.
    void reap();

    std::chrono::milliseconds stop_wait_;
    std::vector<Running> running_;
};

// Ends the process with `status` once the program is done. A speech job its
// app's end left running is still inside whisper.cpp or curl, and the
// libraries' static teardown that a normal exit runs would free their state
// under it: the process then ends without that teardown.
[[noreturn]] void end_process(int status);

}  // namespace ml::models
