/*
 * Checks how a take handle ends a recording, by finishing it or by being destroyed. Small lambdas
 * stand in for the file writer: some wait for the stop flag, others return a result, return an
 * error or throw at once. Finishing sets the flag, waits for the writer's result and joins it with
 * the counters in the shared take state. The handle and its writer must therefore share one stop
 * flag.
 */
#include "sound/engine/take.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/testing/captured_log/captured_log.hpp"

namespace engine {
namespace {

// Marks the take active so that a test can see it cleared. The flag passed here must be the one
// given to the writer, or a writer that polls it would never end.
TakeHandle handle_with(std::optional<WriterThread> writer,
                       std::shared_ptr<std::atomic<bool>> stop) {
    TakeHandle handle;
    handle.path = "/tmp/take.wav";
    handle.stop = std::move(stop);
    handle.take = std::make_shared<TakeState>();
    handle.take->active = true;
    handle.writer = std::move(writer);
    handle.channels = 2;
    handle.sample_rate = 48000;
    return handle;
}

TEST(TakeHandle, FinishingStopsTheWriterAndGivesTheTake) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto writer = WriterThread::start(
        [stop]() -> engine::record::WriterResult {
            // Ends only when the flag is set, so a finish that waited before setting it would hang
            // here.
            while (!stop->load(std::memory_order_acquire)) {
                std::this_thread::yield();
            }
            return engine::record::WrittenTake{96000, engine::record::Completion::AfterError};
        },
        stop);
    auto handle = handle_with(std::move(writer), stop);
    // The start frame is reported only for a take that has started; the punch-in test below leaves
    // this unset and gets none.
    handle.take->started = true;
    handle.take->start_frame = 48000;
    handle.take->overrun_frames = 12;
    // Finishing consumes the handle, so a second reference keeps the state readable afterwards.
    const auto take = handle.take;
    const auto finished = std::move(handle).finish();
    ASSERT_TRUE(finished) << finished.error().fmt();
    EXPECT_FALSE(take->active);
    EXPECT_EQ(finished->start_frame, 48000u);
    EXPECT_EQ(finished->frames, 96000u);
    EXPECT_EQ(finished->channels, 2u);
    EXPECT_EQ(finished->overrun_frames, 12u);
    EXPECT_EQ(finished->sample_rate, 48000u);
    EXPECT_EQ(finished->completion, engine::record::Completion::AfterError);
    EXPECT_DOUBLE_EQ(finished->dropped_seconds(), 12.0 / 48000);
}

TEST(TakeHandle, DroppedInputAndAFailedFinishAreLogged) {
    // Capturing has to begin before the first finish, since the comparison at the end covers the
    // full list of records in order.
    base::testing_support::start_capturing_log();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto dropping = WriterThread::start(
        []() -> engine::record::WriterResult { return engine::record::WrittenTake{}; }, stop);
    auto handle = handle_with(std::move(dropping), stop);
    // Lost input is only a warning; the finish still succeeds.
    handle.take->overrun_frames = 4800;
    ASSERT_TRUE(std::move(handle).finish());

    auto failing = WriterThread::start(
        []() -> engine::record::WriterResult {
            return std::unexpected(audio::AudioError::limit("the take reached 4 GB"));
        },
        stop);
    auto failed = handle_with(std::move(failing), stop);
    ASSERT_FALSE(std::move(failed).finish());
    // The caller still has the path of the kept file to name.
    EXPECT_EQ(failed.path, "/tmp/take.wav");

    using base::log::Level;
    const std::vector<base::testing_support::CapturedRecord> expected{
        {Level::Warn, "audio",
         "the take lost 4800 frames of input: the recording writer fell behind"},
        {Level::Warn, "audio",
         "the take could not be finished; the file /tmp/take.wav is kept: over a limit: the take "
         "reached 4 GB"},
    };
    EXPECT_EQ(base::testing_support::take_captured_log(), expected);
}

TEST(TakeHandle, ATakeThatNeverReachedItsPunchInHasNoStartFrame) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto writer = WriterThread::start(
        []() -> engine::record::WriterResult { return engine::record::WrittenTake{}; }, stop);
    const auto finished = handle_with(std::move(writer), stop).finish();
    ASSERT_TRUE(finished);
    // An empty start frame is different from 0, which would mean a take that began at the very
    // first frame.
    EXPECT_FALSE(finished->start_frame);
}

TEST(TakeHandle, DroppingAnUnfinishedTakeStopsItsWriter) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // Declared outside the block because the writer thread writes to it by reference until the
    // handle is destroyed.
    std::atomic<bool> stopped{false};
    {
        auto writer = WriterThread::start(
            [stop, &stopped]() -> engine::record::WriterResult {
                while (!stop->load(std::memory_order_acquire)) {
                    std::this_thread::yield();
                }
                stopped = true;
                return engine::record::WrittenTake{};
            },
            stop);
        // Destruction at the end of the block must both set the flag and wait for the thread;
        // without the wait, the check after the block could run before the writer has stored its
        // mark.
        const TakeHandle dropped = handle_with(std::move(writer), stop);
    }
    EXPECT_TRUE(stopped);
}

TEST(TakeHandle, WriterFailuresAndAbnormalEnds) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto failing = WriterThread::start(
        []() -> engine::record::WriterResult {
            return std::unexpected(audio::AudioError::limit("the take reached 4 GB"));
        },
        stop);
    // An error returned by the writer reaches the caller with its text unchanged.
    EXPECT_EQ(handle_with(std::move(failing), stop).finish().error().fmt(),
              "over a limit: the take reached 4 GB");

    // An exception that left a plain std::thread function would end the process, so the writer
    // thread has to catch it and report an error instead.
    auto throwing = WriterThread::start(
        []() -> engine::record::WriterResult { throw std::runtime_error("boom"); }, stop);
    EXPECT_EQ(handle_with(std::move(throwing), stop).finish().error().fmt(),
              "audio device: the recording writer stopped unexpectedly");

    // A handle without a writer gives the same error as a writer that threw.
    EXPECT_EQ(handle_with(std::nullopt, stop).finish().error().fmt(),
              "audio device: the recording writer stopped unexpectedly");
}

}  // namespace
}  // namespace engine
