/*
 * Decides when a coroutine frame is destroyed: when its handle is dropped, at its next suspension
 * if it was running then, or at its end if detached. Parent and child links let these functions
 * treat a chain of awaiting tasks as one. Detached frames hang on the thread's runtime, which has
 * to be set before a task is detached.
 */
#include "framework/core/task.hpp"

namespace fw::detail {
namespace {

thread_local TaskRuntime* runtime_of_thread = nullptr;

// A task awaiting a running one is itself Suspended, so the walk goes down the child links.
bool runs(const PromiseBase& promise) {
    for (const PromiseBase* frame = &promise; frame != nullptr; frame = frame->child) {
        if (frame->state == FrameState::Running) {
            return true;
        }
    }
    return false;
}

void unlink_detached(TaskRuntime& runtime, PromiseBase& promise) {
    if (promise.previous_detached != nullptr) {
        promise.previous_detached->next_detached = promise.next_detached;
    } else {
        runtime.detached = promise.next_detached;
    }
    if (promise.next_detached != nullptr) {
        promise.next_detached->previous_detached = promise.previous_detached;
    }
    promise.previous_detached = promise.next_detached = nullptr;
    promise.detached = false;
}

void destroy_detached(PromiseBase& promise) {
    unlink_detached(current_runtime(), promise);
    promise.self.destroy();
}

}  // namespace

// Unlinking clears the detached flag, so the frame no longer destroys itself at its end and the
// caller takes it over.
PromiseBase* TaskRuntime::take_detached() {
    PromiseBase* first = detached;
    if (first != nullptr) {
        unlink_detached(*this, *first);
    }
    return first;
}

TaskRuntime& current_runtime() {
    if (runtime_of_thread == nullptr) {
        FW_FATAL("tasks run on the UI thread of an App");
    }
    return *runtime_of_thread;
}

bool has_current_runtime() {
    return runtime_of_thread != nullptr;
}

void set_current_runtime(TaskRuntime* runtime) {
    runtime_of_thread = runtime;
}

void PromiseBase::unhandled_exception() const noexcept {
    FW_FATAL("a task let an exception escape");
}

std::coroutine_handle<> FinalAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
    PromiseBase& frame = *promise;
    // Set before reaping: dropping a frame still marked Running would only mark it cancelled
    // again.
    frame.state = FrameState::Done;
    if (reap_cancelled(frame)) {
        return std::noop_coroutine();
    }
    if (frame.continuation) {
        return std::exchange(frame.continuation, {});
    }
    if (frame.detached) {
        destroy_detached(frame);
    }
    return std::noop_coroutine();
}

// If A awaits B and A was dropped while B ran, B's next suspension finds the mark on A and
// destroys A; a Task held in A's frame goes with it.
bool reap_cancelled(PromiseBase& promise) {
    PromiseBase* outermost = nullptr;
    for (PromiseBase* frame = &promise; frame != nullptr; frame = frame->parent) {
        if (frame->cancelled) {
            outermost = frame;
        }
    }
    if (outermost == nullptr) {
        return false;
    }
    outermost->self.destroy();
    return true;
}

void drop_frame(PromiseBase& promise) {
    if (promise.state != FrameState::Done && runs(promise)) {
        promise.cancelled = true;
        return;
    }
    promise.self.destroy();
}

void detach_frame(PromiseBase& promise) {
    // A finished frame has passed its final suspension, so nothing later would free it.
    if (promise.state == FrameState::Done) {
        promise.self.destroy();
        return;
    }
    TaskRuntime& runtime = current_runtime();
    promise.detached = true;
    promise.next_detached = runtime.detached;
    if (runtime.detached != nullptr) {
        runtime.detached->previous_detached = &promise;
    }
    runtime.detached = &promise;
}

}  // namespace fw::detail
