/*
 * Gives callers access to a window, and through typed handles to its root view, for the length of
 * one callback. Handle updates first ask window_busy: a free window is updated at once through
 * App::update_window, while a busy one either queues the callback or refuses it, depending on
 * whether it returns a value. Updates through an AsyncApp first check that the app still exists
 * and then take the same path.
 */
#pragma once

// The window templates of App and the window handles. Included at the end of
// app.hpp, where App is complete.

#include <functional>
#include <type_traits>
#include <utility>

namespace fw {

namespace detail {

// Owning the receiver in the coroutine frame keeps the channel open while waiting; if the caller's
// receiver were destroyed instead, later sends would be refused as closed.
template <class T>
Task<std::optional<T>> receive_once(OneshotReceiver<T> receiver) {
    co_return co_await receiver.recv();
}

}  // namespace detail

template <class F>
Result<std::invoke_result_t<F, Window&>> App::update_window(WindowId id, F&& f) {
    Window* window = find_window(id);
    if (window == nullptr) {
        return std::unexpected(Error(Error::WINDOW_NOT_FOUND));
    }
    // The order matters: locals are destroyed in reverse, so the window's lease ends before the
    // update scope does.
    UpdateScope scope(*this);
    Window::Lease lease(*window);
    if constexpr (std::is_void_v<std::invoke_result_t<F, Window&>>) {
        std::invoke(std::forward<F>(f), *window);
        return {};
    } else {
        return std::invoke(std::forward<F>(f), *window);
    }
}

template <class A>
void App::on_action(Fn<void(const A&, App&)> listener) {
    // The listener is filed under exactly A, which is what makes the unchecked static_cast below
    // valid. An action whose type() is a class derived from A is not delivered here.
    add_action_listener(typeid(A),
                        [listener = std::move(listener)](const Action& action, App& app) mutable {
                            listener(static_cast<const A&>(action), app);
                        });
}

template <class F>
    requires std::invocable<F, Window&, App&>
Result<std::invoke_result_t<F, Window&, App&>> AnyWindowHandle::update(App& app, F&& f) const {
    if (app.window_busy(id_)) {
        // Asked from inside an update or a frame of this window: the request
        // waits in the effect queue for it to end, in the order asked.
        if constexpr (std::is_void_v<std::invoke_result_t<F, Window&, App&>>) {
            // The callback is moved or copied into the closure because it runs after this call has
            // returned; anything it captured by reference must still exist then. Busy is checked
            // again when it runs, so it may be queued once more.
            app.defer([handle = *this, later = std::decay_t<F>(std::forward<F>(f))](
                          App& in) mutable { (void)handle.update(in, std::move(later)); });
            // Success here means queued, not done. If the window closes before the callback's
            // turn, the error is discarded and the callback never runs.
            return {};
        } else {
            // A value cannot be returned before the callback has run, so it is refused: inside an
            // update of the same window, a callback returning int gets BUSY, while one returning
            // void is queued.
            return std::unexpected(Error(Error::BUSY));
        }
    }
    return app.update_window(id_, [&](Window& window) -> decltype(auto) {
        return std::invoke(std::forward<F>(f), window, app);
    });
}

template <class F>
    requires std::invocable<F, Window&, App&>
Result<std::invoke_result_t<F, Window&, App&>> AnyWindowHandle::update(const AsyncApp& cx,
                                                                       F&& f) const {
    App* app = cx.try_app();
    if (app == nullptr) {
        return std::unexpected(Error(Error::APP_RELEASED));
    }
    return update(*app, std::forward<F>(f));
}

template <class V>
template <class F>
    requires std::invocable<F, V&, Window&, Context<V>&>
Result<std::invoke_result_t<F, V&, Window&, Context<V>&>> WindowHandle<V>::update(App& app,
                                                                                  F&& f) const {
    // This also covers a leased root entity, whose second lease below would be fatal.
    if (app.window_busy(id())) {
        if constexpr (std::is_void_v<std::invoke_result_t<F, V&, Window&, Context<V>&>>) {
            app.defer([handle = *this, later = std::decay_t<F>(std::forward<F>(f))](
                          App& in) mutable { (void)handle.update(in, std::move(later)); });
            return {};
        } else {
            return std::unexpected(Error(Error::BUSY));
        }
    }
    return app.update_window(id(), [&](Window& window) -> decltype(auto) {
        // The cast gives null both when no root is set and when the root holds a view type other
        // than V; either one is fatal.
        auto* root = dynamic_cast<detail::TypedRootView<V>*>(window.root_.get());
        if (root == nullptr) {
            FW_FATAL("the window's root view is not yet built");
        }
        return root->entity.update(app, [&](V& view, Context<V>& cx) -> decltype(auto) {
            return std::invoke(std::forward<F>(f), view, window, cx);
        });
    });
}

template <class V>
template <class F>
    requires std::invocable<F, V&, Window&, Context<V>&>
Result<std::invoke_result_t<F, V&, Window&, Context<V>&>> WindowHandle<V>::update(
    const AsyncApp& cx, F&& f) const {
    App* app = cx.try_app();
    if (app == nullptr) {
        return std::unexpected(Error(Error::APP_RELEASED));
    }
    return update(*app, std::forward<F>(f));
}

// Takes no lease, so it may be called while the window is being updated, but it is fatal while the
// root is still being built.
template <class V>
Result<Entity<V>> WindowHandle<V>::root_view(const App& app) const {
    Window* window = app.find_window(id());
    if (window == nullptr) {
        return std::unexpected(Error(Error::WINDOW_NOT_FOUND));
    }
    auto* root = dynamic_cast<detail::TypedRootView<V>*>(window->root_.get());
    if (root == nullptr) {
        FW_FATAL("the window's root view is not yet built");
    }
    // Returns a copy, which is a strong handle: the view stays alive while the caller holds it,
    // even after the window closes.
    return root->entity;
}

}  // namespace fw
