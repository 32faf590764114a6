#pragma once
// Time for the endpoint's deadlines and rate limits, behind an interface so
// that tests drive it by hand.

#include <chrono>
#include <functional>
#include <memory>

namespace assistant {

class Threads;

// Dropping an alarm cancels it; an alarm whose time came runs once.
class Alarm {
public:
    virtual ~Alarm() = default;
};

class Clock {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Runs `expire` on another thread once `deadline` has come, unless the
    // alarm is dropped first. Null when no alarm can be set.
    virtual std::unique_ptr<Alarm> arm(TimePoint deadline, std::function<void()> expire) = 0;
};

// `now` plus `duration`, or the end of time where that would overflow.
Clock::TimePoint deadline_after(Clock::TimePoint now, Clock::Duration duration);

// The steady clock; each alarm waits on a thread "ai-connect-deadline".
class SystemClock final : public Clock {
public:
    explicit SystemClock(std::shared_ptr<Threads> threads) : threads_(std::move(threads)) {}
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    std::unique_ptr<Alarm> arm(TimePoint deadline, std::function<void()> expire) override;

private:
    std::shared_ptr<Threads> threads_;
};

}  // namespace assistant
