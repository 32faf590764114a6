/*
 * Files suspended coroutines by deadline: awaiting sleep_until() adds a waiter under a key the
 * awaiter keeps, take_due() hands the due ones to its caller, and an awaiter destroyed while still
 * waiting removes its own entry.
 */
#include "framework/core/timer.hpp"

namespace fw::detail {

TimerQueue::Key TimerQueue::add(Instant deadline, WaiterPtr waiter) {
    // The sequence number keeps keys unique: two adds for the same deadline t become (t, 0) and
    // (t, 1), so both are kept and the first stays ahead.
    Key key{deadline, next_sequence_++};
    auto [at, inserted] = timers_.emplace(key, std::move(waiter));
    // Only a new earliest deadline shortens the platform's wait.
    if (at == timers_.begin()) {
        platform_.wake();
    }
    return key;
}

std::optional<Instant> TimerQueue::next_deadline() const {
    if (timers_.empty()) {
        return std::nullopt;
    }
    return timers_.begin()->first.first;
}

std::vector<WaiterPtr> TimerQueue::take_due(Instant now) {
    std::vector<WaiterPtr> due;
    auto end = timers_.begin();
    for (; end != timers_.end() && end->first.first <= now; ++end) {
        due.push_back(std::move(end->second));
    }
    timers_.erase(timers_.begin(), end);
    return due;
}

TimerAwaiter::~TimerAwaiter() {
    auto queue = timers.lock();
    const WaiterPtr& waiter = slot.get();
    if (queue && waiter && waiter->handle) {
        queue->remove(key);  // cancelled before it fired
    }
}

void TimerAwaiter::await_suspend(std::coroutine_handle<> handle) {
    if (auto queue = timers.lock()) {
        key = queue->add(deadline, slot.wait(handle));
    }
}

Task<> sleep_until(std::weak_ptr<TimerQueue> timers, Instant deadline) {
    co_await TimerAwaiter{std::move(timers), deadline};
}

}  // namespace fw::detail
