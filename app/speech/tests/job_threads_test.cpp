/*
 * Checks what the end of a JobThreads does to jobs still running: it asks each to stop, waits a
 * bounded time, and leaves behind those that do not end. The jobs here are loops on shared atomic
 * flags, so a test can look at a job's state after the JobThreads is gone.
 */
#include "app/speech/job_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace ml::models {
namespace {

using namespace std::chrono_literals;

// A body that works until it is asked to stop, as the speech jobs do.
struct Stoppable {
    // Shared, because the job's closures hold copies and may outlive this object.
    std::shared_ptr<std::atomic<bool>> asked = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);

    // A failed ASSERT leaves only this helper, not the test; ended then stays false and the
    // caller's last checks fail.
    void start_in(JobThreads& threads) const {
        ASSERT_TRUE(threads
                        .start(
                            "job: stoppable", [asked = asked] { asked->store(true); },
                            [asked = asked, ended = ended] {
                                while (!asked->load()) {
                                    std::this_thread::sleep_for(1ms);
                                }
                                ended->store(true);
                            })
                        .has_value());
    }
};

TEST(JobThreads, TheirEndAsksEveryRunningJobToStopAndWaitsForIt) {
    const Stoppable first;
    const Stoppable second;
    {
        JobThreads threads;
        first.start_in(threads);
        second.start_in(threads);
    }
    // Read with no wait of its own: the flag is true only if the destructor waited for the body to
    // return.
    EXPECT_TRUE(first.ended->load());
    EXPECT_TRUE(second.ended->load());
}

TEST(JobThreads, AJobThatDoesNotStopIsLeftRunningOnWhatItOwns) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    {
        JobThreads threads;
        // The request to stop does nothing here, so only release can end the body.
        ASSERT_TRUE(threads
                        .start(
                            "job: stuck", [] {},
                            [release, ended] {
                                while (!release->load()) {
                                    std::this_thread::sleep_for(1ms);
                                }
                                ended->store(true);
                            })
                        .has_value());
    }
    // The end came back without it, after its bounded wait.
    EXPECT_FALSE(ended->load());
    // The count is static, shared by the whole process, so this expects no other test to have left
    // a job behind.
    EXPECT_EQ(JobThreads::left_running(), 1u);
    release->store(true);
    const auto until = std::chrono::steady_clock::now() + 10s;
    // Waiting for zero also keeps the job from running on into later tests; the ten seconds bound
    // a hang.
    while (JobThreads::left_running() > 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(ended->load());
    EXPECT_EQ(JobThreads::left_running(), 0u);
}

}  // namespace
}  // namespace ml::models
