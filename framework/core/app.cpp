/*
 * Batches the effects of updates and applies them one at a time, in order, once no update is open.
 * An UpdateScope raises a count, the code inside it queues effects, and the end of the outermost
 * scope flushes them through apply(), where observers may queue more. Entity values live in cells
 * that both the app's map and the handles point to, so a cell is freed only after both have let
 * go. Shutdown first stops the flushing, then drops everything in rounds before it clears the
 * token that tasks and subscriptions reach the app through.
 */
#include "framework/core/app.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

namespace fw {

namespace {

// The short lists of values pending or leased, kept as vectors so that
// their storage stays between frames. add_once: false when it was there.
template <class T>
bool add_once(std::vector<T>& pending, const T& value) {
    if (std::find(pending.begin(), pending.end(), value) != pending.end()) {
        return false;
    }
    pending.push_back(value);
    return true;
}

template <class T>
void remove_one(std::vector<T>& pending, const T& value) {
    if (auto found = std::find(pending.begin(), pending.end(), value); found != pending.end()) {
        pending.erase(found);
    }
}

}  // namespace

namespace detail {
namespace {

std::atomic<std::thread::id> ui_thread;

void free_if_unused(EntityCell* cell) {
    if (cell->strong == 0 && cell->weak == 0 && cell->app == nullptr) {
        delete cell;
    }
}

}  // namespace

// Until the first App is constructed the stored id is the empty one, and the check passes on every
// thread.
void check_ui_thread() {
    std::thread::id owner = ui_thread.load(std::memory_order_relaxed);
    if (owner != std::thread::id() && owner != std::this_thread::get_id()) {
        FW_FATAL("entities and their handles are used on the UI thread only");
    }
}

void retain_strong(EntityCell* cell) {
    assert_ui_thread();
    ++cell->strong;
}

// The last strong handle does not destroy the value here: it queues a release, so the value
// outlives the update that dropped the handle. Once the app has let go of the cell, only the cell
// itself is left to free.
void release_strong(EntityCell* cell) {
    assert_ui_thread();
    if (--cell->strong > 0) {
        return;
    }
    if (cell->app != nullptr) {
        cell->app->queue_release(cell->id);
    } else {
        free_if_unused(cell);
    }
}

void retain_weak(EntityCell* cell) {
    assert_ui_thread();
    ++cell->weak;
}

void release_weak(EntityCell* cell) {
    assert_ui_thread();
    --cell->weak;
    free_if_unused(cell);
}

Lease::Lease(EntityCell* cell) : cell_(cell) {
    // Tested before the value, because an entity still being built is leased and has no value yet;
    // the other order would report its app as released.
    if (cell->leased) {
        FW_FATAL("cannot update " + type_name(*cell->type) + " while it is already being updated");
    }
    if (!cell->value) {
        FW_FATAL("cannot update " + type_name(*cell->type) + ": its app was released");
    }
    cell->leased = true;
}

}  // namespace detail

// ---- AsyncApp

App& AsyncApp::app() const {
    if (token_->app == nullptr) {
        FW_FATAL("app was released before async operation completed");
    }
    return *token_->app;
}

BackgroundExecutor& AsyncApp::background() const {
    return app().background();
}

Task<> AsyncApp::timer(Duration delay) const {
    return app().timer(delay);
}

// ---- App

App::App(Platform& platform)
    : platform_(platform),
      token_(std::make_shared<detail::AppToken>(detail::AppToken{this})),
      runtime_{std::make_shared<detail::ForegroundQueue>(platform)},
      timers_(std::make_shared<detail::TimerQueue>(platform)),
      background_(platform) {
    if (detail::has_current_runtime()) {
        FW_FATAL("an App already runs on this thread");
    }
    detail::ui_thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    detail::set_current_runtime(&runtime_);
}

App::~App() {
    shut_down();
}

App::UpdateScope::UpdateScope(App& app) : app_(app) {
    detail::assert_ui_thread();
    ++app_.pending_updates_;
}

App::UpdateScope::~UpdateScope() {
    // Lowered before the flush test, which needs zero. With two nested scopes the inner end goes
    // from 2 to 1 and flushes nothing; the outer end reaches 0 and flushes.
    --app_.pending_updates_;
    app_.flush_if_idle();
}

App::GlobalLease::GlobalLease(App& app, std::type_index type) : app_(app), type_(type) {
    app_.leased_globals_.push_back(type_);
}

App::GlobalLease::~GlobalLease() {
    // The lease ends before the notification is queued, so observers can use the global again;
    // find_global() is fatal while it is leased.
    remove_one(app_.leased_globals_, type_);
    app_.notify_global(type_);
}

void App::defer(Fn<void(App&)> f) {
    queue(DeferEffect{std::move(f)});
}

Task<> App::timer(Duration delay) {
    return detail::sleep_until(timers_, now() + delay);
}

void App::on_app_quit(Fn<Task<>(App&)> hook) {
    quit_hooks_.push_back(std::move(hook));
}

void App::quit() {
    if (quitting_) {
        return;
    }
    quitting_ = true;
    spawn([](AsyncApp cx) -> Task<> {
        // Moved into the coroutine's frame, so a hook that calls on_app_quit() cannot disturb this
        // loop. A hook added that late is not run.
        auto hooks = std::move(cx.app().quit_hooks_);
        for (auto& hook : hooks) {
            co_await hook(cx.app());
        }
        cx.app().close_all_windows();
        cx.app().stop();
    }).detach();
}

void App::stop() {
    runtime_.foreground->close();
    platform_.quit();
}

// Tasks resume with no update open and no flush running, so an update made by a task is an
// outermost one and its effects are applied before the task's next step.
std::size_t App::run_foreground() {
    if (pending_updates_ > 0 || flushing_) {
        FW_FATAL("the foreground executor runs only between updates");
    }
    if (running_foreground_) {
        FW_FATAL("the foreground executor is already running");
    }
    running_foreground_ = true;
    std::size_t ran = runtime_.foreground->run(*this);
    running_foreground_ = false;
    return ran;
}

std::size_t App::fire_due_timers() {
    std::vector<detail::WaiterPtr> due = timers_->take_due(now());
    for (detail::WaiterPtr& waiter : due) {
        detail::post_wake(*runtime_.foreground, std::move(waiter));
    }
    return due.size();
}

// Ids count up from 1 and are not reused, so an effect still queued for a released entity cannot
// reach a newer one. The map does not own the cell; free_if_unused() deletes it.
detail::EntityCell* App::create_cell(const std::type_info& type) {
    auto* cell = new detail::EntityCell{EntityId{next_entity_id_++}, &type, this, nullptr};
    cells_.emplace(cell->id, cell);
    return cell;
}

void App::notify(EntityId entity) {
    auto found = cells_.find(entity);
    if (found != cells_.end()) {
        detail::EntityCell* cell = found->second;
        // Repeated notifies merge: three before the flush queue one effect. The mark on the cell
        // spares a search of the pending list.
        if (!std::exchange(cell->notify_pending, true)) {
            queue(NotifyEffect{entity});
        }
    } else if (add_once(pending_notifies_, entity)) {
        queue(NotifyEffect{entity});
    }
}

void App::emit(EntityId emitter, std::type_index type, std::shared_ptr<const void> event) {
    queue(EmitEffect{emitter, type, std::move(event)});
}

void App::notify_global(std::type_index type) {
    if (add_once(pending_global_notifies_, type)) {
        queue(GlobalEffect{type});
    }
}

void App::queue_release(EntityId entity) {
    queue(ReleaseEffect{entity});
}

Subscription App::observe_entity(EntityId observed, EntityId owner, Observer observer) {
    std::uint64_t id = observers_.insert(observed, owner, std::move(observer));
    // Captures the token and not the app, so a subscription that outlives the app finds null and
    // does nothing.
    return Subscription([token = token_, id] {
        if (App* app = token->app) {
            app->observers_.remove(id);
        }
    });
}

Subscription App::subscribe_events(EntityId emitter, EntityId owner, EventSubscriber subscriber) {
    std::uint64_t id = event_subscribers_.insert(emitter, owner, std::move(subscriber));
    return Subscription([token = token_, id] {
        if (App* app = token->app) {
            app->event_subscribers_.remove(id);
        }
    });
}

detail::AnyValue* App::find_global(const std::type_info& type) {
    std::type_index key(type);
    if (std::ranges::find(leased_globals_, key) != leased_globals_.end()) {
        FW_FATAL("cannot use " + detail::type_name(type) + " while it is already being updated");
    }
    auto global = globals_.find(key);
    return global != globals_.end() ? global->second.get() : nullptr;
}

void App::queue(Effect effect) {
    effects_.push_back(std::move(effect));
    flush_if_idle();
}

void App::flush_if_idle() {
    // While a flush runs, an update made by an observer also ends at count zero; the flag keeps it
    // from flushing inside the first, and its effects wait their turn at the end of the queue.
    if (pending_updates_ == 0 && !flushing_ && !shutting_down_) {
        flush();
    }
}

void App::flush() {
    flushing_ = true;
    // Effects applied may queue more: indices stay valid as the vector grows.
    while (next_effect_ < effects_.size()) {
        // Moved out before it is applied: applying may grow the vector, which would leave a
        // reference into it dangling.
        Effect effect = std::move(effects_[next_effect_++]);
        apply(effect);
    }
    effects_.clear();
    next_effect_ = 0;
    flushing_ = false;
}

void App::apply(Effect& effect) {
    struct Apply {
        App& app;
        void operator()(NotifyEffect& e) const {
            if (auto found = app.cells_.find(e.entity); found != app.cells_.end()) {
                // Cleared before the observers run, so a notify made by one of them queues a new
                // effect and is not lost.
                found->second->notify_pending = false;
            } else {
                remove_one(app.pending_notifies_, e.entity);
            }
            app.refresh_windows_showing(e.entity);
            app.observers_.each(e.entity, [this](Observer& observer) { observer(app); });
        }
        void operator()(EmitEffect& e) const {
            // Subscribers of the emitter are called for every event type; the closure from
            // Context::subscribe() returns early when the type is not its own.
            app.event_subscribers_.each(e.emitter, [&](EventSubscriber& subscriber) {
                subscriber(app, e.type, e.event.get());
            });
        }
        void operator()(GlobalEffect& e) const {
            remove_one(app.pending_global_notifies_, e.type);
            // A render may have read the global: no view's record stands.
            for (auto& [id, window] : app.windows_) {
                window->invalidate_views();
            }
            app.global_observers_.each(e.type, [this](Observer& observer) { observer(app); });
        }
        void operator()(DeferEffect& e) const { e.call(app); }
        void operator()(ReleaseEffect& e) const { app.release(e.entity); }
    };
    std::visit(Apply{*this}, effect);
}

void App::release(EntityId entity) {
    auto found = cells_.find(entity);
    if (found == cells_.end()) {
        return;
    }
    detail::EntityCell* cell = found->second;
    // At shutdown the value goes even with handles left; they keep the bare cell until the last is
    // dropped.
    if (cell->strong > 0 && !shutting_down_) {
        return;
    }
    cells_.erase(found);
    observers_.remove_key(entity);
    observers_.remove_owner(entity);
    event_subscribers_.remove_key(entity);
    event_subscribers_.remove_owner(entity);
    if (cell->notify_pending) {
        // Its queued notify finds no cell now and looks in the list.
        add_once(pending_notifies_, entity);
    }
    // Taken out of the cell because the cell may be deleted first. A value holding a weak handle
    // to its own entity keeps the cell through the next test, then frees it from its own
    // destructor.
    std::unique_ptr<detail::AnyValue> value = std::move(cell->value);
    cell->app = nullptr;
    detail::free_if_unused(cell);
    value.reset();  // may drop further handles, which queue their releases
}

void App::shut_down() {
    // Set first, so effects queued by destructors from here on are collected and dropped, not
    // applied.
    shutting_down_ = true;
    quitting_ = true;
    runtime_.foreground->close();
    while (drop_everything()) {
    }
    timers_->clear();
    token_->app = nullptr;
    detail::set_current_runtime(nullptr);
}

// Ends the detached tasks and drops the globals, callbacks, queued effects
// and entity values; each may hold more of them. True while there was
// something to drop.
bool App::drop_everything() {
    bool dropped = false;
    while (detail::PromiseBase* task = runtime_.take_detached()) {
        task->self.destroy();
        dropped = true;
    }
    // Uses |= because || would skip the call once a task had been dropped.
    dropped |= drop_windows_and_listeners();
    dropped |= !globals_.empty() || next_effect_ < effects_.size() || !cells_.empty() ||
               !observers_.empty() || !event_subscribers_.empty() || !global_observers_.empty();
    // The member is emptied before the old contents are destroyed, so destructors that reach back
    // into the app see a valid, empty container. What they queue makes the next round return true.
    std::exchange(globals_, {}).clear();
    std::exchange(effects_, {}).clear();
    next_effect_ = 0;
    pending_notifies_.clear();
    pending_global_notifies_.clear();
    observers_.take_all();
    event_subscribers_.take_all();
    global_observers_.take_all();
    // The ids are copied first because release() erases from the map being walked.
    std::vector<EntityId> entities;
    for (const auto& [id, cell] : cells_) {
        entities.push_back(id);
    }
    for (EntityId id : entities) {
        release(id);
    }
    return dropped;
}

}  // namespace fw
