#pragma once

// Windows with the pack's root for the pack's tests.
#include <utility>

#include "framework/pack/icons.hpp"
#include "framework/pack/root.hpp"
#include "framework/testing/element_window.hpp"

namespace fw::pack::testing {

using fw::testing::ElementRef;
using fw::testing::ElementRoot;
using fw::testing::TestApp;
using fw::testing::TestViewServices;
using fw::testing::TestWindow;

// The harness's fixed-width text and solid-square icons, with the pack's
// icons as assets.
inline void use_pack_test_services(App& app) {
    if (app.try_global<WindowServices>() != nullptr) {
        return;
    }
    TestViewServices& services = app.default_global<TestViewServices>();
    app.set_global(PackAssets(&services.assets));
    app.set_global(WindowServices{&services.texts, &app.global<PackAssets>(), &services.svg});
}

// A window whose pack root draws what `build(Window&, App&)` returns.
template <class F>
TestWindow<Root> open_pack_window(TestApp& app, Size size, F build) {
    use_pack_test_services(app);
    return app.open_window(
        size, with_root([build = std::move(build)](Window&, App& a) mutable {
            return a.new_entity<ElementRoot>([&](Context<ElementRoot>&) {
                return ElementRoot{[build = std::move(build)](Window& w, App& x) mutable {
                    return into_any_element(build(w, x));
                }};
            });
        }));
}

}  // namespace fw::pack::testing
