#pragma once

#include <coroutine>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "framework/core/error.hpp"

namespace fw {

template <class T = void>
class Task;

namespace detail {

class ForegroundQueue;
struct PromiseBase;

// A suspended await, shared with whatever will end it (the foreground queue,
// a timer, a channel, a background job). Only the UI thread reads or clears
// `handle`; clearing it cancels the wake-up.
struct Waiter {
    std::coroutine_handle<> handle;
};
using WaiterPtr = std::shared_ptr<Waiter>;

// The task bookkeeping of the App that runs on this thread. Detached tasks are
// listed here so that an App going away can end them.
struct TaskRuntime {
    std::shared_ptr<ForegroundQueue> foreground;
    PromiseBase* detached = nullptr;  // a list through PromiseBase::next_detached

    // Takes the first detached task off the list; null when there is none.
    PromiseBase* take_detached();
};
// Fatal when this thread runs no App: tasks live on the UI thread.
TaskRuntime& current_runtime();
bool has_current_runtime();
void set_current_runtime(TaskRuntime* runtime);

enum class FrameState : std::uint8_t { Running, Suspended, Done };

struct FinalAwaiter {
    PromiseBase* promise;
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const noexcept {}
};

// Every await of a task goes through this wrapper, which records whether the
// frame runs. A handle dropped while its task (or a task it awaits) runs
// cannot destroy the running frame; the frame is marked instead and destroyed
// at its next suspension, so it never resumes.
template <class Awaiter>
struct TrackedAwaiter {
    Awaiter inner;
    PromiseBase* promise;

    bool await_ready() { return inner.await_ready(); }

    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> handle);

    decltype(auto) await_resume();
};

struct PromiseBase {
    std::coroutine_handle<> self;
    std::coroutine_handle<> continuation;
    PromiseBase* parent = nullptr;  // the task awaiting this one
    PromiseBase* child = nullptr;   // the task this one awaits
    PromiseBase* previous_detached = nullptr;
    PromiseBase* next_detached = nullptr;
    FrameState state = FrameState::Running;
    bool detached = false;
    bool cancelled = false;

    std::suspend_never initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return FinalAwaiter{this}; }
    void unhandled_exception() const noexcept;

    template <class A>
    auto await_transform(A&& awaitable) noexcept {
        if constexpr (requires { std::forward<A>(awaitable).operator co_await(); }) {
            using Awaiter = decltype(std::forward<A>(awaitable).operator co_await());
            return TrackedAwaiter<Awaiter>{std::forward<A>(awaitable).operator co_await(), this};
        } else {
            return TrackedAwaiter<A>{std::forward<A>(awaitable), this};
        }
    }
};

// Destroys the outermost cancelled frame among `promise` and the tasks
// awaiting it; true when it did (then `promise` is gone).
bool reap_cancelled(PromiseBase& promise);
// The task's handle was dropped: destroy the frame, or mark it while it runs.
void drop_frame(PromiseBase& promise);
void detach_frame(PromiseBase& promise);

template <class Awaiter>
template <class P>
std::coroutine_handle<> TrackedAwaiter<Awaiter>::await_suspend(std::coroutine_handle<P> handle) {
    PromiseBase& frame = *promise;
    frame.state = FrameState::Suspended;
    using R = decltype(inner.await_suspend(handle));
    if constexpr (std::is_same_v<R, bool>) {
        if (!inner.await_suspend(handle)) {
            frame.state = FrameState::Running;
            return handle;
        }
    } else {
        static_assert(std::is_void_v<R>, "awaiters of tasks suspend with void or bool");
        inner.await_suspend(handle);
    }
    reap_cancelled(frame);  // may destroy this awaiter with its frame: touch nothing after
    return std::noop_coroutine();
}

template <class Awaiter>
decltype(auto) TrackedAwaiter<Awaiter>::await_resume() {
    promise->state = FrameState::Running;
    return inner.await_resume();
}

template <class T>
struct TaskPromise : PromiseBase {
    std::optional<T> value;

    Task<T> get_return_object();
    template <class U = T>
    void return_value(U&& result) {
        value.emplace(std::forward<U>(result));
    }
    T take() { return std::move(*value); }
};

template <>
struct TaskPromise<void> : PromiseBase {
    Task<void> get_return_object();
    void return_void() const {}
    void take() const {}
};

template <class T>
struct TaskAwaiter {
    std::coroutine_handle<TaskPromise<T>> child;
    PromiseBase* parent = nullptr;

    bool await_ready() const noexcept { return child.done(); }

    template <class P>
    void await_suspend(std::coroutine_handle<P> awaiting) noexcept {
        static_assert(std::is_base_of_v<PromiseBase, P>, "tasks are awaited by tasks");
        parent = &awaiting.promise();
        PromiseBase& promise = child.promise();
        promise.continuation = awaiting;
        promise.parent = parent;
        parent->child = &promise;
    }

    T await_resume() {
        if (parent != nullptr) {
            parent->child = nullptr;
        }
        return child.promise().take();
    }
};

}  // namespace detail

// A coroutine on the UI thread. It starts at once and runs until its first
// await; it resumes only between updates. Dropping the handle cancels it at
// its current await: the frame and its captures are released and it never
// resumes. `detach()` lets it run to its end instead. Lambdas and braced
// requests may be made inside the co_await expression that takes them:
//     int words = co_await cx.background().spawn([text] { return count_words(text); });
template <class T>
class [[nodiscard]] Task {
public:
    using value_type = T;
    using promise_type = detail::TaskPromise<T>;

    Task() = default;  // no task: done
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Task() { reset(); }

    void detach() && {
        if (handle_) {
            detail::detach_frame(std::exchange(handle_, {}).promise());
        }
    }

    bool done() const { return !handle_ || handle_.done(); }

    detail::TaskAwaiter<T> operator co_await() const noexcept {
        if (!handle_) {
            FW_FATAL("awaited an empty task");
        }
        return detail::TaskAwaiter<T>{handle_};
    }

private:
    friend promise_type;
    explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}

    void reset() {
        if (handle_) {
            detail::drop_frame(std::exchange(handle_, {}).promise());
        }
    }

    std::coroutine_handle<promise_type> handle_;
};

template <class T>
Task<T> detail::TaskPromise<T>::get_return_object() {
    auto handle = std::coroutine_handle<TaskPromise<T>>::from_promise(*this);
    self = handle;
    return Task<T>(handle);
}

inline Task<void> detail::TaskPromise<void>::get_return_object() {
    auto handle = std::coroutine_handle<TaskPromise<void>>::from_promise(*this);
    self = handle;
    return Task<void>(handle);
}

}  // namespace fw
