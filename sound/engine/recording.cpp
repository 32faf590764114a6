/*
 * Runs takes from start to finish: it names the file, starts the writer thread, connects an input
 * to the engine and takes it all apart again. Samples go from a capture into a ring, and the
 * writer thread moves them from there to the file. A device take is fed by an input stream, a
 * silent one by calls to feed with the clock's time. Both kinds share start_writer, install and
 * uninstall. In a device take the writer starts before the input and stops after it, and a start
 * that fails halfway undoes its earlier steps.
 */
#include "sound/engine/recording.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include <unistd.h>

#include "sound/engine/take_writer.hpp"

namespace engine::record {
namespace {

using audio::AudioError;

constexpr float RING_SECONDS = 10.0f;

std::string take_stem(std::string_view word, const std::tm& local_time) {
    std::array<char, 32> time{};
    const std::size_t length =
        std::strftime(time.data(), time.size(), "%Y-%m-%d %H.%M.%S", &local_time);
    return fmt::format("{} {}", word, std::string_view(time.data(), length));
}

std::uint64_t saturating_round(double value) {
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= 18446744073709551616.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(std::round(value));
}

// A take that could not start: dropping its writer stops and joins it,
// leaving a file with a complete header and no samples.
std::unexpected<AudioError> abandoned(engine::TakeHandle handle, AudioError error) {
    handle.writer.reset();
    return std::unexpected(std::move(error));
}

}  // namespace

// Counted in samples, not frames: at 48000 Hz the ten seconds take 480000 for mono and 960000 for
// anything wider, because a take stores at most two channels.
std::size_t capture_ring_capacity(std::uint32_t input_rate, std::uint64_t input_channels) {
    const auto seconds = static_cast<std::size_t>(static_cast<float>(input_rate) * RING_SECONDS);
    return input_channels >= 2 ? seconds * 2 : seconds;
}

// Picks a name and creates nothing. If the plain name is taken, the next tries add 2, 3 and so on
// after the time until one is free.
std::filesystem::path take_file_path(const std::filesystem::path& folder, std::string_view word,
                                     const std::tm& local_time) {
    const std::string stem = take_stem(word, local_time);
    std::filesystem::path path = folder / (stem + ".wav");
    // A link counts as taken even when it leads nowhere: the take file is
    // created only where nothing is.
    for (std::uint64_t counter = 2; std::filesystem::exists(std::filesystem::symlink_status(path));
         ++counter) {
        path = folder / fmt::format("{} {}.wav", stem, counter);
    }
    return path;
}

// Two bars of 4 beats at 120 bpm and 48000 Hz give 2 × 24000 × 4 = 192000 frames. Limits keep odd
// input usable: tempo stays within 20 to 300, a tempo that is not finite counts as 120, no beats
// count as one, and at most 16 beats and 8 bars are counted.
std::uint64_t count_in_frames(std::uint32_t bars, float bpm, std::uint8_t beats_per_bar,
                              std::uint32_t rate) {
    const double tempo =
        std::isfinite(bpm) ? std::clamp(static_cast<double>(bpm), 20.0, 300.0) : 120.0;
    const double beats = beats_per_bar == 0 ? 1.0 : std::min<double>(beats_per_bar, 16);
    const double bars_counted = std::min<double>(bars, 8);
    return saturating_round(bars_counted * (static_cast<double>(rate) * 60.0 / tempo) * beats);
}

namespace {

struct StartedWriter {
    engine::TakeHandle handle;
    engine::RingProducer<float> producer;
};

// Creates the take file and its capture ring and starts the writer.
std::expected<StartedWriter, AudioError> start_writer(const std::filesystem::path& path,
                                                      std::uint32_t rate,
                                                      std::uint64_t input_channels) {
    const std::uint16_t take_channels = input_channels >= 2 ? 2 : 1;
    auto [producer, consumer] =
        engine::make_ring<float>(capture_ring_capacity(rate, input_channels));
    auto state = std::make_shared<engine::TakeState>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // The writer is created before its thread starts, so a failure here is returned to the caller
    // and leaves no thread behind.
    auto writer = TakeWriter::create(path, {.channels = take_channels, .sample_rate = rate},
                                     std::move(consumer), stop, state);
    if (!writer) {
        return std::unexpected(writer.error());
    }
    // The stop flag is shared by the handle, the writer and its thread, and the take state by the
    // handle and the writer. The producer goes back separately, for the capture that will fill the
    // ring.
    return StartedWriter{
        .handle = {.path = path,
                   .stop = stop,
                   .take = state,
                   .writer = engine::WriterThread::start(
                       [writer = std::move(*writer)]() mutable { return std::move(writer).run(); },
                       stop),
                   .channels = take_channels,
                   .sample_rate = rate},
        .producer = std::move(producer)};
}

// Installs the take in the engine, armed; undoes what it did on failure.
std::expected<void, AudioError> install(engine::Controller& controller,
                                        const std::shared_ptr<engine::TakeState>& state) {
    // The recorder goes in before the Record command, so recording is not switched on without a
    // take to receive it. If the command cannot be sent, the recorder is taken out again.
    if (auto installed = controller.swap_recorder(state); !installed) {
        return installed;
    }
    if (auto armed = controller.send(engine::command::Record{true}, engine::Criticality::Normal);
        !armed) {
        (void)controller.swap_recorder(nullptr);
        return armed;
    }
    return {};
}

// Undoes install in reverse. Results are ignored because the callers are already ending or
// abandoning the take and go on either way.
void uninstall(engine::Controller& controller) {
    (void)controller.send(engine::command::Record{false}, engine::Criticality::Normal);
    (void)controller.swap_recorder(nullptr);
}

}  // namespace

std::expected<DeviceTake, AudioError> start_device_take(audio::host::Host& host,
                                                        engine::Controller& controller,
                                                        const audio::host::DeviceRequest& input,
                                                        const std::filesystem::path& path,
                                                        Monitoring monitoring) {
    auto device = audio::host::choose_device(host, input.device_id, audio::host::Direction::Input);
    if (!device) {
        return std::unexpected(device.error());
    }
    auto setup = audio::host::choose_config(**device, input, audio::host::Direction::Input);
    if (!setup) {
        return std::unexpected(setup.error());
    }
    // Monitoring is set up only when the input runs at the engine's rate. With different rates the
    // take still starts, and RatesDiffer tells the caller why nothing is monitored.
    const MonitorUse monitor = monitoring == Monitoring::Off ? MonitorUse::Off
                               : setup->sample_rate == controller.sample_rate()
                                   ? MonitorUse::On
                                   : MonitorUse::RatesDiffer;
    auto started = start_writer(path, setup->sample_rate, setup->channels);
    if (!started) {
        return std::unexpected(started.error());
    }
    std::optional<engine::RingProducer<float>> monitor_producer;
    std::unique_ptr<engine::MonitorSource> monitor_source;
    if (monitor == MonitorUse::On) {
        // One second of interleaved stereo.
        auto [producer, consumer] = engine::make_ring<float>(setup->sample_rate);
        monitor_producer.emplace(std::move(producer));
        monitor_source = std::make_unique<engine::MonitorSource>(std::move(consumer));
    }
    auto stream = engine::open_input(host, input,
                                     engine::Capture{.ring = std::move(started->producer),
                                                     .take = started->handle.take,
                                                     .monitor = std::move(monitor_producer),
                                                     .device_channels = setup->channels,
                                                     .take_channels = started->handle.channels});
    if (!stream) {
        return abandoned(std::move(started->handle), stream.error());
    }
    DeviceTake take{
        .handle = std::move(started->handle), .input = std::move(*stream), .monitor = monitor};
    if (auto installed = install(controller, take.handle.take); !installed) {
        take.input.stream.reset();
        return abandoned(std::move(take.handle), installed.error());
    }
    if (monitor_source) {
        // The last step that can fail, and so the one with the most to undo: the engine, then the
        // stream, then the writer.
        if (auto monitored = controller.set_input_monitor(std::move(monitor_source), 1.0f);
            !monitored) {
            uninstall(controller);
            take.input.stream.reset();
            return abandoned(std::move(take.handle), monitored.error());
        }
    }
    return take;
}

std::expected<engine::FinishedTake, AudioError> finish_device_take(engine::Controller& controller,
                                                                   DeviceTake take) {
    uninstall(controller);
    if (take.monitor == MonitorUse::On) {
        (void)controller.set_input_monitor(nullptr, 0.0f);
    }
    // The stream stops before the writer's stop flag is raised, so the
    // writer drains every sample the input produced.
    take.input.stream.reset();
    return std::move(take.handle).finish();
}

std::filesystem::path silent_take_folder() {
    return std::filesystem::temp_directory_path() / fmt::format("sound-recordings-{}", ::getpid());
}

void SilentCapture::feed(Clock::time_point now) {
    static constexpr std::array<float, 1024> SILENCE{};
    // A time at or before the start adds nothing. It also must not reach the unsigned cast below,
    // where a negative count would become huge.
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start_);
    if (elapsed.count() <= 0) {
        return;
    }
    // Counted from the start of the take, so rounding does not add up from call to call. Dividing
    // to microseconds first keeps the product small: 10 ms is 10000000 ns, then 10000 µs, which
    // gives a hundredth of the rate.
    const std::uint64_t due =
        static_cast<std::uint64_t>(elapsed.count()) / 1000 * SILENT_TAKE_RATE / 1000000;
    // Silence goes out in pieces of at most 1024 frames: 2500 due frames become 1024, 1024 and
    // 452. If nothing new is due, the loop does not run.
    while (fed_frames_ < due) {
        const std::uint64_t frames = std::min<std::uint64_t>(due - fed_frames_, SILENCE.size());
        capture_.push(std::span(SILENCE).first(frames));
        fed_frames_ += frames;
    }
}

std::expected<SilentTake, AudioError> start_silent_take(engine::Controller& controller,
                                                        const std::filesystem::path& path,
                                                        SilentCapture::Clock::time_point now) {
    auto started = start_writer(path, SILENT_TAKE_RATE, 1);
    if (!started) {
        return std::unexpected(started.error());
    }
    SilentCapture capture(engine::Capture{.ring = std::move(started->producer),
                                          .take = started->handle.take,
                                          .monitor = std::nullopt,
                                          .device_channels = 1,
                                          .take_channels = 1},
                          now);
    if (auto installed = install(controller, started->handle.take); !installed) {
        return abandoned(std::move(started->handle), installed.error());
    }
    return SilentTake{.handle = std::move(started->handle), .capture = std::move(capture)};
}

std::expected<engine::FinishedTake, AudioError> finish_silent_take(
    engine::Controller& controller, SilentTake take, SilentCapture::Clock::time_point now) {
    // The take is fed up to now before it is disarmed, so the silence covers the time since feed
    // was last called.
    take.capture.feed(now);
    uninstall(controller);
    return std::move(take.handle).finish();
}

}  // namespace engine::record
