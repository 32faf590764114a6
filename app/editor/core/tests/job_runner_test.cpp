/*
 * Checks how jobs report progress and endings through two routes: a shared job list that holds the
 * latest state, and a bounded channel that carries only job ids as wake-up notices. A reader takes
 * an id from the channel and then looks the state up in a snapshot of the list, so a dropped
 * notice loses no state. The tests cover which progress changes send a notice, what a full channel
 * does, how ids and pruning behave, and which final status each kind of ending gives. Held mode
 * lets a test act before a job begins, while the last test uses a real thread.
 */
#include "app/editor/core/job_runner.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "framework/testing/test_app.hpp"

namespace sound_app::editor {
namespace {

// The ids waiting in the runner's channel, taken out.
std::vector<std::uint64_t> drain(fw::testing::TestApp& app, JobRunner& runner) {
    std::vector<std::uint64_t> ids;
    auto task = app.spawn([&](fw::AsyncApp) -> fw::Task<> {
        for (;;) {
            // On an empty open channel the coroutine stays suspended here, and run_until_parked
            // then returns; that is how the drain ends without the channel being closed.
            auto id = co_await runner.notices.recv();
            if (!id) {
                co_return;
            }
            ids.push_back(*id);
        }
    });
    app.run_until_parked();
    return ids;
}

// The progress values set in turn, the number of notices they must cause, and the progress the
// list holds afterwards.
struct ProgressCase {
    std::vector<float> values;
    std::size_t notices;
    float stored;
};

TEST(JobRunner, ProgressNotifiesOnStepsOfAtLeastOnePercentAndAtTheEnd) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each value is compared with the one stored before it, not with the last one notified: 0.004,
    // 0.008 and 0.012 each rise by 0.004, so none notifies although the total passes 0.01. Values
    // are clamped to 0 to 1 first, so 1.7 is stored as 1.0, and -3.0 on a new job is no change
    // from 0.
    const std::vector<ProgressCase> cases = {
        {{0.004f, 0.008f, 0.012f}, 0, 0.012f},
        {{0.004f, 0.008f, 0.012f, 1.0f}, 1, 1.0f},
        {{0.5f, 0.52f}, 2, 0.52f},
        {{0.5f, 0.505f}, 1, 0.505f},
        {{1.7f}, 1, 1.0f},
        {{-3.0f}, 0, 0.0f},
        {{0.5f, -3.0f}, 2, 0.0f},
        // A value that is not a number changes nothing: the next step is
        // still compared with 0.5.
        {{0.5f, nan, 0.52f}, 2, 0.52f},
    };
    for (const ProgressCase& c : cases) {
        fw::testing::TestApp app;
        JobRunner runner;
        JobHandle handle = runner.jobs->register_job("download base");
        for (const float value : c.values) {
            handle.set_progress(value);
        }
        EXPECT_EQ(drain(app, runner).size(), c.notices);
        EXPECT_FLOAT_EQ(runner.jobs->snapshot()[0].progress, c.stored);
    }
}

TEST(JobRunner, NoticesBeyondTheChannelsRoomAreDroppedButTheProgressIsKept) {
    fw::testing::TestApp app;
    JobRunner runner;
    JobHandle handle = runner.jobs->register_job("download base");
    for (int step = 1; step <= 300; ++step) {
        // Odd steps set 0.5 and even ones 0, so each of the 300 calls is a large enough change to
        // notify. Nothing receives meanwhile, so the channel fills up; step 300 is even, which
        // leaves 0 stored.
        handle.set_progress(static_cast<float>(step % 2) * 0.5f);
    }
    EXPECT_EQ(drain(app, runner).size(), JOB_NOTICE_CAPACITY);
    EXPECT_FLOAT_EQ(runner.jobs->snapshot()[0].progress, 0.0f);
}

TEST(JobRunner, IdsRiseFromOneAndPruningKeepsTheRunningJobsInOrder) {
    JobRunner runner;
    std::vector<JobHandle> handles;
    for (const char* title : {"a", "b", "c", "d"}) {
        handles.push_back(runner.jobs->register_job(title));
    }
    // Jobs 2 and 3 end, one done and one failed, and pruning removes both kinds.
    handles[1].finish(JobDone{});
    handles[2].finish(JobFailed{"no network"});
    runner.jobs->prune_finished();
    const auto kept = runner.jobs->snapshot();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, 1u);
    EXPECT_EQ(kept[1].id, 4u);
    // Ids are not reused or renumbered after pruning: two jobs remain, yet the next id is 5.
    EXPECT_EQ(runner.jobs->register_job("e").info().id, 5u);
    // A pruned record lives on with its handle.
    EXPECT_EQ(handles[2].info().status(), JobStatus(JobFailed{"no network"}));
}

TEST(JobRunner, AJobEndsInOneFinalStatusThatIsAlwaysNotified) {
    struct Case {
        const char* name;
        bool cancel_first;
        std::expected<JobEnd, std::string> ends;
        JobStatus status;
        float progress;
        bool worked;
    };
    // Only a job that is done has its progress raised to 1; the other endings keep the last value
    // set, here 0.25. A job cancelled before it began never calls its work, so the progress stays
    // 0 and the Done it would have returned counts for nothing.
    const std::vector<Case> cases = {
        {"done", false, JobEnd::Done, JobDone{}, 1.0f, true},
        {"failed", false, std::unexpected("the connection was lost"),
         JobFailed{"the connection was lost"}, 0.25f, true},
        {"cancelled while working", false, JobEnd::Cancelled, JobCancelled{}, 0.25f, true},
        {"cancelled before it began", true, JobEnd::Done, JobCancelled{}, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held mode keeps the started job in the queue until run_background, which leaves time to
        // cancel it first.
        fw::testing::TestApp app(fw::testing::BackgroundMode::Held);
        JobRunner runner;
        bool worked = false;
        const std::uint64_t id = runner.start(app, "transcribe", [&](JobHandle& handle) {
            worked = true;
            handle.set_progress(0.25f);
            return c.ends;
        });
        if (c.cancel_first) {
            runner.jobs->request_cancel(id);
        }
        runner.jobs->request_cancel(id + 100);  // not listed: nothing happens
        app.run_background();
        const auto ids = drain(app, runner);
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.back(), id);
        EXPECT_EQ(worked, c.worked);
        const JobSnapshot entry = runner.jobs->snapshot().at(0);
        EXPECT_EQ(entry.status, c.status);
        EXPECT_FLOAT_EQ(entry.progress, c.progress);
    }
}

TEST(JobRunner, AJobOnARealThreadIsFollowedThroughTheChannelUntilItEnds) {
    fw::testing::TestApp app(fw::testing::BackgroundMode::Threads);
    JobRunner runner;
    std::atomic<bool> go = false;
    const std::uint64_t id = runner.start(app, "transcribe", [&](JobHandle& handle) {
        // Holds the worker back until the follower has been spawned.
        while (!go.load()) {
            std::this_thread::yield();
        }
        // The work itself stops at 0.5, so the final 1.0 seen by the follower can only come from
        // the ending. Steps of 0.01 lie right at the notice limit and may round to either side, so
        // the test does not count notices.
        for (int step = 1; step <= 50; ++step) {
            handle.set_progress(static_cast<float>(step) / 100.0f);
            if (handle.is_cancelled()) {
                return std::expected<JobEnd, std::string>(JobEnd::Cancelled);
            }
        }
        return std::expected<JobEnd, std::string>(JobEnd::Done);
    });
    std::vector<float> seen;
    bool ended = false;
    auto follower = app.spawn([&](fw::AsyncApp) -> fw::Task<> {
        while (!ended) {
            const auto woken = co_await runner.notices.recv();
            if (!woken) {
                co_return;
            }
            for (const JobSnapshot& entry : runner.jobs->snapshot()) {
                if (entry.id == id) {
                    seen.push_back(entry.progress);
                    ended = !std::holds_alternative<JobRunning>(entry.status);
                }
            }
        }
    });
    go.store(true);
    while (!ended) {
        // This returns once the app has nothing to run, even if the worker thread is still busy,
        // so it is repeated until the ending has been seen.
        app.run_until_parked();
        std::this_thread::yield();
    }
    ASSERT_FALSE(seen.empty());
    // Equal neighbours are allowed, since two notices may be followed by reads of the same
    // progress.
    EXPECT_TRUE(std::ranges::is_sorted(seen));
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
    EXPECT_EQ(runner.jobs->snapshot()[0].status, JobStatus(JobDone{}));
}

}  // namespace
}  // namespace sound_app::editor
