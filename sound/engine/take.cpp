/*
 * Runs the take's writer on its own thread and ends the take. Finishing clears the active flag,
 * raises the stop flag, joins the writer and only then builds the result from its answer and the
 * take's counters. An exception in the writer travels through the future and comes out as an
 * error.
 */
#include "sound/engine/take.hpp"

#include <pthread.h>

#include <utility>

#include "base/log.hpp"

namespace engine {

namespace {

audio::AudioError writer_stopped() {
    return audio::AudioError::device("the recording writer stopped unexpectedly");
}

}  // namespace

WriterThread WriterThread::start(std::move_only_function<engine::record::WriterResult()> run,
                                 std::shared_ptr<std::atomic<bool>> stop) {
    std::packaged_task<engine::record::WriterResult()> task(std::move(run));
    // Taken before the task moves into the thread, after which it is out of reach here.
    std::future<engine::record::WriterResult> result = task.get_future();
    std::thread thread([task = std::move(task)]() mutable {
        ::pthread_setname_np(::pthread_self(), "audio-record");
        task();
    });
    return WriterThread(std::move(thread), std::move(result), std::move(stop));
}

WriterThread::~WriterThread() {
    // Not joinable after join() or a move. Otherwise the stop flag must be raised before waiting,
    // and a std::thread destroyed while joinable would end the process.
    if (thread_.joinable()) {
        if (stop_) {
            stop_->store(true, std::memory_order_release);
        }
        thread_.join();
    }
}

std::optional<engine::record::WriterResult> WriterThread::join() {
    thread_.join();
    try {
        return result_.get();
    } catch (...) {
        // What went wrong inside the writer is not the user's business; the
        // take is reported as stopped.
        return std::nullopt;
    }
}

std::expected<FinishedTake, audio::AudioError> TakeHandle::finish() && {
    take->active.store(false, std::memory_order_relaxed);
    stop->store(true, std::memory_order_release);
    if (!writer) {
        return std::unexpected(writer_stopped());
    }
    std::optional<engine::record::WriterResult> result = writer->join();
    // Empty means the writer threw; an error inside the result, handled next, is one it reported
    // itself.
    if (!result) {
        return std::unexpected(writer_stopped());
    }
    if (!*result) {
        base::log::warn("audio", "the take could not be finished; the file {} is kept: {}",
                        path.string(), result->error().fmt());
        return std::unexpected(std::move(result->error()));
    }
    const std::uint64_t dropped = take->overrun_frames.load(std::memory_order_relaxed);
    if (dropped != 0) {
        base::log::warn(
            "audio", "the take lost {} frames of input: the recording writer fell behind", dropped);
    }
    // `start_frame` is read only once `started` is seen set, and the acquire load keeps that
    // order. A take that never started has no start frame.
    const bool started = take->started.load(std::memory_order_acquire);
    return FinishedTake{
        .start_frame = started ? std::optional(take->start_frame.load(std::memory_order_relaxed))
                               : std::nullopt,
        .path = std::move(path),
        .frames = (*result)->frames,
        .channels = channels,
        .overrun_frames = dropped,
        .sample_rate = sample_rate,
        .completion = (*result)->completion};
}

}  // namespace engine
