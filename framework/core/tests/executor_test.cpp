/*
 * Checks how work crosses between the UI thread and other threads: posts coming in, results of
 * background bodies coming back, and a task dropped while its body runs. The thread that builds
 * the TestApp acts as the UI thread, and foreground work advances while that thread is inside
 * block_on, run_foreground or run_until_parked. State touched by foreground code alone is
 * therefore plain, while state written by background bodies is atomic.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/testing/test_app.hpp"

// These run on real threads; the thread sanitizer build runs them too.
namespace fw_tests {
namespace {

using fw::AsyncApp;
using fw::Task;
using fw::testing::BackgroundMode;
using fw::testing::TestApp;

TEST(Executor, WorkPostedFromOtherThreadsRunsOnTheUiThreadInOrderPerThread) {
    constexpr int threads = 4;
    constexpr int posts = 500;
    TestApp app;
    auto [done_sender, done] = fw::oneshot<bool>();
    std::optional<fw::OneshotSender<bool>> done_once(std::move(done_sender));
    std::map<int, std::vector<int>> seen;
    int received = 0;
    bool all_on_ui_thread = true;
    const auto ui_thread = std::this_thread::get_id();
    fw::ForegroundExecutor foreground = app.foreground();
    {
        // Leaving this block joins the jthreads, so all 4 * 500 = 2000 posts are queued before
        // block_on starts.
        std::vector<std::jthread> posters;
        for (int t = 0; t < threads; ++t) {
            posters.emplace_back([&, t] {
                for (int i = 0; i < posts; ++i) {
                    // Copies t and i because the poster's frame may be gone when the callback
                    // runs; seen and received need no lock as long as the callbacks share one
                    // thread.
                    foreground.post([&, t, i](fw::App&) {
                        all_on_ui_thread &= std::this_thread::get_id() == ui_thread;
                        seen[t].push_back(i);
                        if (++received == threads * posts) {
                            std::move(*done_once).send(true);
                        }
                    });
                }
            });
        }
    }
    EXPECT_EQ(app.block_on(done.recv()), true);
    EXPECT_TRUE(all_on_ui_thread);
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(posts));
        EXPECT_TRUE(std::is_sorted(seen[t].begin(), seen[t].end())) << "thread " << t;
    }
}

TEST(Executor, BackgroundRoundTripsRunOffTheUiThread) {
    TestApp app(BackgroundMode::Threads);
    const auto ui_thread = std::this_thread::get_id();
    std::atomic<int> off_ui = 0;
    auto task = app.spawn([&](AsyncApp cx) -> Task<long> {
        long sum = 0;
        for (int i = 0; i < 200; ++i) {
            sum += co_await cx.background().spawn([&off_ui, ui_thread, i] {
                off_ui += std::this_thread::get_id() != ui_thread;
                return long{i} * 2;
            });
        }
        // A body without a result must be awaitable too; it leaves off_ui alone, so the count
        // stays at 200.
        co_await cx.background().spawn([] {});
        co_return sum;
    });
    // Twice the sum of 0 to 199, so 2 * 19900 = 39800.
    EXPECT_EQ(app.block_on(std::move(task)), 2L * (199 * 200 / 2));
    EXPECT_EQ(off_ui.load(), 200);
}

TEST(Executor, ManyBackgroundJobsAtOnceAllComeBack) {
    TestApp app(BackgroundMode::Threads);
    auto task = app.spawn([](AsyncApp cx) -> Task<int> {
        std::vector<Task<int>> jobs;
        for (int i = 0; i < 64; ++i) {
            jobs.push_back(cx.background().spawn([i] { return i; }));
        }
        int sum = 0;
        // Awaited in spawn order, whatever order the bodies finish in; 0 to 63 add up to 2016.
        for (Task<int>& job : jobs) {
            sum += co_await job;
        }
        co_return sum;
    });
    EXPECT_EQ(app.block_on(std::move(task)), 63 * 64 / 2);
}

TEST(Executor, ATaskDroppedWhileItsBodyRunsOnAThreadNeverResumes) {
    TestApp app(BackgroundMode::Threads);
    std::promise<void> release_body;
    // Shared so that the body's closure can hold its own copy; a plain std::future is move-only.
    std::shared_future<void> released = release_body.get_future().share();
    std::atomic<bool> body_started = false;
    std::atomic<bool> body_ended = false;
    bool resumed = false;
    auto task = app.spawn([&](AsyncApp cx) -> Task<> {
        co_await cx.background().spawn([&, released] {
            body_started = true;
            released.wait();
            body_ended = true;
            return std::make_unique<int>(1);  // dropped with the task's result
        });
        resumed = true;
    });
    app.run_foreground();  // starts the task, which dispatches the body
    // Dropping the task before the body has started would test a different case.
    while (!body_started) {
        std::this_thread::yield();
    }
    {
        auto dropped = std::move(task);
    }
    // Released after the drop, so the body ends with no task left to resume.
    release_body.set_value();
    app.run_until_parked();  // waits for the pool to run dry
    EXPECT_TRUE(body_ended);
    EXPECT_FALSE(resumed);
}

}  // namespace
}  // namespace fw_tests
