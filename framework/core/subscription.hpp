#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/fn.hpp"

namespace fw {

// Keeps an observation or subscription alive; dropping it ends it.
// `detach()` keeps it for as long as the entities it involves.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(Fn<void()> end) : end_(std::move(end)) {}
    Subscription(Subscription&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            end();
            end_ = std::exchange(other.end_, nullptr);
        }
        return *this;
    }
    ~Subscription() { end(); }

    void detach() && { end_ = nullptr; }

private:
    void end() {
        if (auto end = std::exchange(end_, nullptr)) {
            end();
        }
    }

    Fn<void()> end_;
};

namespace detail {

// Callbacks registered under a key (an entity, a global's type) and
// optionally owned by an entity; they end with the key's entity, their
// owner, or their Subscription.
template <class Key, class Owner, class Callback>
class SubscriberSet {
public:
    std::uint64_t insert(Key key, std::optional<Owner> owner, Callback callback) {
        std::uint64_t id = next_id_++;
        by_key_[key].emplace(id, std::optional<Callback>(std::move(callback)));
        records_.emplace(id, Record{key, owner});
        if (owner) {
            by_owner_.emplace(*owner, id);
        }
        return id;
    }

    void remove(std::uint64_t id) {
        auto record = records_.find(id);
        if (record == records_.end()) {
            return;
        }
        auto callbacks = by_key_.find(record->second.key);
        auto dropped = callbacks->second.extract(id);  // destroyed once the set is consistent
        if (callbacks->second.empty()) {
            by_key_.erase(callbacks);
        }
        forget(record);
    }

    void remove_key(const Key& key) {
        auto callbacks = by_key_.find(key);
        if (callbacks == by_key_.end()) {
            return;
        }
        Callbacks dropped = std::move(callbacks->second);  // destroyed once the set is consistent
        by_key_.erase(callbacks);
        for (const auto& entry : dropped) {
            forget(records_.find(entry.first));
        }
    }

    void remove_owner(const Owner& owner) {
        std::vector<std::uint64_t> owned;
        auto [first, last] = by_owner_.equal_range(owner);
        for (auto it = first; it != last; ++it) {
            owned.push_back(it->second);
        }
        for (std::uint64_t id : owned) {
            remove(id);
        }
    }

    // Calls the callbacks registered under `key` when it started, in the
    // order they were registered. A callback may add or remove callbacks,
    // itself included.
    template <class Call>
    void each(const Key& key, Call&& call) {
        auto callbacks = by_key_.find(key);
        if (callbacks == by_key_.end() || callbacks->second.empty()) {
            return;
        }
        // Ids only grow, so those registered from here on lie past `last`;
        // walking by id needs no copy of the list, so a call allocates nothing.
        const std::uint64_t last = callbacks->second.rbegin()->first;
        for (std::uint64_t next = callbacks->second.begin()->first; next <= last;) {
            callbacks = by_key_.find(key);
            if (callbacks == by_key_.end()) {
                return;
            }
            auto entry = callbacks->second.lower_bound(next);
            if (entry == callbacks->second.end() || entry->first > last) {
                return;
            }
            const std::uint64_t id = entry->first;
            next = id + 1;
            std::optional<Callback> callback = std::exchange(entry->second, std::nullopt);
            if (!callback) {
                continue;
            }
            call(*callback);
            put_back(key, id, std::move(callback));
        }
    }

    bool empty() const { return records_.empty(); }

    // Hands every callback to the caller, which drops them outside the set.
    std::map<Key, std::map<std::uint64_t, std::optional<Callback>>> take_all() {
        records_.clear();
        by_owner_.clear();
        return std::exchange(by_key_, {});
    }

private:
    using Callbacks = std::map<std::uint64_t, std::optional<Callback>>;
    struct Record {
        Key key;
        std::optional<Owner> owner;
    };
    using Records = std::unordered_map<std::uint64_t, Record>;

    void forget(typename Records::iterator record) {
        if (const auto& owner = record->second.owner) {
            auto [first, last] = by_owner_.equal_range(*owner);
            for (auto it = first; it != last; ++it) {
                if (it->second == record->first) {
                    by_owner_.erase(it);
                    break;
                }
            }
        }
        records_.erase(record);
    }

    void put_back(const Key& key, std::uint64_t id, std::optional<Callback> callback) {
        auto callbacks = by_key_.find(key);
        if (callbacks == by_key_.end()) {
            return;
        }
        if (auto entry = callbacks->second.find(id); entry != callbacks->second.end()) {
            entry->second = std::move(callback);
        }
    }

    std::map<Key, Callbacks> by_key_;
    Records records_;
    std::unordered_multimap<Owner, std::uint64_t> by_owner_;
    std::uint64_t next_id_ = 0;
};

}  // namespace detail
}  // namespace fw
