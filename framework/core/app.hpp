#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "framework/core/action.hpp"
#include "framework/core/background.hpp"
#include "framework/core/channel.hpp"
#include "framework/core/entity.hpp"
#include "framework/core/error.hpp"
#include "framework/core/fn.hpp"
#include "framework/core/foreground.hpp"
#include "framework/core/key_map.hpp"
#include "framework/core/menu.hpp"
#include "framework/core/platform.hpp"
#include "framework/core/subscription.hpp"
#include "framework/core/task.hpp"
#include "framework/core/timer.hpp"
#include "framework/core/window.hpp"

namespace fw {

namespace detail {

// What a weak reference to the app reaches; `app` is null once it is gone.
struct AppToken {
    App* app;
};

template <class R, class F>
Task<R> run_spawned(F f, AsyncApp cx);

}  // namespace detail

// The app as a task sees it: a weak reference that may outlive the app.
class AsyncApp {
public:
    // Null once the app is gone.
    App* try_app() const { return token_->app; }
    // Fatal once the app is gone: a task runs on its app's executor, so the
    // app outlives every resumption.
    App& app() const;

    // Error::AppReleased once the app is gone.
    template <class F>
    Result<std::invoke_result_t<F, App&>> update(F&& f) const;

    BackgroundExecutor& background() const;
    Task<> timer(Duration delay) const;
    template <class F>
    auto spawn(F f) const;

private:
    friend class App;
    explicit AsyncApp(std::shared_ptr<detail::AppToken> token) : token_(std::move(token)) {}

    std::shared_ptr<detail::AppToken> token_;
};

// The application context: one per process, on the UI thread. It owns the
// entities, globals and executors, and queues effects (notifications, events,
// global changes, deferred calls, releases), which it flushes in order when
// the outermost update ends.
class App {
public:
    explicit App(Platform& platform);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Platform& platform() const { return platform_; }

    // build(Context<T>&) returns the value. The entity counts as being
    // updated while it builds.
    template <class T, class F>
    Entity<T> new_entity(F&& build);

    // Runs f(App&) as one update: what it queues flushes when it returns.
    template <class F>
    decltype(auto) update(F&& f);

    template <class G>
    void set_global(G value);
    // Fatal when there is none.
    template <class G>
    G& global();
    template <class G>
    G* try_global();
    // f(G&, App&) with the global leased; its observers run afterwards.
    template <class G, class F>
    decltype(auto) update_global(F&& f);
    template <class G>
    G& default_global();
    template <class G>
    Subscription observe_global(Fn<void(App&)> f);

    // Runs after the current update and what was queued before it.
    void defer(Fn<void(App&)> f);
    // Whether the window is being updated or drawn now (or its root view
    // updated): an update of it asked for then waits in the effect queue.
    bool window_busy(WindowId id) const;

    // f(AsyncApp) returns a Task<R>; the result is a Task<R> that starts at
    // the foreground queue's next turn. f is kept alive with the task, so a
    // coroutine lambda's captures live as long as its frame.
    template <class F>
    auto spawn(F f);
    ForegroundExecutor foreground() const { return ForegroundExecutor(runtime_.foreground); }
    BackgroundExecutor& background() { return background_; }
    // Fires `delay` after this call.
    Task<> timer(Duration delay);
    Instant now() const { return platform_.now(); }
    AsyncApp to_async() const { return AsyncApp(token_); }

    // Hooks run in the order added, each awaited before the next, when the
    // app quits.
    void on_app_quit(Fn<Task<>(App&)> hook);
    // Awaits the quit hooks, closes the windows, stops the executors and ends
    // the event loop.
    void quit();
    bool is_quitting() const { return quitting_; }

    // ---- Windows (definitions of the templates in app_windows.hpp)

    // Opens a window whose root build(Window&, App&) makes; it runs inside an
    // update of the new window. Error::AppQuitting once quitting; the
    // platform's error when it cannot open the window. Views open windows
    // with fw::open_window (framework/view/elements.hpp), which makes roots
    // that draw.
    Result<AnyWindowHandle> open_window_root(
        WindowOptions options, Fn<std::unique_ptr<detail::RootView>(Window&, App&)> build);
    // In the order opened.
    std::vector<AnyWindowHandle> windows() const;
    std::optional<AnyWindowHandle> active_window() const;
    // The first window whose last frame rendered the view.
    std::optional<AnyWindowHandle> window_showing(EntityId view) const;
    // The open window of that id, busy or not, for the platform's and the
    // tests' bookkeeping (which system window is whose); null once closed.
    // What changes a window goes through its handle's update.
    Window* find_window(WindowId id) const;
    void refresh_windows();
    // Runs after any window closed, once it is gone from windows().
    Subscription on_window_closed(Fn<void(App&, WindowId)> hook);

    // Called by the platform on the UI thread, between updates. The user
    // asks to close the window: it closes unless its should-close handler
    // says no; true when it closed.
    bool request_window_close(WindowId id);
    // The window's size, scale or activation changed.
    void window_changed(WindowId id);
    void window_appearance_changed(WindowId id);

    // ---- System dialogs

    Task<PathsAnswer> prompt_for_paths(PathPrompt prompt);
    Task<NewPathAnswer> prompt_for_new_path(NewPathPrompt prompt);

    // ---- Actions, key bindings and menus

    ActionRegistry& actions() { return actions_; }
    // Listens to actions of type A that no element handled; the listener
    // added last hears them.
    template <class A>
    void on_action(Fn<void(const A&, App&)> listener);
    // Hands the action to the app's listener of its type; false when there
    // is none.
    bool dispatch_action(const Action& action);

    // Appends the bindings, in order, and redraws the windows.
    void bind_keys(std::vector<KeyBinding> bindings);
    const KeyMap& key_map() const { return key_map_; }

    // Replaces the application menus and redraws the windows.
    void set_menus(std::vector<Menu> menus);
    const std::vector<Menu>& menus() const { return menus_; }

    // Called by the platform's event loop on the UI thread, between updates.
    std::size_t run_foreground();
    std::size_t fire_due_timers();
    std::optional<Instant> next_timer_deadline() const { return timers_->next_deadline(); }
    bool has_foreground_work() const { return !runtime_.foreground->empty(); }

    // The entities read or updated while a log is set (what a view's render
    // depends on), in order, with repeats; the element side sets one while
    // it renders a view.
    std::vector<EntityId>* access_log() const { return access_log_; }
    std::vector<EntityId>* set_access_log(std::vector<EntityId>* log) {
        return std::exchange(access_log_, log);
    }
    void note_access(EntityId entity) const {
        if (access_log_ != nullptr) {
            access_log_->push_back(entity);
        }
    }

private:
    template <class>
    friend class Entity;
    template <class>
    friend class WeakEntity;
    template <class>
    friend class Context;
    friend class Window;
    friend class AnyWindowHandle;
    template <class>
    friend class WindowHandle;
    friend void detail::release_strong(detail::EntityCell* cell);

    // Counts an update; the outermost one flushes the effects when it ends.
    class UpdateScope {
    public:
        explicit UpdateScope(App& app);
        ~UpdateScope();
        UpdateScope(const UpdateScope&) = delete;
        UpdateScope& operator=(const UpdateScope&) = delete;

    private:
        App& app_;
    };

    class GlobalLease {
    public:
        GlobalLease(App& app, std::type_index type);
        ~GlobalLease();
        GlobalLease(const GlobalLease&) = delete;
        GlobalLease& operator=(const GlobalLease&) = delete;

    private:
        App& app_;
        std::type_index type_;
    };

    struct NotifyEffect {
        EntityId entity;
    };
    struct EmitEffect {
        EntityId emitter;
        std::type_index type;
        std::shared_ptr<const void> event;
    };
    struct GlobalEffect {
        std::type_index type;
    };
    struct DeferEffect {
        Fn<void(App&)> call;
    };
    struct ReleaseEffect {
        EntityId entity;
    };
    using Effect = std::variant<NotifyEffect, EmitEffect, GlobalEffect, DeferEffect, ReleaseEffect>;

    using Observer = Fn<void(App&)>;
    using EventSubscriber = Fn<void(App&, std::type_index, const void*)>;

    detail::EntityCell* create_cell(const std::type_info& type);
    void notify(EntityId entity);
    void emit(EntityId emitter, std::type_index type, std::shared_ptr<const void> event);
    void notify_global(std::type_index type);
    void queue_release(EntityId entity);
    Subscription observe_entity(EntityId observed, EntityId owner, Observer observer);
    Subscription subscribe_events(EntityId emitter, EntityId owner, EventSubscriber subscriber);
    detail::AnyValue* find_global(const std::type_info& type);

    void queue(Effect effect);
    void flush_if_idle();
    void flush();
    void apply(Effect& effect);
    void release(EntityId entity);
    void stop();
    void shut_down();
    bool drop_everything();

    using ActionListener = Fn<void(const Action&, App&)>;
    using WindowObserver = Fn<void(Window&, App&)>;
    using WindowClosedHook = Fn<void(App&, WindowId)>;

    // Error::AppQuitting once quitting; the window centred on the primary
    // display.
    Result<std::unique_ptr<PlatformWindow>> open_platform_window(WindowId id,
                                                                 const WindowOptions& options);
    void add_window(WindowId id, std::string title, std::unique_ptr<PlatformWindow> platform);
    // f(Window&) with the window leased to it; Error::WindowNotFound when
    // it is closed.
    template <class F>
    Result<std::invoke_result_t<F, Window&>> update_window(WindowId id, F&& f);
    void close_window(WindowId id);
    void close_all_windows();
    void refresh_windows_showing(EntityId view);
    void add_action_listener(std::type_index type, ActionListener listener);
    // Drops windows, their observers and the listeners; true when there was
    // something to drop.
    bool drop_windows_and_listeners();

    Platform& platform_;
    std::vector<EntityId>* access_log_ = nullptr;
    std::shared_ptr<detail::AppToken> token_;
    detail::TaskRuntime runtime_;
    std::shared_ptr<detail::TimerQueue> timers_;
    BackgroundExecutor background_;

    std::unordered_map<EntityId, detail::EntityCell*> cells_;
    std::uint64_t next_entity_id_ = 1;
    std::unordered_map<std::type_index, std::unique_ptr<detail::AnyValue>> globals_;
    // The globals being updated now: a few at most, nested.
    std::vector<std::type_index> leased_globals_;

    // The queue and the pending sets keep their storage between frames, so a
    // steady stream of notifies allocates nothing: effects run from
    // `next_effect_` and the vector is emptied, not freed, once all ran.
    std::vector<Effect> effects_;
    std::size_t next_effect_ = 0;
    // An entity's pending notify is marked on its cell; these are the
    // released entities' (rare) and the globals' (a handful at a time).
    std::vector<EntityId> pending_notifies_;
    std::vector<std::type_index> pending_global_notifies_;
    detail::SubscriberSet<EntityId, EntityId, Observer> observers_;
    detail::SubscriberSet<EntityId, EntityId, EventSubscriber> event_subscribers_;
    detail::SubscriberSet<std::type_index, EntityId, Observer> global_observers_;

    std::vector<Fn<Task<>(App&)>> quit_hooks_;

    std::map<WindowId, std::unique_ptr<Window>> windows_;
    std::uint64_t next_window_id_ = 1;
    detail::SubscriberSet<WindowId, EntityId, WindowObserver> appearance_observers_;
    detail::SubscriberSet<std::uint8_t, EntityId, WindowClosedHook> window_closed_hooks_;
    std::unordered_map<std::type_index, std::vector<ActionListener>> action_listeners_;
    ActionRegistry actions_;
    KeyMap key_map_;
    std::vector<Menu> menus_;

    std::uint32_t pending_updates_ = 0;
    bool flushing_ = false;
    bool running_foreground_ = false;
    bool quitting_ = false;
    bool shutting_down_ = false;
};

// ---- App templates

template <class T, class F>
Entity<T> App::new_entity(F&& build) {
    UpdateScope scope(*this);
    detail::EntityCell* cell = create_cell(typeid(T));
    Entity<T> entity(cell);
    cell->leased = true;
    {
        Context<T> cx(*this, cell);
        cell->value = std::make_unique<detail::Value<T>>(std::invoke(std::forward<F>(build), cx));
    }
    cell->leased = false;
    return entity;
}

template <class F>
decltype(auto) App::update(F&& f) {
    UpdateScope scope(*this);
    return std::invoke(std::forward<F>(f), *this);
}

template <class G>
void App::set_global(G value) {
    std::type_index type(typeid(G));
    find_global(typeid(G));  // fatal while leased
    globals_[type] = std::make_unique<detail::Value<G>>(std::move(value));
    notify_global(type);
}

template <class G>
G* App::try_global() {
    detail::AnyValue* value = find_global(typeid(G));
    return value != nullptr ? &static_cast<detail::Value<G>*>(value)->value : nullptr;
}

template <class G>
G& App::global() {
    if (G* value = try_global<G>()) {
        return *value;
    }
    FW_FATAL("no global of type " + detail::type_name<G>());
}

template <class G, class F>
decltype(auto) App::update_global(F&& f) {
    G& value = global<G>();
    UpdateScope scope(*this);
    GlobalLease lease(*this, typeid(G));
    return std::invoke(std::forward<F>(f), value, *this);
}

template <class G>
G& App::default_global() {
    if (try_global<G>() == nullptr) {
        set_global(G{});
    }
    return global<G>();
}

template <class G>
Subscription App::observe_global(Fn<void(App&)> f) {
    std::uint64_t id = global_observers_.insert(typeid(G), std::nullopt, std::move(f));
    return Subscription([token = token_, id] {
        if (App* app = token->app) {
            app->global_observers_.remove(id);
        }
    });
}

template <class F>
auto App::spawn(F f) {
    using R = typename std::invoke_result_t<F&, AsyncApp>::value_type;
    return detail::run_spawned<R>(std::move(f), to_async());
}

// ---- AsyncApp templates

template <class F>
Result<std::invoke_result_t<F, App&>> AsyncApp::update(F&& f) const {
    App* app = try_app();
    if (app == nullptr) {
        return std::unexpected(Error(Error::APP_RELEASED));
    }
    if constexpr (std::is_void_v<std::invoke_result_t<F, App&>>) {
        app->update(std::forward<F>(f));
        return {};
    } else {
        return app->update(std::forward<F>(f));
    }
}

template <class T>
template <class F>
auto Context<T>::spawn(F f) {
    using R = typename std::invoke_result_t<F&, WeakEntity<T>, AsyncApp>::value_type;
    return app_.spawn([f = std::move(f), weak = weak_self()](AsyncApp cx) mutable -> Task<R> {
        return f(weak, std::move(cx));
    });
}

template <class F>
auto AsyncApp::spawn(F f) const {
    return app().spawn(std::move(f));
}

template <class R, class F>
Task<R> detail::run_spawned(F f, AsyncApp cx) {
    co_await NextTurn{};
    if constexpr (std::is_void_v<R>) {
        co_await f(std::move(cx));
    } else {
        co_return co_await f(std::move(cx));
    }
}

// ---- Entity templates

template <class T>
const T& Entity<T>::read(const App& app) const {
    app.note_access(cell_->id);
    if (cell_->leased) {
        FW_FATAL("cannot read " + detail::type_name<T>() + " while it is already being updated");
    }
    if (!cell_->value) {
        FW_FATAL("cannot read " + detail::type_name<T>() + ": its app was released");
    }
    return detail::value_of<T>(cell_);
}

template <class T>
template <class F>
decltype(auto) Entity<T>::update(App& app, F&& f) const {
    Entity keep(*this);  // the callback may drop the handle it was called on
    app.note_access(cell_->id);
    App::UpdateScope scope(app);
    detail::Lease lease(cell_);
    Context<T> cx(app, cell_);
    return std::invoke(std::forward<F>(f), detail::value_of<T>(cell_), cx);
}

template <class T>
std::optional<Entity<T>> WeakEntity<T>::upgrade(const App&) const {
    if (cell_ == nullptr || cell_->app == nullptr || cell_->strong == 0) {
        return std::nullopt;
    }
    detail::retain_strong(cell_);
    return Entity<T>(cell_);
}

template <class T>
template <class F>
auto WeakEntity<T>::update(App& app, F&& f) const -> UpdateResult<F> {
    std::optional<Entity<T>> entity = upgrade(app);
    if (!entity) {
        return std::unexpected(Error(Error::ENTITY_RELEASED));
    }
    if (cell_->leased) {
        // Asked from inside the entity's own update (a callback of what it
        // renders, a follow-up of its command): the request waits in the
        // effect queue for that update to end, in the order asked.
        if constexpr (std::is_void_v<std::invoke_result_t<F, T&, Context<T>&>>) {
            app.defer([weak = *this, later = std::decay_t<F>(std::forward<F>(f))](App& in) mutable {
                (void)weak.update(in, std::move(later));
            });
            return {};
        } else {
            return std::unexpected(Error(Error::BUSY));
        }
    }
    if constexpr (std::is_void_v<std::invoke_result_t<F, T&, Context<T>&>>) {
        entity->update(app, std::forward<F>(f));
        return {};
    } else {
        return entity->update(app, std::forward<F>(f));
    }
}

template <class T>
template <class F>
auto WeakEntity<T>::update(const AsyncApp& cx, F&& f) const -> UpdateResult<F> {
    App* app = cx.try_app();
    if (app == nullptr) {
        return std::unexpected(Error(Error::APP_RELEASED));
    }
    return update(*app, std::forward<F>(f));
}

// ---- Context templates

template <class T>
void Context<T>::notify() {
    app_.notify(cell_->id);
}

template <class T>
template <class E>
void Context<T>::emit(E event) {
    app_.emit(cell_->id, typeid(E), std::make_shared<const E>(std::move(event)));
}

template <class T>
template <class U>
Subscription Context<T>::observe(
    const Entity<U>& observed,
    std::type_identity_t<Fn<void(T&, const Entity<U>&, Context<T>&)>> f) {
    return app_.observe_entity(
        observed.id(), cell_->id,
        [self = weak_self(), observed = observed.downgrade(), f = std::move(f)](App& app) mutable {
            std::optional<Entity<U>> entity = observed.upgrade(app);
            if (!entity) {
                return;
            }
            (void)self.update(app, [&](T& value, Context<T>& cx) { f(value, *entity, cx); });
        });
}

template <class T>
template <class E, class U>
Subscription Context<T>::subscribe(const Entity<U>& emitter,
                                   std::type_identity_t<Fn<void(T&, const E&, Context<T>&)>> f) {
    return app_.subscribe_events(emitter.id(), cell_->id,
                                 [self = weak_self(), f = std::move(f)](
                                     App& app, std::type_index type, const void* event) mutable {
                                     if (type != typeid(E)) {
                                         return;
                                     }
                                     (void)self.update(app, [&](T& value, Context<T>& cx) {
                                         f(value, *static_cast<const E*>(event), cx);
                                     });
                                 });
}

template <class T>
void Context<T>::defer(Fn<void(T&, Context<T>&)> f) {
    app_.defer([self = weak_self(), f = std::move(f)](App& app) mutable {
        (void)self.update(app, [&](T& value, Context<T>& cx) { f(value, cx); });
    });
}

}  // namespace fw

#include "framework/core/app_windows.hpp"
