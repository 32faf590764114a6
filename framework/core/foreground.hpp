#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "framework/core/fn.hpp"
#include "framework/core/platform.hpp"
#include "framework/core/task.hpp"

namespace fw {

class App;

namespace detail {

// The UI thread's FIFO of work. Any thread may post; only the UI thread runs.
class ForegroundQueue {
public:
    explicit ForegroundQueue(Platform& platform) : platform_(&platform) {}

    // Dropped once the queue is closed.
    void post(Fn<void(App&)> work);
    // Runs the work that was queued when it started; returns how much ran.
    std::size_t run(App& app);
    bool empty() const;
    // Drops what is queued and every later post.
    void close();

private:
    mutable std::mutex mutex_;
    std::deque<Fn<void(App&)>> work_;
    Platform* platform_;  // null once closed
};

// Any thread: resume the waiter's coroutine at the queue's next turn, unless
// its await was cancelled by then.
void post_wake(ForegroundQueue& queue, WaiterPtr waiter);

// Holds a waiter for the duration of an await; cancels it when the await ends
// with its frame.
class WaiterSlot {
public:
    WaiterSlot() = default;
    WaiterSlot(WaiterSlot&& other) noexcept : waiter_(std::move(other.waiter_)) {}
    WaiterSlot& operator=(WaiterSlot&&) = delete;
    ~WaiterSlot() {
        if (waiter_) {
            waiter_->handle = {};
        }
    }

    const WaiterPtr& wait(std::coroutine_handle<> handle) {
        waiter_ = std::make_shared<Waiter>(Waiter{handle});
        return waiter_;
    }
    const WaiterPtr& get() const { return waiter_; }

private:
    WaiterPtr waiter_;
};

// Suspends until the foreground queue's next turn, behind what is queued.
struct NextTurn {
    WaiterSlot slot;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        post_wake(*current_runtime().foreground, slot.wait(handle));
    }
    void await_resume() const noexcept {}
};

}  // namespace detail

// Posts work to the UI thread from any thread. Work posted after the app
// stopped is dropped.
class ForegroundExecutor {
public:
    explicit ForegroundExecutor(std::shared_ptr<detail::ForegroundQueue> queue)
        : queue_(std::move(queue)) {}

    void post(Fn<void(App&)> work) const { queue_->post(std::move(work)); }

private:
    std::shared_ptr<detail::ForegroundQueue> queue_;
};

}  // namespace fw
