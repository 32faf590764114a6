/*
 * Drives coroutine tasks, timers, quit hooks and async handles through a TestApp, whose clock
 * moves by the amount passed to advance_clock(). The usual path is to spawn a task, let
 * run_until_parked() carry it to its first real wait, advance the clock, and compare a log or
 * counter. Task bodies write to the test's locals by reference, and weak_ptr watches show when
 * captures are freed. Dropping a Task cancels it while detach() leaves it to the app, so the place
 * where the handle lives decides how long the body can run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/testing/test_app.hpp"

namespace fw_tests {
namespace {

using namespace std::chrono_literals;
using fw::AsyncApp;
using fw::Context;
using fw::Entity;
using fw::Task;
using fw::testing::BackgroundMode;
using fw::testing::TestApp;
using Log = std::vector<std::string>;

struct Counter {
    int value = 0;
};

// Takes the task by value, so the inner task lives in this coroutine's frame for as long as it is
// awaited.
Task<int> twice(Task<int> inner) {
    co_return 2 * co_await inner;
}

Task<int> after(AsyncApp cx, fw::Duration delay, int value) {
    co_await cx.timer(delay);
    co_return value;
}

TEST(Tasks, ASpawnedTaskStartsBetweenUpdatesAfterWhatWasQueued) {
    TestApp app;
    Log log;
    auto counter = app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    counter.update(app, [&](Counter&, Context<Counter>& cx) {
        // Posted before the spawn, so it stands ahead of the task's start in the foreground queue.
        cx.app().foreground().post([&](fw::App&) { log.push_back("posted"); });
        cx.app()
            .spawn([&, weak = cx.weak_self()](AsyncApp cx) -> Task<> {
                auto updated = weak.update(cx, [&](Counter& c, Context<Counter>&) {
                    log.push_back("task updates");
                    return ++c.value;
                });
                // The weak update hands back the closure's own result, here the counter raised
                // from 0 to 1.
                EXPECT_EQ(updated, 1);
                co_return;
            })
            .detach();
        log.push_back("update ends");
    });
    // Neither the post nor the task has run when update() returns: both wait for the executor.
    EXPECT_EQ(log, (Log{"update ends"}));
    app.run_until_parked();
    EXPECT_EQ(log, (Log{"update ends", "posted", "task updates"}));
}

TEST(Tasks, AwaitedTasksGiveTheirResults) {
    TestApp app;
    auto task = app.spawn([](AsyncApp cx) -> Task<int> {
        // Suspends on the 10 ms timer, then gives 2 * 5 = 10.
        int slow = co_await twice(after(cx, 10ms, 5));
        // Needs no clock: the inner task has its value at once, giving 2 * 1 = 2 and a total of
        // 12.
        int ready = co_await twice([]() -> Task<int> { co_return 1; }());
        co_return slow + ready;
    });
    app.run_until_parked();
    // Parking runs what is ready but leaves the clock alone, so the 10 ms timer is still pending.
    EXPECT_FALSE(task.done());
    app.advance_clock(10ms);
    EXPECT_TRUE(task.done());
    EXPECT_EQ(app.block_on(std::move(task)), 12);
}

TEST(Tasks, ADroppedTaskReleasesItsCapturesAndNeverResumesWhileItsBodyEnds) {
    // Held keeps background jobs queued until run_background() is called, which leaves time to
    // drop the task while its job waits.
    TestApp app(BackgroundMode::Held);
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    bool body_ended = false;
    bool resumed = false;
    auto task =
        app.spawn([captured = std::move(captured), &body_ended, &resumed](AsyncApp cx) -> Task<> {
            // The job captures body_ended but not `captured`, so the watch follows the life of the
            // task's closure alone and not that of the job.
            int result = co_await cx.background().spawn([&body_ended] {
                body_ended = true;
                return 1;
            });
            resumed = result == 1;
        });
    app.run_until_parked();
    ASSERT_EQ(app.queued_background_jobs(), 1u);
    // The pointer was moved into the closure, so the suspended task is now its sole owner.
    EXPECT_FALSE(watch.expired());

    {
        // Moves the handle into a local that dies at the closing brace, which destroys the task in
        // the middle of its await.
        auto dropped = std::move(task);
    }
    EXPECT_TRUE(watch.expired());
    // The job was queued before the drop and still runs to its end; its result finds no task to
    // resume.
    EXPECT_EQ(app.run_background(1), 1u);
    EXPECT_TRUE(body_ended);
    EXPECT_FALSE(resumed);
}

TEST(Tasks, ATaskDroppedBeforeItStartsNeverRuns) {
    TestApp app;
    bool ran = false;
    {
        // spawn() queues the start without entering the body, so the handle dies at the end of
        // this block before the executor has had a turn.
        auto task = app.spawn([&](AsyncApp) -> Task<> {
            ran = true;
            co_return;
        });
    }
    app.run_until_parked();
    EXPECT_FALSE(ran);
}

// An entity owning its task, like an editor's tick.
struct Ticker {
    // The closure stored here holds a weak handle to the ticker. A strong one would make entity
    // and task keep each other alive.
    Task<> tick;
    int ticks = 0;
};

TEST(Tasks, AnEntityReleasedByItsOwnTaskEndsTheTask) {
    TestApp app;
    auto sentinel = std::make_shared<int>(0);
    std::weak_ptr<int> watch = sentinel;
    Log log;
    std::optional<Entity<Ticker>> ticker =
        app.new_entity<Ticker>([](Context<Ticker>&) { return Ticker{}; });
    ticker->update(app, [&](Ticker& t, Context<Ticker>& cx) {
        // Assigned inside the entity's own update; the body starts later, when `tick` already
        // holds the handle.
        t.tick = cx.app().spawn(
            [&, sentinel = std::move(sentinel), weak = cx.weak_self()](AsyncApp cx) -> Task<> {
                for (;;) {
                    co_await cx.timer(40ms);
                    // The closure still reads t.ticks after the reset, so the entity has to last
                    // until this update returns. That is why the second pass yields 2 and logs
                    // "tick 2".
                    auto ticks = weak.update(cx, [&](Ticker& t, Context<Ticker>&) {
                        if (++t.ticks == 2) {
                            ticker.reset();  // the last strong handle: the ticker and its task go
                        }
                        return t.ticks;
                    });
                    log.push_back(ticks ? "tick " + std::to_string(*ticks) : "no ticker");
                }
            });
    });
    // Time enough for ten ticks of 40 ms, but the ticker goes at 80 ms and the loop ends at its
    // next timer await.
    app.advance_clock(400ms);
    EXPECT_EQ(log, (Log{"tick 1", "tick 2"}));
    EXPECT_TRUE(watch.expired());
    // The ended loop leaves no timer behind.
    EXPECT_EQ(app.next_timer_deadline(), std::nullopt);
}

TEST(Tasks, ATaskDroppedWhileItRunsEndsAtItsNextSuspension) {
    TestApp app;
    auto [tx, rx] = fw::channel<int>();
    (void)tx.try_send(1);
    Log log;
    std::optional<Task<>> self;
    // The body runs after this assignment, because spawn() merely queues it. The reset inside
    // therefore drops the real handle and not an empty optional.
    self = app.spawn([&](AsyncApp cx) -> Task<> {
        self.reset();
        co_await rx.recv();  // ready: no suspension
        log.push_back("past a ready await");
        // Even a zero delay suspends, so this is where the dropped task ends.
        co_await cx.timer(0ms);
        log.push_back("resumed");
    });
    app.advance_clock(1ms);
    EXPECT_EQ(log, (Log{"past a ready await"}));
}

TEST(Tasks, DetachedTasksRunToTheirEndOrEndWithTheApp) {
    auto sentinel = std::make_shared<int>(0);
    std::weak_ptr<int> watch = sentinel;
    // Declared outside the block, as is the watch, because the detached tasks refer to it until
    // the app is destroyed.
    int finished = 0;
    {
        TestApp app;
        app.spawn([&](AsyncApp cx) -> Task<> {
               co_await cx.timer(1s);
               ++finished;
           })
            .detach();
        app.spawn(
               [sentinel = std::move(sentinel)](AsyncApp cx) -> Task<> { co_await cx.timer(1h); })
            .detach();
        // Reaches the 1 s deadline exactly, which fires that timer, while the one-hour task stays
        // suspended with its sentinel.
        app.advance_clock(1s);
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(watch.expired());
    }
    // Destroying the app destroyed the waiting task, and with it the captured sentinel.
    EXPECT_TRUE(watch.expired());
}

struct TimerCase {
    const char* name;
    std::vector<int> delays_ms;  // timer i is labelled "t<i>"
    int advance_ms;
    Log fired;  // label@time in ms
};

// Counts its constructions (any kind) and destructions.
struct Counted {
    struct Counts {
        int made = 0;
        int destroyed = 0;
    };
    explicit Counted(Counts* counts) : counts(counts) { ++counts->made; }
    Counted(const Counted& other) : counts(other.counts) { ++counts->made; }
    // A moved-from object is still destroyed, so a move must count as a construction or the totals
    // would not balance.
    Counted(Counted&& other) noexcept : counts(other.counts) { ++counts->made; }
    Counted& operator=(const Counted&) = delete;
    ~Counted() { ++counts->destroyed; }
    Counts* counts;
};

// g++ 12 destroyed a lambda or braced temporary made inside a co_await
// expression twice (a double free under ASan); clang 19 must not.
TEST(Tasks, TemporariesInsideAnAwaitAreDestroyedOnce) {
    TestApp app;
    Counted::Counts counts;
    // Long enough to live on the heap, so destroying a copy twice frees the same memory twice
    // instead of passing unnoticed.
    std::string folder = "/home/ana/Music/a folder name longer than any small string";
    std::optional<fw::NewPathAnswer> answer;
    int sum = 0;
    auto task = app.spawn([&](AsyncApp cx) -> Task<> {
        // Adds 64, the length of the captured name.
        sum += co_await cx.background().spawn(
            [counted = Counted(&counts), name = std::string(64, 'n')] {
                return static_cast<int>(name.size());
            });
        answer = co_await cx.app().prompt_for_new_path(
            fw::NewPathPrompt{.folder = folder, .suggested_name = std::string(40, 't') + ".wav"});
        // Both in one expression.
        sum += co_await cx.background().spawn([counted = Counted(&counts)] { return 1; }) +
               static_cast<int>(
                   (co_await cx.app().prompt_for_new_path(fw::NewPathPrompt{.folder = folder}))
                       .has_value());
    });
    // Carries the task past the first job to its first prompt. The next call carries it from that
    // answer to the second prompt, so the order of parking and answering matters.
    app.run_until_parked();
    app.prompts().expect_save_path().choose(folder + "/take.wav");
    app.run_until_parked();
    // A cancelled prompt is still a successful answer, so has_value() is true and adds the last 1
    // to the sum.
    app.prompts().expect_save_path().cancel();
    app.run_until_parked();
    ASSERT_TRUE(task.done());
    EXPECT_EQ(sum, 64 + 1 + 1);
    // Unwraps three layers: the test's own optional, filled once the await has finished, then the
    // prompt's outcome, then the path chosen in it.
    ASSERT_TRUE(answer && *answer && **answer);
    EXPECT_EQ(***answer, folder + "/take.wav");
    EXPECT_GT(counts.made, 0);
    EXPECT_EQ(counts.made, counts.destroyed);
}

// Context::spawn gives the task a weak handle of its entity: it does not
// keep the entity alive, and reaching it after its release is an error, not
// a dangling `this`.
TEST(Tasks, AnEntitysTaskReachesItThroughAWeakHandle) {
    TestApp app;
    std::vector<fw::Result<int>> seen;
    std::optional<Entity<Counter>> counter =
        app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    std::optional<Task<>> task;
    counter->update(app, [&](Counter&, Context<Counter>& cx) {
        task = cx.spawn([&](fw::WeakEntity<Counter> self, AsyncApp cx) -> Task<> {
            for (int i = 0; i < 2; ++i) {
                // The first pass runs before the counter is released and records 1; the second, at
                // 10 ms, finds it gone and records the error.
                seen.push_back(
                    self.update(cx, [](Counter& c, Context<Counter>&) { return ++c.value; }));
                co_await cx.timer(10ms);
            }
        });
    });
    app.run_until_parked();
    counter.reset();  // the task does not hold it
    // The first 10 ms bring the second pass, the next 10 ms end its wait, and so the task is done.
    app.advance_clock(20ms);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], 1);
    ASSERT_FALSE(seen[1]);
    EXPECT_EQ(seen[1].error(), fw::Error::ENTITY_RELEASED);
    EXPECT_TRUE(task->done());
}

TEST(Timers, FireInDeadlineOrderAndFirstComeOnTies) {
    const std::vector<TimerCase> cases = {
        {"deadline order", {30, 10, 20}, 30, {"t1@10", "t2@20", "t0@30"}},
        {"equal deadlines keep their order",
         {10, 5, 10, 10},
         10,
         {"t1@5", "t0@10", "t2@10", "t3@10"}},
        {"only due timers fire", {10, 50}, 20, {"t0@10"}},
        {"a zero delay fires without the clock moving", {0, 0}, 0, {"t0@0", "t1@0"}},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh app for each case, so timers left pending by one, such as the 50 ms timer,
        // cannot fire in the next.
        TestApp app;
        Log fired;
        fw::Instant start = app.now();
        for (std::size_t i = 0; i < c.delays_ms.size(); ++i) {
            // Index and delay are copied because the body first runs in advance_clock(), after the
            // loop has moved on. Tasks start in spawn order, so equal deadlines are registered in
            // index order.
            app.spawn([&, i, delay = c.delays_ms[i]](AsyncApp cx) -> Task<> {
                   co_await cx.timer(std::chrono::milliseconds(delay));
                   // Reads the clock on resuming, which shows that advance_clock() stops at each
                   // deadline: with delays 30, 10, 20 the log has t1@10, not t1@30.
                   auto at = std::chrono::duration_cast<std::chrono::milliseconds>(cx.app().now() -
                                                                                   start);
                   fired.push_back("t" + std::to_string(i) + "@" + std::to_string(at.count()));
               })
                .detach();
        }
        app.advance_clock(std::chrono::milliseconds(c.advance_ms));
        EXPECT_EQ(fired, c.fired);
    }
}

TEST(Timers, ARepeatingTimerFiresAtEachStepOfTheClock) {
    TestApp app;
    std::vector<long> at_ms;
    fw::Instant start = app.now();
    app.spawn([&](AsyncApp cx) -> Task<> {
           for (;;) {
               // Each timer is set from the moment the last one fired, so a single advance of 200
               // ms must also fire timers created during it, the last one exactly at its end.
               co_await cx.timer(40ms);
               at_ms.push_back(
                   std::chrono::duration_cast<std::chrono::milliseconds>(cx.app().now() - start)
                       .count());
           }
       })
        .detach();
    app.advance_clock(200ms);
    EXPECT_EQ(at_ms, (std::vector<long>{40, 80, 120, 160, 200}));
}

TEST(Timers, ADroppedTimerNeverFires) {
    TestApp app;
    Task<> timer = app.timer(10ms);
    bool fired = false;
    app.spawn([&](AsyncApp cx) -> Task<> {
           co_await cx.timer(20ms);
           fired = true;
       })
        .detach();
    // Lets the spawned task register its 20 ms timer before the 10 ms one is dropped.
    app.run_until_parked();
    // Assigning an empty task destroys the old one and takes its deadline out of the queue.
    timer = Task<>();
    app.advance_clock(15ms);
    // At 15 ms the next deadline is 20 ms; the 10 ms timer has left no trace.
    EXPECT_EQ(app.next_timer_deadline(), app.now() + 5ms);
    app.advance_clock(5ms);
    EXPECT_TRUE(fired);
    EXPECT_EQ(app.next_timer_deadline(), std::nullopt);
}

TEST(Quit, AwaitsTheHooksInOrderThenStops) {
    TestApp app;
    Log log;
    for (const char* name : {"first", "second"}) {
        app.on_app_quit([&log, name](fw::App& a) -> Task<> {
            // Logged when the hook is called, before its task is awaited, so the log shows when
            // each hook is asked for its task.
            log.push_back(std::string(name) + " starts");
            // The inner coroutine takes its inputs as parameters, which are copied into its frame.
            // Captures would dangle, since this lambda is a temporary that is gone once the hook
            // returns.
            return [](AsyncApp cx, Log* log, const char* name) -> Task<> {
                co_await cx.timer(10ms);
                log->push_back(std::string(name) + " ends");
            }(a.to_async(), &log, name);
        });
    }
    app.quit();
    EXPECT_TRUE(app.is_quitting());
    app.run_until_parked();
    // The second hook has not even been called: it waits for the first one's task to end.
    EXPECT_EQ(log, (Log{"first starts"}));
    // The hooks run one after the other, 10 ms each, so both need the full 20 ms.
    app.advance_clock(20ms);
    EXPECT_EQ(log, (Log{"first starts", "first ends", "second starts", "second ends"}));
    EXPECT_TRUE(app.has_quit());

    bool ran = false;
    // After the app has quit, posted work is not run.
    app.foreground().post([&](fw::App&) { ran = true; });
    app.run_until_parked();
    EXPECT_FALSE(ran);
}

TEST(AsyncApps, GiveAppReleasedOnceTheAppIsGone) {
    std::optional<AsyncApp> cx;
    fw::WeakEntity<Counter> weak;
    {
        TestApp app;
        auto counter = app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
        weak = counter.downgrade();
        cx = app.to_async();
        EXPECT_TRUE(cx->update([](fw::App&) { return 1; }).has_value());
    }
    // The async context outlives the app and reports its loss as an error instead of running the
    // closure.
    auto update = cx->update([](fw::App&) {});
    ASSERT_FALSE(update.has_value());
    EXPECT_EQ(update.error().message(), "app was released");
    auto weak_update = weak.update(*cx, [](Counter&, Context<Counter>&) {});
    ASSERT_FALSE(weak_update.has_value());
    // The counter is gone as well, but the missing app is what gets reported.
    EXPECT_EQ(weak_update.error().message(), "app was released");
}

TEST(AsyncAppsDeathTest, ReachingAReleasedAppAborts) {
    std::optional<AsyncApp> cx;
    {
        // The temporary app dies at the end of this statement and leaves a context without an app.
        cx = TestApp().to_async();
    }
    // Where update() gives back an error for a released app, app() ends the process.
    EXPECT_DEATH((void)cx->app(), "app was released before async operation completed");
}

TEST(TasksDeathTest, RunningTheExecutorInsideAnUpdateAborts) {
    TestApp app;
    // Running tasks here would break the rule that they start between updates.
    EXPECT_DEATH(app.update([](fw::App& a) { a.run_foreground(); }),
                 "the foreground executor runs only between updates");
}

TEST(TasksDeathTest, RunningTheExecutorInsideATaskAborts) {
    TestApp app;
    app.spawn([](AsyncApp cx) -> Task<> {
           // The executor is already running this very task, so the call would enter it a second
           // time.
           cx.app().run_foreground();
           co_return;
       })
        .detach();
    // The spawn above does not enter the body; the abort comes when the executor does, so this is
    // the statement expected to die.
    EXPECT_DEATH(app.run_until_parked(), "the foreground executor is already running");
}

}  // namespace
}  // namespace fw_tests
