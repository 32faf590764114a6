/*
 * Checks when TestApp runs work: background jobs in its inline, held and threaded modes, timers on
 * a clock that the test moves by hand, and block_on giving up. The first two tests share a
 * coroutine that hands a document's text to a background job and logs the outcome, so the log's
 * order shows when the job ran relative to foreground work and to edits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/testing/test_app.hpp"

namespace fw_testing_tests {
namespace {

using namespace std::chrono_literals;
using fw::AsyncApp;
using fw::Context;
using fw::Task;
using fw::testing::BackgroundMode;
using fw::testing::TestApp;
using Log = std::vector<std::string>;

struct Document {
    std::string text;
};

// A task that hands the document's text to a background job and stores what
// comes back, the shape of an edit job.
Task<> upper_case_in_background(AsyncApp cx, fw::WeakEntity<Document> doc, Log* log) {
    // The job gets a copy of the text, so a later edit does not reach it; the second update reads
    // the document anew.
    auto text = doc.update(cx, [](Document& d, Context<Document>&) { return d.text; });
    std::string result = co_await cx.background().spawn([text = *text, log] {
        log->push_back("job runs");
        std::string upper = text;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return upper;
    });
    (void)doc.update(cx, [&](Document& d, Context<Document>&) {
        log->push_back("result: " + result + ", text then: " + d.text);
    });
}

TEST(TestApp, InlineJobsRunWhenTheForegroundParks) {
    TestApp app;
    Log log;
    auto doc = app.new_entity<Document>([](Context<Document>&) { return Document{"abc"}; });
    app.spawn([&, weak = doc.downgrade()](AsyncApp cx) -> Task<> {
           co_await upper_case_in_background(cx, weak, &log);
       })
        .detach();
    // Posted after the spawn yet logged before the job, which waits until the foreground has
    // nothing left to run.
    app.foreground().post([&](fw::App&) { log.push_back("queued first"); });
    app.run_until_parked();
    EXPECT_EQ(log, (Log{"queued first", "job runs", "result: ABC, text then: abc"}));
}

TEST(TestApp, HeldJobsWaitSoATestCanEditMeanwhile) {
    TestApp app(BackgroundMode::Held);
    Log log;
    auto doc = app.new_entity<Document>([](Context<Document>&) { return Document{"abc"}; });
    app.spawn([&, weak = doc.downgrade()](AsyncApp cx) -> Task<> {
           co_await upper_case_in_background(cx, weak, &log);
       })
        .detach();
    app.run_until_parked();
    EXPECT_EQ(app.queued_background_jobs(), 1u);
    doc.update(app, [](Document& d, Context<Document>&) { d.text = "edited"; });
    EXPECT_TRUE(log.empty());
    // Given 5, it reports the one job that was queued. That job still upper-cases the old "abc",
    // while the document already says "edited".
    EXPECT_EQ(app.run_background(5), 1u);
    EXPECT_EQ(log, (Log{"job runs", "result: ABC, text then: edited"}));
}

TEST(TestApp, ThreadJobsRunOnOtherThreads) {
    TestApp app(BackgroundMode::Threads);
    auto task = app.spawn([](AsyncApp cx) -> Task<bool> {
        // Read outside the job, so the job compares its own thread with the foreground's.
        auto ui = std::this_thread::get_id();
        co_return co_await cx.background().spawn([ui] { return std::this_thread::get_id() != ui; });
    });
    EXPECT_TRUE(app.block_on(std::move(task)));
}

TEST(TestApp, TheClockMovesOnlyWhenAdvanced) {
    TestApp app;
    fw::Instant start = app.now();
    bool fired = false;
    app.spawn([&](AsyncApp cx) -> Task<> {
           co_await cx.timer(8s);
           fired = true;
       })
        .detach();
    app.run_until_parked();
    EXPECT_EQ(app.now(), start);
    // 7 s leaves the 8 s timer waiting; one second more reaches its deadline exactly, which is
    // enough to fire it.
    app.advance_clock(7s);
    EXPECT_FALSE(fired);
    app.advance_clock(1s);
    EXPECT_TRUE(fired);
    EXPECT_EQ(app.now(), start + 8s);
}

TEST(TestAppDeathTest, BlockOnATaskThatCannotFinishAborts) {
    TestApp app;
    // Nothing advances the clock here, so the timer cannot fire and the wait ends at its limit.
    EXPECT_DEATH(app.block_on(app.timer(1s), 10ms), "block_on: the task did not finish");
}

}  // namespace
}  // namespace fw_testing_tests
