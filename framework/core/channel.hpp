#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "framework/core/foreground.hpp"
#include "framework/core/task.hpp"

namespace fw {

enum class SendResult : std::uint8_t { Sent, Full, Closed };

namespace detail {

// A receiver's await taken by a sender, woken once the channel is unlocked.
struct PendingWake {
    WaiterPtr waiter;
    std::shared_ptr<ForegroundQueue> queue;

    void wake() {
        if (waiter) {
            post_wake(*queue, std::move(waiter));
        }
    }
};

template <class T>
struct ChannelState {
    explicit ChannelState(std::size_t cap) : capacity(cap) {}

    std::mutex mutex;
    std::deque<T> items;
    std::size_t capacity;
    std::size_t senders = 1;
    bool receiver = true;
    // The receiver's pending await and the queue that resumes it.
    WaiterPtr waiter;
    std::shared_ptr<ForegroundQueue> wake_queue;

    // Under the lock: hands the pending await to the caller, who wakes it
    // after unlocking.
    PendingWake take_waiter() { return {std::move(waiter), wake_queue}; }
};

template <class T>
struct ReceiveAwaiter {
    std::shared_ptr<ChannelState<T>> state;
    WaiterSlot slot;

    bool ready() const { return !state->items.empty() || state->senders == 0; }

    bool await_ready() {
        std::lock_guard lock(state->mutex);
        return ready();
    }

    bool await_suspend(std::coroutine_handle<> handle) {
        std::lock_guard lock(state->mutex);
        if (ready()) {
            return false;
        }
        if (state->waiter) {
            FW_FATAL("a channel is received from by one task at a time");
        }
        state->waiter = slot.wait(handle);
        state->wake_queue = current_runtime().foreground;
        return true;
    }

    std::optional<T> await_resume() {
        std::lock_guard lock(state->mutex);
        if (state->items.empty()) {
            return std::nullopt;
        }
        std::optional<T> item(std::move(state->items.front()));
        state->items.pop_front();
        return item;
    }

    ReceiveAwaiter(std::shared_ptr<ChannelState<T>> s) : state(std::move(s)) {}
    ReceiveAwaiter(ReceiveAwaiter&&) = default;
    ~ReceiveAwaiter() {
        if (state && slot.get()) {
            std::lock_guard lock(state->mutex);
            if (state->waiter == slot.get()) {
                state->waiter.reset();
            }
        }
    }
};

template <class T>
Task<std::optional<T>> receive(std::shared_ptr<ChannelState<T>> state) {
    co_return co_await ReceiveAwaiter<T>{std::move(state)};
}

}  // namespace detail

template <class T>
class Receiver;

// The sending side of a channel; copies are further senders. Usable on any
// thread.
template <class T>
class Sender {
public:
    Sender(const Sender& other) : state_(other.state_) {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { release(); }

    // Never waits: a full or closed channel refuses the item, which is dropped.
    SendResult try_send(T item) const {
        if (!state_) {
            return SendResult::Closed;
        }
        detail::PendingWake pending;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver) {
                return SendResult::Closed;
            }
            if (state_->items.size() >= state_->capacity) {
                return SendResult::Full;
            }
            state_->items.push_back(std::move(item));
            pending = state_->take_waiter();
        }
        pending.wake();
        return SendResult::Sent;
    }

private:
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> channel(std::size_t capacity);
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    void release() {
        if (!state_) {
            return;
        }
        detail::PendingWake pending;
        {
            std::lock_guard lock(state_->mutex);
            if (--state_->senders == 0) {
                pending = state_->take_waiter();  // the receiver learns the end
            }
        }
        pending.wake();
        state_.reset();
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

// The receiving side, used by UI tasks. Dropping it closes the channel.
template <class T>
class Receiver {
public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Receiver() { close(); }

    // The next item in the order sent; nullopt once every sender is gone and
    // the items are used up.
    Task<std::optional<T>> recv() const { return detail::receive(state_); }

private:
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> channel(std::size_t capacity);
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    void close() {
        if (!state_) {
            return;
        }
        std::deque<T> dropped;
        std::lock_guard lock(state_->mutex);
        state_->receiver = false;
        dropped.swap(state_->items);
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

// A multi-producer channel holding at most `capacity` items; unbounded by default.
template <class T>
std::pair<Sender<T>, Receiver<T>> channel(
    std::size_t capacity = std::numeric_limits<std::size_t>::max()) {
    auto state = std::make_shared<detail::ChannelState<T>>(capacity);
    return {Sender<T>(state), Receiver<T>(state)};
}

// Sends one value, once, from any thread.
template <class T>
class OneshotSender {
public:
    explicit OneshotSender(Sender<T> sender) : sender_(std::move(sender)) {}
    OneshotSender(OneshotSender&&) noexcept = default;
    OneshotSender& operator=(OneshotSender&&) noexcept = default;

    // False when the receiver is gone; the value is then dropped.
    bool send(T value) && {
        Sender<T> sender = std::move(sender_);
        return sender.try_send(std::move(value)) == SendResult::Sent;
    }

private:
    Sender<T> sender_;
};

template <class T>
class OneshotReceiver {
public:
    explicit OneshotReceiver(Receiver<T> receiver) : receiver_(std::move(receiver)) {}

    // The value, or nullopt when the sender was dropped without sending.
    Task<std::optional<T>> recv() const { return receiver_.recv(); }

private:
    Receiver<T> receiver_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
    auto [sender, receiver] = channel<T>(1);
    return {OneshotSender<T>(std::move(sender)), OneshotReceiver<T>(std::move(receiver))};
}

}  // namespace fw
