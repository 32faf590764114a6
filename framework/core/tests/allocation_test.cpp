// The app's effect queue and pending notifies keep their storage between
// frames. A binary of its own: it counts allocations by replacing operator
// new, which the thread sanitizer replaces too, so it stays out of the
// threaded tests.
#include <gtest/gtest.h>

#include <vector>

#include "base/testing/allocation_counter.hpp"
#include "framework/core/app.hpp"
#include "framework/testing/test_app.hpp"

namespace fw_tests {
namespace {

using fw::Context;
using fw::Entity;
using fw::testing::TestApp;

struct Counter {
    int value = 0;
};

struct Setting {
    int level = 0;
};

Entity<Counter> new_counter(fw::App& app) {
    return app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
}

// A frame's notifies, observed, and a global's: once the queue has grown to
// what a frame needs, later frames allocate nothing.
TEST(Effects, SteadyNotifiesAllocateNothing) {
    TestApp app;
    auto a = new_counter(app);
    auto b = new_counter(app);
    app.set_global(Setting{});
    int seen = 0;
    struct Watcher {
        std::vector<fw::Subscription> subscriptions;
    };
    auto watcher = app.new_entity<Watcher>([&](Context<Watcher>& cx) {
        Watcher w;
        for (const Entity<Counter>* observed : {&a, &b}) {
            w.subscriptions.push_back(cx.observe(
                *observed, [&](Watcher&, const Entity<Counter>&, Context<Watcher>&) { ++seen; }));
        }
        return w;
    });
    fw::Subscription global = app.observe_global<Setting>([&](fw::App&) { ++seen; });
    const auto frame = [&] {
        a.update(app, [&](Counter& c, Context<Counter>& cx) {
            ++c.value;
            cx.notify();
            cx.notify();
            b.update(cx.app(), [](Counter&, Context<Counter>& inner) { inner.notify(); });
            cx.app().update_global<Setting>([](Setting& s, fw::App&) { ++s.level; });
        });
    };
    frame();
    const base::testing_support::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        frame();
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(seen, 3 * 101);
}

}  // namespace
}  // namespace fw_tests
