/*
 * Passes work from any thread to the one that calls run(), with the mutex guarding both the deque
 * and the platform pointer. Work runs with the mutex released, so it may post again or close the
 * queue.
 */
#include "framework/core/foreground.hpp"

namespace fw::detail {

void ForegroundQueue::post(Fn<void(App&)> work) {
    std::lock_guard lock(mutex_);
    if (platform_ == nullptr) {
        return;
    }
    bool was_empty = work_.empty();
    work_.push_back(std::move(work));
    if (was_empty) {
        platform_->wake();
    }
}

std::size_t ForegroundQueue::run(App& app) {
    std::size_t queued = 0;
    {
        std::lock_guard lock(mutex_);
        // Fixing the count here leaves work posted during the run to the next turn, so work that
        // reposts itself cannot keep this loop going forever.
        queued = work_.size();
    }
    std::size_t ran = 0;
    for (; ran < queued; ++ran) {
        Fn<void(App&)> work;
        {
            std::lock_guard lock(mutex_);
            if (work_.empty()) {
                break;
            }
            work = std::move(work_.front());
            work_.pop_front();
        }
        work(app);
    }
    std::lock_guard lock(mutex_);
    if (!work_.empty() && platform_ != nullptr) {
        platform_->wake();  // later posts saw a non-empty queue and woke nobody
    }
    return ran;
}

bool ForegroundQueue::empty() const {
    std::lock_guard lock(mutex_);
    return work_.empty();
}

void ForegroundQueue::close() {
    // Declared before the lock, so the dropped callbacks are destroyed after the mutex is released
    // and their destructors may use the queue.
    std::deque<Fn<void(App&)>> dropped;
    std::lock_guard lock(mutex_);
    platform_ = nullptr;
    dropped.swap(work_);
}

void post_wake(ForegroundQueue& queue, WaiterPtr waiter) {
    queue.post([waiter = std::move(waiter)](App&) {
        // Emptying the handle first means a waiter is resumed at most once.
        if (auto handle = std::exchange(waiter->handle, {})) {
            handle.resume();
        }
    });
}

}  // namespace fw::detail
