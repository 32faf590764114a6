#pragma once

#include <utility>

#include "framework/testing/test_app.hpp"
#include "framework/view/elements.hpp"

namespace fw::testing {

// A root view that draws what a test's builder returns each frame.
struct ElementRoot {
    Fn<AnyElement(Window&, App&)> build;

    AnyElement render(Window& window, Context<ElementRoot>& cx) { return build(window, cx.app()); }
};

// Opens a window whose root draws `build(Window&, App&)`, any element.
template <class F>
TestWindow<ElementRoot> open_element_window(TestApp& app, Size size, F build) {
    use_test_view_services(app);
    return app.open_window(size, [&](Window&, App& a) {
        return a.new_entity<ElementRoot>([&](Context<ElementRoot>&) {
            return ElementRoot{[build = std::move(build)](Window& w, App& x) mutable {
                return into_any_element(build(w, x));
            }};
        });
    });
}

}  // namespace fw::testing
