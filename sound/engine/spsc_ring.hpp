#pragma once
// A lock-free ring between exactly one producing and one consuming thread,
// holding exactly its capacity. Push and pop never block and never
// allocate; the storage is made once, by `make_ring`. Items still queued
// when both ends are gone are destroyed with the storage, so an owned
// payload (a graph, a handle) is released exactly once wherever it is.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace engine {

template <class T>
class RingProducer;
template <class T>
class RingConsumer;
template <class T>
std::pair<RingProducer<T>, RingConsumer<T>> make_ring(std::size_t capacity);

namespace detail {

template <class T>
class RingStorage {
public:
    explicit RingStorage(std::size_t capacity)
        : capacity_(capacity),
          slots_(
              static_cast<Slot*>(::operator new(sizeof(Slot) * std::max<std::size_t>(capacity, 1),
                                                std::align_val_t{alignof(Slot)}))) {}
    ~RingStorage() {
        for (std::uint64_t at = head_.load(std::memory_order_relaxed),
                           end = tail_.load(std::memory_order_relaxed);
             at != end; ++at) {
            std::destroy_at(item(at));
        }
        ::operator delete(slots_, std::align_val_t{alignof(Slot)});
    }
    RingStorage(const RingStorage&) = delete;
    RingStorage& operator=(const RingStorage&) = delete;

    std::size_t capacity() const { return capacity_; }
    T* item(std::uint64_t at) {
        return std::launder(reinterpret_cast<T*>(&slots_[at % capacity_]));
    }
    void* slot(std::uint64_t at) { return &slots_[at % capacity_]; }

    // Written by the consumer: items before it are gone.
    alignas(64) std::atomic<std::uint64_t> head_{0};
    // Written by the producer: items before it are ready.
    alignas(64) std::atomic<std::uint64_t> tail_{0};

private:
    struct Slot {
        alignas(T) std::byte bytes[sizeof(T)];
    };
    std::size_t capacity_;
    Slot* slots_;
};

}  // namespace detail

template <class T>
class RingProducer {
public:
    // Fails, leaving the ring and `value` unchanged, when the ring is full.
    bool push(T& value) {
        if (!has_room(1)) {
            return false;
        }
        std::construct_at(static_cast<T*>(storage_->slot(tail_)), std::move(value));
        storage_->tail_.store(++tail_, std::memory_order_release);
        return true;
    }
    bool push(T&& value) { return push(value); }

    // Copies as many of `values` as fit; gives how many.
    std::size_t push_some(std::span<const T> values)
        requires std::is_trivially_copyable_v<T>
    {
        const std::size_t count = std::min(values.size(), free_slots());
        for (std::size_t i = 0; i < count; ++i) {
            std::construct_at(static_cast<T*>(storage_->slot(tail_ + i)), values[i]);
        }
        tail_ += count;
        storage_->tail_.store(tail_, std::memory_order_release);
        return count;
    }

    // Room as the consumer last published it.
    std::size_t free_slots() {
        cached_head_ = storage_->head_.load(std::memory_order_acquire);
        return storage_->capacity() - static_cast<std::size_t>(tail_ - cached_head_);
    }

    // Whether `count` items fit; asks the consumer's position only when the
    // last one known leaves too little room.
    bool has_room(std::size_t count) {
        if (storage_->capacity() - static_cast<std::size_t>(tail_ - cached_head_) >= count) {
            return true;
        }
        return free_slots() >= count;
    }

    std::size_t capacity() const { return storage_->capacity(); }

private:
    friend std::pair<RingProducer<T>, RingConsumer<T>> make_ring<T>(std::size_t);
    explicit RingProducer(std::shared_ptr<detail::RingStorage<T>> storage)
        : storage_(std::move(storage)) {}

    std::shared_ptr<detail::RingStorage<T>> storage_;
    std::uint64_t tail_ = 0;
    std::uint64_t cached_head_ = 0;
};

template <class T>
class RingConsumer {
public:
    std::optional<T> pop() {
        if (head_ == cached_tail_) {
            cached_tail_ = storage_->tail_.load(std::memory_order_acquire);
            if (head_ == cached_tail_) {
                return std::nullopt;
            }
        }
        T* item = storage_->item(head_);
        std::optional<T> value(std::move(*item));
        std::destroy_at(item);
        storage_->head_.store(++head_, std::memory_order_release);
        return value;
    }

    // Moves up to `out.size()` items into `out`; gives how many.
    std::size_t pop_some(std::span<T> out)
        requires std::is_trivially_copyable_v<T>
    {
        const std::size_t count = std::min(out.size(), available());
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = *storage_->item(head_ + i);
        }
        head_ += count;
        storage_->head_.store(head_, std::memory_order_release);
        return count;
    }

    // Drops up to `count` items unread; gives how many.
    std::size_t skip(std::size_t count)
        requires std::is_trivially_copyable_v<T>
    {
        count = std::min(count, available());
        head_ += count;
        storage_->head_.store(head_, std::memory_order_release);
        return count;
    }

    std::size_t available() {
        cached_tail_ = storage_->tail_.load(std::memory_order_acquire);
        return static_cast<std::size_t>(cached_tail_ - head_);
    }

    std::size_t capacity() const { return storage_->capacity(); }

private:
    friend std::pair<RingProducer<T>, RingConsumer<T>> make_ring<T>(std::size_t);
    explicit RingConsumer(std::shared_ptr<detail::RingStorage<T>> storage)
        : storage_(std::move(storage)) {}

    std::shared_ptr<detail::RingStorage<T>> storage_;
    std::uint64_t head_ = 0;
    std::uint64_t cached_tail_ = 0;
};

// A ring of exactly `capacity` items (at least 1).
template <class T>
std::pair<RingProducer<T>, RingConsumer<T>> make_ring(std::size_t capacity) {
    auto storage = std::make_shared<detail::RingStorage<T>>(std::max<std::size_t>(capacity, 1));
    return {RingProducer<T>(storage), RingConsumer<T>(storage)};
}

}  // namespace engine
