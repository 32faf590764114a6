#pragma once
// The end of a take: the recording writer runs on a thread of its own
// ("audio-record"), and finishing the take stops it, waits for it and turns
// its result into the finished take.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "sound/buffer/audio_error.hpp"
#include "sound/engine/commands.hpp"

namespace engine::record {

// How a take's file ended: complete, or cut short and repaired.
enum class Completion : std::uint8_t { AtSizeLimit = 0, AfterError = 1, Complete = 2 };

struct WrittenTake {
    std::uint64_t frames = 0;
    Completion completion = Completion::Complete;
};

using WriterResult = std::expected<WrittenTake, audio::AudioError>;

}  // namespace engine::record

namespace engine {

// A writer running on its own thread; its result waits for `join`. The
// writer runs until `stop` is raised; a thread dropped without `join` raises
// it before waiting, so that dropping an unfinished take never hangs.
class WriterThread {
public:
    static WriterThread start(std::move_only_function<engine::record::WriterResult()> run,
                              std::shared_ptr<std::atomic<bool>> stop);

    WriterThread(WriterThread&&) = default;
    WriterThread& operator=(WriterThread&&) = default;
    ~WriterThread();

    // The writer's result, or none when it ended abnormally (an exception
    // escaped it).
    std::optional<engine::record::WriterResult> join();

private:
    WriterThread(std::thread thread, std::future<engine::record::WriterResult> result,
                 std::shared_ptr<std::atomic<bool>> stop)
        : thread_(std::move(thread)), result_(std::move(result)), stop_(std::move(stop)) {}

    std::thread thread_;
    std::future<engine::record::WriterResult> result_;
    std::shared_ptr<std::atomic<bool>> stop_;
};

struct FinishedTake {
    std::optional<std::uint64_t> start_frame;  // none: the gate never opened
    std::filesystem::path path;
    std::uint64_t frames = 0;
    std::uint64_t channels = 1;
    std::uint64_t overrun_frames = 0;
    std::uint32_t sample_rate = 0;
    engine::record::Completion completion = engine::record::Completion::Complete;

    // How much input the take lost because the capture ring was full, told
    // to the user when the take ends.
    double dropped_seconds() const {
        return sample_rate == 0 ? 0.0 : static_cast<double>(overrun_frames) / sample_rate;
    }
};

struct TakeHandle {
    std::filesystem::path path;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<TakeState> take;
    std::optional<WriterThread> writer;
    std::uint64_t channels = 1;
    std::uint32_t sample_rate = 0;

    // Closes the gate, stops the writer and waits until it has flushed and
    // closed the file. Blocks the calling thread that long. On a writer
    // failure `path` is left in place: the file stays on disk, holding what
    // was written up to the last header refresh, and the caller names it.
    std::expected<FinishedTake, audio::AudioError> finish() &&;
};

}  // namespace engine
