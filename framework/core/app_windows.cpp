/*
 * Keeps the app's open windows in a map by id and carries out their opening, refreshing and
 * closing, along with platform prompts, action listeners, key bindings and menus. Work on a window
 * goes through update_window, which looks the id up again, so a window that is gone is skipped and
 * not touched through a stale pointer. Callbacks here may call back into the app. That is why
 * several methods move a window, handler or listener out of its container before running code that
 * could change it.
 */
#include <fmt/format.h>

#include "framework/core/app.hpp"

namespace fw {

namespace {

// Flattens the two layers of optional. A sender dropped without sending makes recv yield nullopt,
// which becomes a successful Result holding nullopt, the same as an answer of nullopt; an error
// that was sent passes through unchanged. The receiver is taken by value so that it lives in the
// coroutine frame: destroying it would close the channel before the answer came.
template <class T>
Task<Result<std::optional<T>>> receive_answer(OneshotReceiver<Result<std::optional<T>>> receiver) {
    auto answer = co_await receiver.recv();
    co_return answer ? std::move(*answer) : Result<std::optional<T>>(std::nullopt);
}

}  // namespace

// The pointer is borrowed and ends with the window. Adding other windows does not move it, since
// the map holds unique_ptrs.
Window* App::find_window(WindowId id) const {
    auto found = windows_.find(id);
    return found != windows_.end() ? found->second.get() : nullptr;
}

Result<std::unique_ptr<PlatformWindow>> App::open_platform_window(WindowId id,
                                                                  const WindowOptions& options) {
    if (quitting_) {
        return std::unexpected(Error(Error::APP_QUITTING));
    }
    Bounds bounds = Bounds::centered(options.size, platform_.primary_display_bounds());
    return platform_.open_window(id, options, bounds);
}

void App::add_window(WindowId id, std::string title, std::unique_ptr<PlatformWindow> platform) {
    windows_.emplace(
        id, std::unique_ptr<Window>(new Window(*this, id, std::move(title), std::move(platform))));
}

Result<AnyWindowHandle> App::open_window_root(
    WindowOptions options, Fn<std::unique_ptr<detail::RootView>(Window&, App&)> build) {
    // The id is used up even when opening fails, so a failed attempt leaves a gap in the
    // numbering.
    WindowId id{next_window_id_++};
    auto platform = open_platform_window(id, options);
    if (!platform) {
        return std::unexpected(std::move(platform.error()));
    }
    // The window must be in the map before build runs, because update_window finds it by id. Until
    // build returns, root_ is null. The title is moved only now, as open_platform_window still
    // read the options.
    add_window(id, std::move(options.title), std::move(*platform));
    (void)update_window(id, [&](Window& window) {
        window.refresh();
        window.root_ = build(window, *this);
    });
    return AnyWindowHandle(id);
}

// An unknown id counts as not busy, so that the handles go on to update_window and report
// WINDOW_NOT_FOUND instead of BUSY. The root's lease is tested too, because the root entity can be
// updated directly, without its window being updated.
bool App::window_busy(WindowId id) const {
    const Window* window = find_window(id);
    if (window == nullptr) {
        return false;
    }
    return window->updating_ || (window->root_ && window->root_->is_leased());
}

std::vector<AnyWindowHandle> App::windows() const {
    std::vector<AnyWindowHandle> handles;
    for (const auto& [id, window] : windows_) {
        handles.emplace_back(id);
    }
    return handles;
}

std::optional<AnyWindowHandle> App::active_window() const {
    for (const auto& [id, window] : windows_) {
        if (window->is_active()) {
            return AnyWindowHandle(id);
        }
    }
    return std::nullopt;
}

std::optional<AnyWindowHandle> App::window_showing(EntityId view) const {
    for (const auto& [id, window] : windows_) {
        if (window->shows(view)) {
            return AnyWindowHandle(id);
        }
    }
    return std::nullopt;
}

void App::refresh_windows() {
    for (auto& [id, window] : windows_) {
        window->refresh();
    }
}

void App::refresh_windows_showing(EntityId view) {
    for (auto& [id, window] : windows_) {
        if (window->shows(view)) {
            window->refresh_for(view);
        } else {
            // A window that does not show the view is only told of the change, not refreshed.
            window->note_changed(view);
        }
    }
}

Subscription App::on_window_closed(Fn<void(App&, WindowId)> hook) {
    // Every hook is stored under key 0, the key close_window runs.
    std::uint64_t id = window_closed_hooks_.insert(0, std::nullopt, std::move(hook));
    // Captures the token and not the app, so a Subscription that outlives the app finds null and
    // does nothing.
    return Subscription([token = token_, id] {
        if (App* app = token->app) {
            app->window_closed_hooks_.remove(id);
        }
    });
}

bool App::request_window_close(WindowId id) {
    (void)update_window(id, [this](Window& window) {
        // Moved out for the call, so that a handler that installs a replacement does not destroy
        // itself while running.
        Fn<bool(Window&, App&)> handler = std::move(window.should_close_);
        bool may_close = !handler || handler(window, *this);
        if (!window.should_close_) {  // the handler may have set another
            window.should_close_ = std::move(handler);
        }
        if (may_close) {
            window.remove_window();
        }
    });
    // Judged by the map after the update, so an id that was never open also gives true.
    return find_window(id) == nullptr;
}

void App::window_changed(WindowId id) {
    (void)update_window(id, [](Window& window) { window.refresh(); });
}

void App::window_appearance_changed(WindowId id) {
    (void)update_window(id, [this, id](Window& window) {
        window.refresh();
        appearance_observers_.each(id, [&](WindowObserver& observer) { observer(window, *this); });
    });
}

void App::close_window(WindowId id) {
    // Taken out of the map first: while the root view is destroyed and the hooks run, lookups of
    // this id find nothing, and closing it again returns early.
    auto closing = windows_.extract(id);
    if (closing.empty()) {
        return;
    }
    if (closing.mapped()->updating_) {
        FW_FATAL("cannot close a window while it is being updated");
    }
    UpdateScope scope(*this);
    appearance_observers_.remove_key(id);
    closing.mapped().reset();  // drops the root view and dismisses the window's prompts
    window_closed_hooks_.each(0, [&](WindowClosedHook& hook) { hook(*this, id); });
}

void App::close_all_windows() {
    // Loops over a copy of the handles, since close_window removes from the map. If a hook closes
    // a later window, its turn is a no-op; a window opened by a hook stays open.
    for (const AnyWindowHandle& window : windows()) {
        close_window(window.id());
    }
}

Task<PathsAnswer> App::prompt_for_paths(PathPrompt prompt) {
    auto [sender, receiver] = oneshot<PathsAnswer>();
    platform_.prompt_for_paths(std::move(prompt), std::move(sender));
    return receive_answer(std::move(receiver));
}

Task<NewPathAnswer> App::prompt_for_new_path(NewPathPrompt prompt) {
    auto [sender, receiver] = oneshot<NewPathAnswer>();
    platform_.prompt_for_new_path(std::move(prompt), std::move(sender));
    return receive_answer(std::move(receiver));
}

void App::add_action_listener(std::type_index type, ActionListener listener) {
    action_listeners_[type].push_back(std::move(listener));
}

// Runs only the listener added last for the action's type. False means there was none.
bool App::dispatch_action(const Action& action) {
    auto found = action_listeners_.find(action.type());
    if (found == action_listeners_.end() || found->second.empty()) {
        return false;
    }
    // Taken out while it runs: it may add listeners.
    std::size_t last = found->second.size() - 1;
    ActionListener listener = std::move(found->second[last]);
    // An empty slot means this listener is still running further up the stack.
    if (!listener) {
        FW_FATAL(fmt::format("the listener of {} dispatched it again", action.name()));
    }
    update([&](App& app) { listener(action, app); });
    // Looked up again by index, since adding listeners may have moved the storage. With three
    // listeners, last is 2; if that one adds a fourth at index 3, it still returns to slot 2, and
    // the next dispatch runs the new one.
    action_listeners_[action.type()][last] = std::move(listener);
    return true;
}

void App::bind_keys(std::vector<KeyBinding> bindings) {
    key_map_.bind(std::move(bindings));
    refresh_windows();
}

void App::set_menus(std::vector<Menu> menus) {
    menus_ = std::move(menus);
    refresh_windows();
}

// Reports whether there was anything to drop when the call began; what destructors add meanwhile
// is not counted.
bool App::drop_windows_and_listeners() {
    bool dropped = !windows_.empty() || !appearance_observers_.empty() ||
                   !window_closed_hooks_.empty() || !action_listeners_.empty();
    // Swapped out before clearing, so destructors that reach windows_ see an empty map and not one
    // being cleared.
    std::exchange(windows_, {}).clear();
    appearance_observers_.take_all();
    window_closed_hooks_.take_all();
    std::exchange(action_listeners_, {}).clear();
    return dropped;
}

}  // namespace fw
