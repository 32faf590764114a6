#pragma once
// Reference-counted handles to immutable records, with copy-on-write access.
//
// Session states are snapshots held by the document, every undo step and
// background work at once. A handle's target is only ever changed through
// `make_mut`, which first makes the target private to the handle, so a state
// that another holder can see never changes and readers need no locks.

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace session {

template <class T>
class Shared {
public:
    Shared() : target_(std::make_shared<T>()) {}
    explicit Shared(T value) : target_(std::make_shared<T>(std::move(value))) {}

    const T& operator*() const { return *target_; }
    const T* operator->() const { return target_.get(); }
    const T& get() const { return *target_; }

    // Changes in place when this handle is the only one; otherwise points the
    // handle at a private copy first. Every other holder keeps the old value.
    T& make_mut() {
        if (target_.use_count() == 1) {
            // Pairs with the release in the other holders' reference drops, so
            // their last reads happen before our writes.
            std::atomic_thread_fence(std::memory_order_acquire);
        } else {
            target_ = std::make_shared<T>(*target_);
        }
        return *target_;
    }

    // Whether both handles point at the very same record.
    bool shares_with(const Shared& other) const { return target_ == other.target_; }

    // Deep equality: handles to one record are equal without looking inside.
    friend bool operator==(const Shared& a, const Shared& b) {
        return a.target_ == b.target_ || *a.target_ == *b.target_;
    }

private:
    std::shared_ptr<T> target_;
};

// A shared list: a handle to an immutable sequence of shared records.
template <class T>
using SharedList = Shared<std::vector<Shared<T>>>;

// A new shared list of the records, each in its own shared record, in order.
template <class T>
SharedList<T> into_shared(std::vector<T> records) {
    std::vector<Shared<T>> handles;
    handles.reserve(records.size());
    for (T& record : records) {
        handles.emplace_back(std::move(record));
    }
    return SharedList<T>(std::move(handles));
}

}  // namespace session
