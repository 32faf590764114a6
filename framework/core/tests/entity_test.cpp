/*
 * Checks the app's entities, globals and subscriptions, and above all when their effects run.
 * Updates borrow a value and queue notifies, events, deferred calls and releases; the queue is
 * flushed when the outermost update ends. Most tests write to a log or a counter from callbacks
 * and compare the whole sequence, so both missing and extra calls show. Others check what happens
 * when a value is used while it is already borrowed: strong handles abort, while weak ones wait or
 * return an error. Values that log their own destruction make the moment of release visible.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/core/open_urls.hpp"
#include "framework/testing/test_app.hpp"

namespace fw_tests {
namespace {

using fw::Context;
using fw::Entity;
using fw::testing::TestApp;
using Log = std::vector<std::string>;

// Used as an entity's value and, in the effects table, as a second type of global beside Setting.
struct Counter {
    int value = 0;
};

struct Setting {
    int level = 0;
};

struct Ping {
    std::string text;
};

// An entity value that records when it is dropped and keeps its subscriptions.
struct Probe {
    Probe(Log* log, std::string name) : log(log), name(std::move(name)) {}
    // The source's log is set to null so that a moved-from probe is silent when destroyed.
    // Otherwise each move on the way from the builder into the app would add a false "drop" entry.
    Probe(Probe&& other) noexcept
        : log(std::exchange(other.log, nullptr)),
          name(std::move(other.name)),
          subscriptions(std::move(other.subscriptions)) {}
    ~Probe() {
        if (log != nullptr) {
            log->push_back("drop " + name);
        }
    }

    // Borrowed, not owned: the log must outlive the probe, which is why the tests declare their
    // log before the app.
    Log* log;
    std::string name;
    std::vector<fw::Subscription> subscriptions;
};

Entity<Counter> new_counter(fw::App& app, int value = 0) {
    return app.new_entity<Counter>([value](Context<Counter>&) { return Counter{value}; });
}

Entity<Probe> new_probe(fw::App& app, Log& log, std::string name) {
    // The builder refers to this function's parameters and moves the name out, so it relies on
    // being run once, before new_entity returns.
    return app.new_entity<Probe>([&](Context<Probe>&) { return Probe(&log, std::move(name)); });
}

// Two entities a and b, an observer o of both that also hears a's pings, a
// global observer, and a spare entity c to drop.
struct Scene {
    // The order of the members matters. The log comes first so that it is destroyed last, after
    // everything that may still write to it, and a and b must exist before o's builder observes
    // them.
    Log log;
    TestApp app;
    Entity<Probe> a = new_probe(app, log, "a");
    Entity<Probe> b = new_probe(app, log, "b");
    // The callbacks here capture this, so a Scene must stay where it was built and must not be
    // copied or moved.
    Entity<Probe> o = app.new_entity<Probe>([this](Context<Probe>& cx) {
        Probe probe(&log, "o");
        // The subscriptions are kept in the observer's own value, so they end when that value is
        // dropped.
        for (const Entity<Probe>* observed : {&a, &b}) {
            probe.subscriptions.push_back(
                cx.observe(*observed, [this](Probe&, const Entity<Probe>& e, Context<Probe>&) {
                    // Reading the entity is allowed here because observers run in the flush, when
                    // its update has ended.
                    log.push_back("observe " + e.read(app).name);
                }));
        }
        probe.subscriptions.push_back(
            cx.subscribe<Ping>(a, [this](Probe&, const Ping& ping, Context<Probe>&) {
                log.push_back("ping " + ping.text);
            }));
        return probe;
    });
    // Held in an optional so that a script can drop the only handle with reset().
    std::optional<Entity<Probe>> c = new_probe(app, log, "c");
    // The handle has to be kept as a member: dropping it would end the observation.
    fw::Subscription global =
        app.observe_global<Setting>([this](fw::App&) { log.push_back("global"); });

    void update(const Entity<Probe>& entity, std::function<void(Context<Probe>&)> body) {
        entity.update(app, [&](Probe&, Context<Probe>& cx) { body(cx); });
    }
    void say(std::string text) { log.push_back(std::move(text)); }
};

struct FlushCase {
    const char* name;
    std::function<void(Scene&)> script;
    Log expected;
};

TEST(Effects, FlushInOrderWhenTheOutermostUpdateEnds) {
    const std::vector<FlushCase> cases = {
        {"a notify runs the observers after the update",
         [](Scene& s) {
             // A notify only queues work, so the line written after it still comes first in the
             // log.
             s.update(s.a, [&](Context<Probe>& cx) {
                 cx.notify();
                 s.say("updated a");
             });
         },
         {"updated a", "observe a"}},
        {"a nested update flushes when the outermost ends",
         [](Scene& s) {
             s.update(s.a, [&](Context<Probe>&) {
                 // The inner update ends while a's is still running, so it flushes nothing and b's
                 // observer waits for the outer one.
                 s.update(s.b, [&](Context<Probe>& cx) { cx.notify(); });
                 s.say("updated a");
             });
         },
         {"updated a", "observe b"}},
        {"kinds run in the order queued",
         [](Scene& s) {
             s.update(s.a, [&](Context<Probe>& cx) {
                 // Four kinds of effect go into one queue and run in the order of these calls,
                 // with no kind given precedence.
                 cx.app().set_global(Setting{1});
                 cx.app().defer([&](fw::App&) { s.say("deferred"); });
                 cx.emit(Ping{"1"});
                 cx.notify();
             });
         },
         {"global", "deferred", "ping 1", "observe a"}},
        {"effects queued while flushing go to the back",
         [](Scene& s) {
             s.update(s.a, [&](Context<Probe>& cx) {
                 // While d1 runs, d2 is already waiting. The notify of b and d3 therefore line up
                 // behind it, and the nested update does not start a flush of its own.
                 cx.app().defer([&](fw::App& app) {
                     s.say("d1");
                     s.update(s.b, [](Context<Probe>& cx) { cx.notify(); });
                     app.defer([&](fw::App&) { s.say("d3"); });
                 });
                 cx.app().defer([&](fw::App&) { s.say("d2"); });
             });
         },
         {"d1", "d2", "observe b", "d3"}},
        {"repeated notifies coalesce until they run",
         [](Scene& s) {
             s.update(s.a, [&](Context<Probe>& cx) {
                 // The second notify finds the first still pending and adds nothing, so the
                 // observer runs once, at the first one's place before the ping. After that flush
                 // nothing is pending, and the next update notifies again.
                 cx.notify();
                 cx.emit(Ping{"between"});
                 cx.notify();
             });
             s.update(s.a, [&](Context<Probe>& cx) { cx.notify(); });
         },
         {"observe a", "ping between", "observe a"}},
        {"a value is dropped at its release, after what was queued before",
         [](Scene& s) {
             s.update(s.a, [&](Context<Probe>& cx) {
                 cx.notify();
                 // Dropping the last handle queues a release instead of destroying the value here.
                 // It runs behind the notify of a, which was queued earlier.
                 s.c.reset();
                 s.say("released c");
             });
         },
         {"released c", "observe a", "drop c"}},
        {"updating a global notifies its observers once afterwards",
         [](Scene& s) {
             // The global must exist before it can be updated. Clearing the log removes the entry
             // made by setting it, so that one "global" stands for the update alone.
             s.app.set_global(Setting{});
             s.log.clear();
             s.app.update_global<Setting>([&](Setting& setting, fw::App& app) {
                 setting.level = 2;
                 app.update_global<Counter>([](Counter&, fw::App&) {});  // another global is free
             });
             // Nothing encloses the update of the global, so its observer has already run by the
             // time this line is written.
             s.say("updated");
         },
         {"global", "updated"}},
    };
    for (const FlushCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        // The last case updates a global Counter and needs it present. The log is then cleared so
        // that the setup leaves no entries.
        scene.app.set_global(Counter{});
        scene.log.clear();
        c.script(scene);
        EXPECT_EQ(scene.log, c.expected);
    }
}

TEST(Effects, DeferRunsAfterTheCurrentUpdateAndWhatItQueuedBefore) {
    Log log;
    TestApp app;
    auto a = new_probe(app, log, "a");
    auto observer = app.new_entity<Probe>([&](Context<Probe>& cx) {
        Probe probe(&log, "observer");
        probe.subscriptions.push_back(cx.observe(
            a, [&](Probe&, const Entity<Probe>&, Context<Probe>&) { log.push_back("observed"); }));
        return probe;
    });
    a.update(app, [&](Probe&, Context<Probe>& cx) {
        cx.notify();
        // Deferring through the entity's context hands the callback the entity's value again, so
        // it has to run as a later update of a. It comes after the observer because the notify was
        // queued first.
        cx.defer(
            [&](Probe& probe, Context<Probe>&) { log.push_back("deferred on " + probe.name); });
        log.push_back("update");
    });
    EXPECT_EQ(log, (Log{"update", "observed", "deferred on a"}));
}

TEST(Effects, AnotherEntityMayBeUpdatedInsideAnUpdate) {
    TestApp app;
    auto outer = new_counter(app);
    auto inner = new_counter(app, 5);
    int seen = outer.update(app, [&](Counter& o, Context<Counter>&) {
        // Only the same entity is barred from nested updates. The inner result, 5 + 1 = 6, comes
        // back through the update's return value and is stored in the outer one.
        o.value = inner.update(app, [](Counter& i, Context<Counter>&) { return ++i.value; });
        return o.value;
    });
    EXPECT_EQ(seen, 6);
    EXPECT_EQ(outer.read(app).value, 6);
}

// What element callbacks and follow-ups reach, the weak handle, never
// aborts inside the entity's own update: the request runs after it, in the
// order asked, with what it captured; one that needs a value at once is told
// the entity is busy.
TEST(Entities, AWeakUpdateInsideTheEntitysOwnUpdateRunsAfterItInOrder) {
    TestApp app;
    auto counter = new_counter(app);
    auto weak = counter.downgrade();
    std::vector<int> seen;
    counter.update(app, [&](Counter& c, Context<Counter>&) {
        c.value = 1;
        for (int step : {10, 100}) {
            // The step is captured by value because the callback runs after the loop has ended.
            // Success here means only that the request was accepted; seen is still empty at this
            // point.
            auto asked = weak.update(app, [&seen, step](Counter& later, Context<Counter>&) {
                later.value += step;
                seen.push_back(later.value);
            });
            EXPECT_TRUE(asked.has_value());
        }
        // This callback returns a value, which cannot be supplied later, so the call fails at once
        // instead of waiting.
        auto busy = weak.update(app, [](Counter& now, Context<Counter>&) { return now.value; });
        ASSERT_FALSE(busy);
        EXPECT_EQ(busy.error(), fw::Error::BUSY);
        EXPECT_EQ(busy.error().message(), "being updated");
        EXPECT_TRUE(seen.empty());
        c.value = 2;
    });
    // The waiting steps start from the 2 set last, not from the 1 that was there when they were
    // asked for: 2 + 10 = 12, then 12 + 100 = 112.
    EXPECT_EQ(seen, (std::vector<int>{12, 112}));
}

TEST(Entities, AWaitingWeakUpdateOfAnEntityReleasedMeanwhileDoesNothing) {
    TestApp app;
    std::optional<Entity<Counter>> counter = new_counter(app);
    auto weak = counter->downgrade();
    bool ran = false;
    // The outer update holds back the flush until the handle is dropped. Without it the waiting
    // update would run as soon as the counter's own update ended, before the release.
    app.update([&](fw::App& a) {
        counter->update(a, [&](Counter&, Context<Counter>&) {
            (void)weak.update(a, [&ran](Counter&, Context<Counter>&) { ran = true; });
        });
        counter.reset();  // its release is queued before the waiting update runs
    });
    EXPECT_FALSE(ran);
}

TEST(EntitiesDeathTest, UpdatingAnEntityInsideItsOwnUpdateAborts) {
    TestApp app;
    auto counter = new_counter(app);
    // A strong handle's update aborts where a weak one would wait or report that the entity is
    // busy. The pattern names the type, with the parentheses of the anonymous namespace escaped
    // for the regular expression.
    EXPECT_DEATH(counter.update(app,
                                [&](Counter&, Context<Counter>&) {
                                    counter.update(app, [](Counter&, Context<Counter>&) {});
                                }),
                 "cannot update fw_tests::\\(anonymous namespace\\)::Counter while it is already "
                 "being updated");
}

TEST(EntitiesDeathTest, ReadingAnEntityInsideItsOwnUpdateAborts) {
    TestApp app;
    auto counter = new_counter(app);
    // Reading is refused as well as updating, since the running update already holds a mutable
    // reference to the value.
    EXPECT_DEATH(counter.update(app, [&](Counter&, Context<Counter>&) { (void)counter.read(app); }),
                 "cannot read fw_tests::.*Counter while it is already being updated");
}

TEST(EntitiesDeathTest, UsingAGlobalWhileItIsUpdatedAborts) {
    TestApp app;
    // Set first, so that the abort comes from the use during an update and not from a missing
    // global.
    app.set_global(Setting{});
    EXPECT_DEATH(
        app.update_global<Setting>([](Setting&, fw::App& a) { (void)a.global<Setting>(); }),
        "cannot use fw_tests::.*Setting while it is already being updated");
}

TEST(EntitiesDeathTest, AMissingGlobalAborts) {
    TestApp app;
    EXPECT_DEATH((void)app.global<Setting>(), "no global of type fw_tests::.*Setting");
}

#ifndef NDEBUG
TEST(EntitiesDeathTest, CopyingAHandleOffTheUiThreadAborts) {
    // The threadsafe style runs the test anew in a fresh process instead of only forking, which
    // suits a statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestApp app;
    auto counter = new_counter(app);
    EXPECT_DEATH(std::thread([&] { Entity<Counter> copy = counter; }).join(),
                 "entities and their handles are used on the UI thread only");
}
#endif

TEST(Entities, AWeakUpdateAfterReleaseGivesEntityReleased) {
    TestApp app;
    auto counter = new_counter(app, 1);
    auto weak = counter.downgrade();
    auto before = weak.update(app, [](Counter& c, Context<Counter>&) { return ++c.value; });
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(*before, 2);

    {
        // The last strong handle dies at the closing brace, outside any update, so the entity is
        // already released when the next line runs.
        auto last = std::move(counter);
    }
    EXPECT_FALSE(weak.upgrade(app).has_value());
    bool ran = false;
    // After the release a weak update returns an error and never calls the function it was given.
    auto after = weak.update(app, [&](Counter&, Context<Counter>&) { ran = true; });
    ASSERT_FALSE(after.has_value());
    EXPECT_EQ(after.error().message(), "entity released");
    EXPECT_FALSE(ran);
}

TEST(Entities, ALastHandleDroppedInsideAnUpdateKeepsTheValueUntilTheFlush) {
    Log log;
    TestApp app;
    std::optional<Entity<Probe>> probe = new_probe(app, log, "p");
    auto weak = probe->downgrade();
    probe->update(app, [&](Probe& value, Context<Probe>&) {
        probe.reset();  // the update keeps its own reference
        // The reference is still valid after the handle is gone, because the release waits for the
        // flush. Hence "still p" comes before "drop p".
        log.push_back("still " + value.name);
    });
    EXPECT_EQ(log, (Log{"still p", "drop p"}));
    EXPECT_FALSE(weak.upgrade(app).has_value());
}

TEST(Entities, IdsAreNeverReused) {
    TestApp app;
    // Each temporary handle dies at the end of its statement, so the first entity is released
    // before the second is made. An app that recycled ids could give both the same one.
    fw::EntityId first = new_counter(app).id();
    fw::EntityId second = new_counter(app).id();
    EXPECT_NE(first, second);
}

// The callback's captures tell whether a subscription is still held.
struct SubscriptionCase {
    const char* name;
    std::function<void(TestApp&, std::optional<Entity<Probe>>& observer,
                       std::optional<Entity<Probe>>& observed)>
        end;
    bool still_held;
};

TEST(Subscriptions, EndWithEitherEntityOrTheirHandle) {
    const std::vector<SubscriptionCase> cases = {
        {"kept while both live", [](TestApp&, auto&, auto&) {}, true},
        {"the observer is released", [](TestApp&, auto& observer, auto&) { observer.reset(); },
         false},
        {"the observed is released", [](TestApp&, auto&, auto& observed) { observed.reset(); },
         false},
        {"the subscription is dropped",
         [](TestApp& app, auto& observer, auto&) {
             observer->update(app, [](Probe& p, Context<Probe>&) { p.subscriptions.clear(); });
         },
         false},
    };
    for (const SubscriptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        TestApp app;
        // Both callbacks hold copies of this pointer. A use count above 1 after the case has acted
        // means that at least one of them is still stored.
        auto sentinel = std::make_shared<int>(0);
        std::optional<Entity<Probe>> observed = new_probe(app, log, "observed");
        std::optional<Entity<Probe>> observer = app.new_entity<Probe>([&](Context<Probe>& cx) {
            Probe probe(&log, "observer");
            probe.subscriptions.push_back(cx.observe(
                *observed,
                [sentinel](Probe&, const Entity<Probe>&, Context<Probe>&) { ++*sentinel; }));
            probe.subscriptions.push_back(cx.subscribe<Ping>(
                *observed, [sentinel](Probe&, const Ping&, Context<Probe>&) { ++*sentinel; }));
            return probe;
        });
        // The case ends the observation in its own way, or leaves it alone, before anything is
        // emitted.
        c.end(app, observer, observed);
        EXPECT_EQ(sentinel.use_count() > 1, c.still_held);
        // There is something to notify only while both entities live. Then the notify and the ping
        // add one each, giving 2 if the subscriptions are held and 0 if they were cleared.
        if (observed && observer) {
            observed->update(app, [](Probe&, Context<Probe>& cx) {
                cx.notify();
                cx.emit(Ping{});
            });
            EXPECT_EQ(*sentinel, c.still_held ? 2 : 0);
        }
    }
}

TEST(Subscriptions, ADetachedSubscriptionOutlivesItsHandle) {
    TestApp app;
    auto observed = new_counter(app);
    int seen = 0;
    auto observer = app.new_entity<Counter>([&](Context<Counter>& cx) {
        // Without detach the returned handle would die at the end of this statement and end the
        // observation. The observer entity is kept in a variable because its release would end it
        // too.
        cx.observe(observed, [&](Counter&, const Entity<Counter>&, Context<Counter>&) {
              ++seen;
          }).detach();
        return Counter{};
    });
    observed.update(app, [](Counter&, Context<Counter>& cx) { cx.notify(); });
    EXPECT_EQ(seen, 1);
}

TEST(Subscriptions, EventsReachOnlySubscribersOfTheirType) {
    // An event type nobody subscribes to. Emitted between two pings, it must neither reach the
    // Ping listener nor disturb their order.
    struct Other {};
    TestApp app;
    auto emitter = new_counter(app);
    std::vector<std::string> heard;
    auto listener = app.new_entity<Counter>([&](Context<Counter>& cx) {
        cx.subscribe<Ping>(emitter, [&](Counter&, const Ping& p, Context<Counter>&) {
              heard.push_back(p.text);
          }).detach();
        return Counter{};
    });
    emitter.update(app, [](Counter&, Context<Counter>& cx) {
        cx.emit(Ping{"one"});
        cx.emit(Other{});
        cx.emit(Ping{"two"});
    });
    EXPECT_EQ(heard, (std::vector<std::string>{"one", "two"}));
}

TEST(OpenUrls, ARequestReachesTheInstalledHandlerAndIsDroppedWithoutOne) {
    TestApp app;
    fw::request_open_urls(app, {"file:///dropped.wav"});  // nothing installed yet
    std::vector<std::vector<std::string>> requests;
    app.set_global(fw::OpenUrls{.handler = [&](std::vector<std::string> urls, fw::App&) {
        requests.push_back(std::move(urls));
    }});
    fw::request_open_urls(app, {"file:///a.wav", "https://example.org/b"});
    // An empty list is still a request: the handler is called with no URLs and is not skipped.
    fw::request_open_urls(app, {});
    // The request made before the handler was installed does not appear, so it was not kept for
    // later delivery.
    EXPECT_EQ(requests, (std::vector<std::vector<std::string>>{
                            {"file:///a.wav", "https://example.org/b"}, {}}));
}

TEST(Globals, SetReadUpdateAndDefault) {
    TestApp app;
    EXPECT_EQ(app.try_global<Setting>(), nullptr);
    // With no Setting present this gives a default-constructed one, where try_global just above
    // gives null.
    EXPECT_EQ(app.default_global<Setting>().level, 0);
    app.set_global(Setting{3});
    EXPECT_EQ(app.global<Setting>().level, 3);
    int doubled = app.update_global<Setting>([](Setting& s, fw::App&) { return s.level *= 2; });
    EXPECT_EQ(doubled, 6);
    EXPECT_EQ(app.try_global<Setting>()->level, 6);
    // A value that is already there is returned as it is: 3 was doubled to 6, and the default does
    // not replace it.
    EXPECT_EQ(app.default_global<Setting>().level, 6);
}

TEST(Globals, ObserversEndWithTheirSubscription) {
    TestApp app;
    int seen = 0;
    {
        fw::Subscription subscription = app.observe_global<Setting>([&](fw::App&) { ++seen; });
        // The observer was registered before the global existed, and the first set already counts
        // as a change.
        app.set_global(Setting{1});
        app.update_global<Setting>([](Setting& s, fw::App&) { ++s.level; });
    }
    // The subscription has ended with its block, so this change is not seen; the count stays at 2,
    // one for the set and one for the update.
    app.set_global(Setting{5});
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace fw_tests
