/*
 * Steps an App by hand: run_one_step prefers foreground work and due timers, then turns to
 * background jobs as the mode allows, and run_until_parked repeats it until a step finds nothing.
 * The platform's mutex guards the job queue and the counts of wake-ups and running jobs, which
 * other threads may touch.
 */
#include "framework/testing/test_app.hpp"

namespace fw::testing {

TestPlatform::TestPlatform(BackgroundMode mode) : mode_(mode) {
    if (mode == BackgroundMode::Threads) {
        pool_.emplace();
    }
}

void TestPlatform::wake() {
    {
        std::lock_guard lock(mutex_);
        // A count, not a flag, lets a waiter tell a new wake-up from one before its snapshot.
        ++wakes_;
    }
    woken_.notify_all();
}

void TestPlatform::dispatch_background(Fn<void()> job) {
    std::lock_guard lock(mutex_);
    if (mode_ != BackgroundMode::Threads) {
        queued_.push_back(std::move(job));
        return;
    }
    // Counted before the pool gets the job, so a fast job cannot lower the count first.
    ++in_flight_;
    pool_->dispatch([this, job = std::move(job)]() mutable {
        {
            auto body = std::move(job);
            body();
        }  // its captures go before the job counts as done
        {
            std::lock_guard lock(mutex_);
            --in_flight_;
        }
        woken_.notify_all();
    });
}

bool TestPlatform::run_queued_job() {
    Fn<void()> job;
    {
        std::lock_guard lock(mutex_);
        if (queued_.empty()) {
            return false;
        }
        job = std::move(queued_.front());
        queued_.pop_front();
    }
    // Runs with the lock released, since a job may call wake or dispatch_background, which take
    // the same mutex.
    job();
    return true;
}

std::size_t TestPlatform::queued_jobs() const {
    std::lock_guard lock(mutex_);
    return queued_.size();
}

bool TestPlatform::jobs_in_flight() const {
    std::lock_guard lock(mutex_);
    return in_flight_ > 0;
}

void TestPlatform::wait_while_busy(const App& app) {
    std::unique_lock lock(mutex_);
    // The snapshot must precede the look at the app's queue. If it is 7 and a wake-up lands after
    // that look, the count is 8 and the wait below ends at once instead of missing it.
    std::uint64_t seen = wakes_;
    lock.unlock();
    if (app.has_foreground_work()) {
        return;
    }
    lock.lock();
    woken_.wait(lock, [&] { return wakes_ != seen || in_flight_ == 0; });
}

bool TestPlatform::wait_for_wake(const App& app, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    std::uint64_t seen = wakes_;
    lock.unlock();
    if (app.has_foreground_work()) {
        return true;
    }
    lock.lock();
    return woken_.wait_until(lock, deadline, [&] { return wakes_ != seen; });
}

// The holder is the first base, so the platform exists before App receives it and outlives App.
TestApp::TestApp(BackgroundMode mode) : detail::TestPlatformHolder(mode), App(held_platform) {
    prompts().set_settle([this] { run_until_parked(); });
}

bool TestApp::run_one_step() {
    if (run_foreground() > 0 || fire_due_timers() > 0) {
        return true;
    }
    TestPlatform& platform = test_platform();
    if (platform.mode() == BackgroundMode::Inline) {
        return platform.run_queued_job();
    }
    if (platform.mode() == BackgroundMode::Threads && platform.jobs_in_flight()) {
        platform.wait_while_busy(*this);
        return true;
    }
    return false;
}

void TestApp::run_until_parked() {
    while (run_one_step()) {
    }
}

void TestApp::advance_clock(Duration by) {
    TestPlatform& platform = test_platform();
    Instant target = platform.now() + by;
    // Pending work may set timers, which must exist before the first deadline is read.
    run_until_parked();
    // The deadline is read again each time because a timer may set another. Advancing by 10 from
    // 0, a timer at 4 that sets one at 8 sees both fire; one at 12 waits.
    for (auto next = next_timer_deadline(); next && *next <= target; next = next_timer_deadline()) {
        // An overdue deadline must not turn the clock back.
        platform.set_now(std::max(platform.now(), *next));
        run_until_parked();
    }
    platform.set_now(target);
    // The clock moved: windows that animate draw again.
    for (AnyWindowHandle window : windows()) {
        (void)window.update(*this, [](Window& w, App&) {
            if (w.wants_animation_frame()) {
                w.refresh();
            }
        });
    }
    run_until_parked();
}

std::size_t TestApp::run_background(std::size_t count) {
    std::size_t ran = 0;
    while (ran < count && test_platform().run_queued_job()) {
        ++ran;
    }
    run_until_parked();
    return ran;
}

std::size_t TestApp::queued_background_jobs() const {
    return held_platform.queued_jobs();
}

bool TestApp::has_quit() const {
    return held_platform.has_quit();
}

void TestApp::wait_for_other_threads(std::chrono::steady_clock::time_point deadline) {
    if (!test_platform().wait_for_wake(*this, deadline)) {
        FW_FATAL("block_on: the task did not finish");
    }
    run_until_parked();
}

}  // namespace fw::testing
