#pragma once

// TestWindow and the window templates of TestApp. Included at the end of
// test_app.hpp, where TestApp is complete.

#include <memory>
#include <type_traits>
#include <utility>

#include "framework/testing/window_queries.hpp"
#include "framework/view/elements.hpp"

namespace fw::testing {

// A real fw::Window on a headless surface, and the test's hands on it. Each
// scripted call runs the app until parked; the queries of its last frame
// (find, scene, ...) draw it first.
template <class V>
class TestWindow : public WindowQueries {
public:
    TestWindow(TestApp& app, WindowHandle<V> handle)
        : WindowQueries(app, handle),
          app_(app),
          handle_(handle),
          state_(app.test_platform().services().windows.at(handle.id())) {}

    const WindowHandle<V>& handle() const { return handle_; }
    WindowId id() const { return handle_.id(); }
    bool is_open() const { return state_->open; }
    // What reached the headless surface; kept after the window closed.
    const TestWindowState& surface() const { return *state_; }

    // f(V&, Window&, Context<V>&) on the open window; fatal once it closed.
    template <class F>
    auto update(F&& f) {
        auto result = handle_.update(app_, std::forward<F>(f));
        if (!result) {
            FW_FATAL("TestWindow::update: " + std::string(result.error().message()));
        }
        app_.run_until_parked();
        if constexpr (!std::is_void_v<typename decltype(result)::value_type>) {
            return std::move(*result);
        }
    }

    void resize(Size size) {
        state_->bounds.size = size;
        app_.window_changed(id());
        app_.run_until_parked();
    }

    // Device pixels per logical pixel, as a display of that scale has.
    void set_scale_factor(float scale) {
        state_->scale_factor = scale;
        app_.window_changed(id());
        app_.run_until_parked();
    }

    // Gives the window an appearance of its own, no longer the system's.
    void set_appearance(Appearance appearance) {
        state_->own_appearance = appearance;
        app_.window_appearance_changed(id());
        app_.run_until_parked();
    }

    // As the window's close button: true when the window closed.
    bool request_close() {
        bool closed = app_.request_window_close(id());
        app_.run_until_parked();
        return closed;
    }

private:
    TestApp& app_;
    WindowHandle<V> handle_;
    std::shared_ptr<TestWindowState> state_;
};

// A window builder whose root is a new entity holding a copy of `value`.
template <class V>
auto builds_root(V value = {}) {
    return [value](Window&, App& app) {
        return app.new_entity<V>([value](Context<V>&) { return value; });
    };
}

template <class F>
auto TestApp::open_window(WindowOptions options, F&& build) {
    auto opened = fw::open_window(*this, std::move(options), std::forward<F>(build));
    if (!opened) {
        FW_FATAL("TestApp::open_window: " + std::string(opened.error().message()));
    }
    run_until_parked();
    return TestWindow(*this, *opened);
}

template <class F>
auto TestApp::open_window(Size size, F&& build) {
    return open_window(WindowOptions{.size = size}, std::forward<F>(build));
}

}  // namespace fw::testing
