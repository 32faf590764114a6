/*
 * Gives each armed alarm its own thread, which sleeps until the deadline and then runs the
 * callback. Thread and alarm share one Waiting block. Dropping the alarm sets the flag there and
 * wakes the thread, which then ends without calling back.
 */
#include "app/assistant/clock.hpp"

#include <condition_variable>
#include <mutex>

#include "app/assistant/threads.hpp"

namespace assistant {

namespace {

struct Waiting {
    std::mutex lock;
    std::condition_variable changed;
    bool cancelled = false;
};

class SystemAlarm final : public Alarm {
public:
    explicit SystemAlarm(std::shared_ptr<Waiting> waiting) : waiting_(std::move(waiting)) {}
    ~SystemAlarm() override {
        std::lock_guard lock(waiting_->lock);
        waiting_->cancelled = true;
        waiting_->changed.notify_all();
    }

private:
    std::shared_ptr<Waiting> waiting_;
};

}  // namespace

Clock::TimePoint deadline_after(Clock::TimePoint now, Clock::Duration duration) {
    // Compares with the room left, since adding first could overflow: 5 ticks before the maximum,
    // a duration of 10 gives the maximum.
    if (duration > Clock::TimePoint::max() - now) {
        return Clock::TimePoint::max();
    }
    return now + duration;
}

std::unique_ptr<Alarm> SystemClock::arm(TimePoint deadline, std::function<void()> expire) {
    auto waiting = std::make_shared<Waiting>();
    const bool started = threads_->start("ai-connect-deadline", [waiting, deadline, expire] {
        std::unique_lock lock(waiting->lock);
        auto cancelled = [&] { return waiting->cancelled; };
        if (deadline == TimePoint::max()) {
            waiting->changed.wait(lock, cancelled);
        } else {
            waiting->changed.wait_until(lock, deadline, cancelled);
        }
        // An alarm dropped after this test no longer stops the callback. The lock is released
        // first because the callback may drop its own alarm, whose destructor takes it.
        if (!waiting->cancelled) {
            lock.unlock();
            expire();
        }
    });
    if (!started) {
        return nullptr;
    }
    return std::make_unique<SystemAlarm>(std::move(waiting));
}

}  // namespace assistant
