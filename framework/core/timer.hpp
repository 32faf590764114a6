#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/core/foreground.hpp"
#include "framework/core/platform.hpp"

namespace fw::detail {

// The app's timers on its one clock: deadline order, first come first served
// on equal deadlines. UI thread only.
class TimerQueue {
public:
    using Key = std::pair<Instant, std::uint64_t>;

    explicit TimerQueue(Platform& platform) : platform_(platform) {}

    Key add(Instant deadline, WaiterPtr waiter);
    void remove(const Key& key) { timers_.erase(key); }
    std::optional<Instant> next_deadline() const;
    // Takes the timers due at `now`, earliest first.
    std::vector<WaiterPtr> take_due(Instant now);
    void clear() { timers_.clear(); }

private:
    Platform& platform_;
    std::map<Key, WaiterPtr> timers_;
    std::uint64_t next_sequence_ = 0;
};

struct TimerAwaiter {
    std::weak_ptr<TimerQueue> timers;
    Instant deadline;
    WaiterSlot slot;
    TimerQueue::Key key{};

    TimerAwaiter(std::weak_ptr<TimerQueue> queue, Instant at)
        : timers(std::move(queue)), deadline(at) {}
    TimerAwaiter(TimerAwaiter&&) = default;
    ~TimerAwaiter();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const noexcept {}
};

Task<> sleep_until(std::weak_ptr<TimerQueue> timers, Instant deadline);

}  // namespace fw::detail
