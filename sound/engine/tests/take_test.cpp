#include "sound/engine/take.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace engine {
namespace {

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
    auto writer = WriterThread::start([stop]() -> record::WriterResult {
        while (!stop->load(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
        return record::WrittenTake{96000, record::Completion::AfterError};
    });
    auto handle = handle_with(std::move(writer), stop);
    handle.take->started = true;
    handle.take->start_frame = 48000;
    handle.take->overrun_frames = 12;
    const auto take = handle.take;
    const auto finished = std::move(handle).finish();
    ASSERT_TRUE(finished) << finished.error().fmt();
    EXPECT_FALSE(take->active);
    EXPECT_EQ(finished->start_frame, 48000u);
    EXPECT_EQ(finished->frames, 96000u);
    EXPECT_EQ(finished->channels, 2u);
    EXPECT_EQ(finished->overrun_frames, 12u);
    EXPECT_EQ(finished->sample_rate, 48000u);
    EXPECT_EQ(finished->completion, record::Completion::AfterError);
}

TEST(TakeHandle, ATakeThatNeverReachedItsPunchInHasNoStartFrame) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto writer =
        WriterThread::start([]() -> record::WriterResult { return record::WrittenTake{}; });
    const auto finished = handle_with(std::move(writer), stop).finish();
    ASSERT_TRUE(finished);
    EXPECT_FALSE(finished->start_frame);
}

TEST(TakeHandle, WriterFailuresAndAbnormalEnds) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto failing = WriterThread::start([]() -> record::WriterResult {
        return std::unexpected(audio::AudioError::limit("the take reached 4 GB"));
    });
    EXPECT_EQ(handle_with(std::move(failing), stop).finish().error().fmt(),
              "over a limit: the take reached 4 GB");

    auto throwing =
        WriterThread::start([]() -> record::WriterResult { throw std::runtime_error("boom"); });
    EXPECT_EQ(handle_with(std::move(throwing), stop).finish().error().fmt(),
              "audio device: the recording writer stopped unexpectedly");

    EXPECT_EQ(handle_with(std::nullopt, stop).finish().error().fmt(),
              "audio device: the recording writer stopped unexpectedly");
}

}  // namespace
}  // namespace engine
