/*
 * Replaces real time with a value that grows only through `advance`, so deadlines can be tested to
 * the millisecond. Arming records an entry in a state shared under one lock, and advancing takes
 * out the entries that are due and runs them. As alarms are armed by other threads, a test first
 * waits for the expected count and then advances.
 */
#pragma once
// A clock that moves only when a test says so; alarms fire on the calling
// thread of `advance`.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "app/assistant/clock.hpp"

namespace assistant::testing {

class FakeClock final : public Clock {
public:
    TimePoint now() const override {
        std::lock_guard lock(state_->lock);
        return state_->now;
    }

    std::unique_ptr<Alarm> arm(TimePoint deadline, std::function<void()> expire) override {
        auto entry = std::make_shared<Entry>(Entry{deadline, std::move(expire)});
        {
            std::lock_guard lock(state_->lock);
            state_->entries.push_back(entry);
            ++state_->armed;
        }
        state_->changed.notify_all();
        return std::make_unique<Handle>(state_, entry);
    }

    // Due entries are collected under the lock but run after it is released. A callback may read
    // the time, arm an alarm or drop a handle, and each of these takes the same non-recursive
    // mutex.
    void advance(Duration duration) {
        std::vector<std::shared_ptr<Entry>> due;
        {
            std::lock_guard lock(state_->lock);
            state_->now += duration;
            // Cancelled entries stay in the list until this pass, which is why `pending` has to
            // skip them.
            std::erase_if(state_->entries, [&](const std::shared_ptr<Entry>& entry) {
                if (entry->cancelled) {
                    return true;
                }
                if (entry->deadline <= state_->now) {
                    due.push_back(entry);
                    return true;
                }
                return false;
            });
        }
        for (const auto& entry : due) {
            entry->expire();
        }
    }

    // Waits, in real time and for at most 10 s, until `count` alarms have
    // been armed since the start.
    bool wait_armed(std::size_t count) {
        std::unique_lock lock(state_->lock);
        return state_->changed.wait_for(lock, std::chrono::seconds(10),
                                        [&] { return state_->armed >= count; });
    }

    // Alarms armed and neither cancelled nor fired.
    std::size_t pending() const {
        std::lock_guard lock(state_->lock);
        return std::count_if(state_->entries.begin(), state_->entries.end(),
                             [](const auto& entry) { return !entry->cancelled; });
    }

private:
    struct Entry {
        TimePoint deadline;
        std::function<void()> expire;
        bool cancelled = false;
    };
    struct State {
        mutable std::mutex lock;
        std::condition_variable changed;
        TimePoint now = TimePoint() + std::chrono::hours(1);
        std::vector<std::shared_ptr<Entry>> entries;
        // Counts every alarm armed so far and does not fall when one fires or is cancelled.
        std::size_t armed = 0;
    };
    // Dropping the handle cancels the alarm. It shares ownership of the state, so it may outlive
    // the clock.
    struct Handle final : Alarm {
        Handle(std::shared_ptr<State> state, std::shared_ptr<Entry> entry)
            : state(std::move(state)), entry(std::move(entry)) {}
        ~Handle() override {
            std::lock_guard lock(state->lock);
            entry->cancelled = true;
        }
        std::shared_ptr<State> state;
        std::shared_ptr<Entry> entry;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace assistant::testing
