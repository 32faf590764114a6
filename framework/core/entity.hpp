#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "framework/core/error.hpp"
#include "framework/core/fn.hpp"
#include "framework/core/subscription.hpp"

namespace fw {

// Never reused within a process.
enum class EntityId : std::uint64_t {};

class App;
class AsyncApp;
template <class T>
class Entity;
template <class T>
class WeakEntity;
template <class T>
class Context;

namespace detail {

struct AnyValue {
    virtual ~AnyValue() = default;
};

template <class T>
struct Value final : AnyValue {
    template <class... A>
    explicit Value(A&&... args) : value(std::forward<A>(args)...) {}
    T value;
};

// One entity's slot. Its handles count without atomics: they live on the UI
// thread, which debug builds check.
struct EntityCell {
    EntityId id;
    const std::type_info* type;
    App* app;  // null once released or once the app is gone
    std::unique_ptr<AnyValue> value;
    std::uint32_t strong = 1;
    std::uint32_t weak = 0;
    bool leased = false;
    bool notify_pending = false;
};

void check_ui_thread();
inline void assert_ui_thread() {
#ifndef NDEBUG
    check_ui_thread();
#endif
}

void retain_strong(EntityCell* cell);
void release_strong(EntityCell* cell);
void retain_weak(EntityCell* cell);
void release_weak(EntityCell* cell);

// Marks the entity as updated for the scope; a second lease is fatal.
class Lease {
public:
    explicit Lease(EntityCell* cell);
    ~Lease() { cell_->leased = false; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

private:
    EntityCell* cell_;
};

template <class T>
T& value_of(EntityCell* cell) {
    return static_cast<Value<T>&>(*cell->value).value;
}

}  // namespace detail

// A strong handle: the entity lives while one exists. UI thread only.
template <class T>
class Entity {
public:
    Entity(const Entity& other) : cell_(other.cell_) { detail::retain_strong(cell_); }
    Entity(Entity&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    Entity& operator=(Entity other) noexcept {
        std::swap(cell_, other.cell_);
        return *this;
    }
    ~Entity() {
        if (cell_ != nullptr) {
            detail::release_strong(cell_);
        }
    }

    EntityId id() const { return cell_->id; }
    // Whether it is being updated (or built) now.
    bool is_leased() const { return cell_->leased; }
    WeakEntity<T> downgrade() const { return WeakEntity<T>(cell_); }

    // Fatal while the entity is being updated.
    const T& read(const App& app) const;

    // Leases the value to f(T&, Context<T>&); the effects it queues flush
    // when the outermost update ends. Updating an entity inside its own
    // update is fatal; other entities may be updated inside.
    template <class F>
    decltype(auto) update(App& app, F&& f) const;

    friend bool operator==(const Entity& a, const Entity& b) { return a.cell_ == b.cell_; }

private:
    friend class App;
    friend class WeakEntity<T>;
    // Adopts a strong count already taken.
    explicit Entity(detail::EntityCell* cell) : cell_(cell) {}

    detail::EntityCell* cell_;
};

// A weak handle: the id and a weak reference to the app's registry.
template <class T>
class WeakEntity {
public:
    WeakEntity() = default;
    WeakEntity(const WeakEntity& other) : cell_(other.cell_) { retain(); }
    WeakEntity(WeakEntity&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    WeakEntity& operator=(WeakEntity other) noexcept {
        std::swap(cell_, other.cell_);
        return *this;
    }
    ~WeakEntity() {
        if (cell_ != nullptr) {
            detail::release_weak(cell_);
        }
    }

    std::optional<EntityId> id() const {
        return cell_ != nullptr ? std::optional(cell_->id) : std::nullopt;
    }

    std::optional<Entity<T>> upgrade(const App& app) const;

    template <class F>
    using UpdateResult = Result<std::invoke_result_t<F, T&, Context<T>&>>;

    // Error::EntityReleased once the entity is gone. Asked while the entity
    // is being updated, a callback that returns nothing runs after that
    // update, in the order asked (so it owns its captures: by value, never
    // references to the caller's locals); one that returns a value gets
    // Error::Busy.
    template <class F>
    UpdateResult<F> update(App& app, F&& f) const;
    // Also Error::AppReleased once the app is gone.
    template <class F>
    UpdateResult<F> update(const AsyncApp& cx, F&& f) const;

private:
    friend class Entity<T>;
    friend class Context<T>;
    explicit WeakEntity(detail::EntityCell* cell) : cell_(cell) { retain(); }
    void retain() {
        if (cell_ != nullptr) {
            detail::retain_weak(cell_);
        }
    }

    detail::EntityCell* cell_ = nullptr;
};

// What an update callback gets besides the value: the app, and effects on
// behalf of the entity.
template <class T>
class Context {
public:
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    App& app() const { return app_; }
    EntityId entity_id() const { return cell_->id; }
    WeakEntity<T> weak_self() const { return WeakEntity<T>(cell_); }

    // Runs the entity's observers after the update; repeated calls before
    // they run coalesce.
    void notify();
    template <class E>
    void emit(E event);

    // Both end with either entity, or when the Subscription is dropped.
    template <class U>
    Subscription observe(const Entity<U>& observed,
                         std::type_identity_t<Fn<void(T&, const Entity<U>&, Context<T>&)>> f);
    template <class E, class U>
    Subscription subscribe(const Entity<U>& emitter,
                           std::type_identity_t<Fn<void(T&, const E&, Context<T>&)>> f);

    // Runs after the current update and what it queued before; skipped when
    // the entity is gone by then.
    void defer(Fn<void(T&, Context<T>&)> f);

    // f(WeakEntity<T>, AsyncApp) returns a Task<R>, as App::spawn: the task
    // reaches its entity only through the weak handle it is given, so it
    // never outlives what it captured (never capture `this`).
    template <class F>
    auto spawn(F f);

private:
    friend class App;
    friend class Entity<T>;
    Context(App& app, detail::EntityCell* cell) : app_(app), cell_(cell) {}

    App& app_;
    detail::EntityCell* cell_;
};

}  // namespace fw
