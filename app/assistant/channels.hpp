#pragma once
// The endpoint's two ways to the session: an unbounded event channel (posting
// never waits and fails only once the session closed it) and a one-shot reply
// slot per call (a slot dropped unanswered is seen as closed by the waiter).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace assistant {

template <class T>
class ChannelState {
public:
    bool post(T item) {
        std::lock_guard lock(lock_);
        if (closed_) {
            return false;
        }
        items_.push_back(std::move(item));
        arrived_.notify_one();
        return true;
    }

    std::optional<T> receive_for(std::chrono::steady_clock::duration timeout) {
        std::unique_lock lock(lock_);
        if (!arrived_.wait_for(lock, timeout, [&] { return !items_.empty(); })) {
            return std::nullopt;
        }
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // What is queued is dropped with the channel.
    void close() {
        std::deque<T> dropped;
        std::lock_guard lock(lock_);
        closed_ = true;
        dropped.swap(items_);
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<T> items_;
    bool closed_ = false;
};

template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}
    bool post(T item) const { return state_->post(std::move(item)); }

private:
    std::shared_ptr<ChannelState<T>> state_;
};

// Dropping the receiver closes the channel.
template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    ~Receiver() {
        if (state_) {
            state_->close();
        }
    }
    std::optional<T> receive_for(std::chrono::steady_clock::duration timeout) {
        return state_->receive_for(timeout);
    }
    void close() { state_->close(); }

private:
    std::shared_ptr<ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
    auto state = std::make_shared<ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

template <class T>
class OneShotState {
public:
    void fill(std::optional<T> value) {
        std::lock_guard lock(lock_);
        value_ = std::move(value);
        done_ = true;
        changed_.notify_all();
    }
    std::optional<T> wait() {
        std::unique_lock lock(lock_);
        changed_.wait(lock, [&] { return done_; });
        return std::move(value_);
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<T> value_;
    bool done_ = false;
};

// The answering side of one call: sends at most once; dropped without
// sending, it closes the slot.
template <class T>
class OneShotSender {
public:
    OneShotSender() = default;  // answers nobody
    explicit OneShotSender(std::shared_ptr<OneShotState<T>> state) : state_(std::move(state)) {}
    OneShotSender(OneShotSender&&) noexcept = default;
    OneShotSender& operator=(OneShotSender&& other) noexcept {
        close();
        state_ = std::move(other.state_);
        return *this;
    }
    ~OneShotSender() { close(); }

    void send(T value) {
        if (auto state = std::exchange(state_, nullptr)) {
            state->fill(std::move(value));
        }
    }

private:
    void close() {
        if (auto state = std::exchange(state_, nullptr)) {
            state->fill(std::nullopt);
        }
    }
    std::shared_ptr<OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
public:
    explicit OneShotReceiver(std::shared_ptr<OneShotState<T>> state) : state_(std::move(state)) {}
    // The value, or none when the sender was dropped unanswered.
    std::optional<T> wait() { return state_->wait(); }

private:
    std::shared_ptr<OneShotState<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> one_shot() {
    auto state = std::make_shared<OneShotState<T>>();
    return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace assistant
