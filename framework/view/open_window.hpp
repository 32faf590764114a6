#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "framework/view/view_element.hpp"
#include "framework/view/window_frame.hpp"

namespace fw {

namespace detail {

template <class E>
struct EntityValue;
template <class V>
struct EntityValue<Entity<V>> {
    using type = V;
};

// The root view of a window as the element side draws it: each frame
// renders it into a fresh element tree.
template <class V>
struct ViewRoot final : TypedRootView<V> {
    using TypedRootView<V>::TypedRootView;
    std::unordered_set<EntityId> draw(Window& window, App& app) override {
        if constexpr (ViewType<V>) {
            return frame_of(window).draw(app, into_any_element(this->entity));
        } else {
            FW_FATAL("the root view " + type_name<V>() + " has no render");
        }
    }
};

}  // namespace detail

// build(Window&, App&) returns the root view's Entity<V>; it runs inside an
// update of the new window, which draws V's render each frame.
// Error::AppQuitting once quitting; the platform's error when it cannot open
// the window.
template <class F>
Result<WindowHandle<typename detail::EntityValue<std::invoke_result_t<F&, Window&, App&>>::type>>
open_window(App& app, WindowOptions options, F&& build) {
    using V = typename detail::EntityValue<std::invoke_result_t<F&, Window&, App&>>::type;
    auto opened = app.open_window_root(
        std::move(options), [&](Window& window, App& a) -> std::unique_ptr<detail::RootView> {
            return std::make_unique<detail::ViewRoot<V>>(std::invoke(build, window, a));
        });
    if (!opened) {
        return std::unexpected(std::move(opened.error()));
    }
    return WindowHandle<V>(opened->id());
}

}  // namespace fw
