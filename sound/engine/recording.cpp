#include "sound/engine/recording.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "sound/engine/take_writer.hpp"

namespace record {
namespace {

using audio::AudioError;

constexpr float kRingSeconds = 10.0f;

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

// A take that could not start: its writer is stopped and joined, leaving a
// file with a complete header and no samples.
std::unexpected<AudioError> abandoned(engine::TakeHandle handle, AudioError error) {
    handle.stop->store(true, std::memory_order_release);
    handle.writer.reset();
    return std::unexpected(std::move(error));
}

}  // namespace

std::size_t capture_ring_capacity(std::uint32_t input_rate, std::uint64_t input_channels) {
    const auto seconds = static_cast<std::size_t>(static_cast<float>(input_rate) * kRingSeconds);
    return input_channels >= 2 ? seconds * 2 : seconds;
}

std::filesystem::path take_file_path(const std::filesystem::path& folder, std::string_view word,
                                     const std::tm& local_time) {
    const std::string stem = take_stem(word, local_time);
    std::filesystem::path path = folder / (stem + ".wav");
    for (std::uint64_t counter = 2; std::filesystem::exists(path); ++counter) {
        path = folder / fmt::format("{} {}.wav", stem, counter);
    }
    return path;
}

std::uint64_t count_in_frames(std::uint32_t bars, float bpm, std::uint8_t beats_per_bar,
                              std::uint32_t rate) {
    const double tempo =
        std::isfinite(bpm) ? std::clamp(static_cast<double>(bpm), 20.0, 300.0) : 120.0;
    const double beats = beats_per_bar == 0 ? 1.0 : std::min<double>(beats_per_bar, 16);
    const double bars_counted = std::min<double>(bars, 8);
    return saturating_round(bars_counted * (static_cast<double>(rate) * 60.0 / tempo) * beats);
}

std::expected<DeviceTake, AudioError> start_device_take(audio::host::Host& host,
                                                        engine::Controller& controller,
                                                        const audio::DeviceRequest& input,
                                                        const std::filesystem::path& path) {
    auto device = audio::choose_device(host, input.device_id, audio::Direction::Input);
    if (!device) {
        return std::unexpected(device.error());
    }
    auto setup = audio::choose_config(**device, input, audio::Direction::Input);
    if (!setup) {
        return std::unexpected(setup.error());
    }
    const std::uint64_t device_channels = setup->channels;
    const std::uint16_t take_channels = device_channels >= 2 ? 2 : 1;
    auto [producer, consumer] =
        engine::make_ring<float>(capture_ring_capacity(setup->sample_rate, device_channels));
    auto state = std::make_shared<engine::TakeState>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto writer =
        TakeWriter::create(path, {.channels = take_channels, .sample_rate = setup->sample_rate},
                           std::move(consumer), stop, state);
    if (!writer) {
        return std::unexpected(writer.error());
    }
    engine::TakeHandle handle{
        .path = path,
        .stop = stop,
        .take = state,
        .writer = engine::WriterThread::start(
            [writer = std::move(*writer)]() mutable { return std::move(writer).run(); }),
        .channels = take_channels,
        .sample_rate = setup->sample_rate};
    auto stream = audio::open_input(host, input,
                                    audio::Capture{.ring = std::move(producer),
                                                   .take = state,
                                                   .monitor = std::nullopt,
                                                   .device_channels = device_channels,
                                                   .take_channels = take_channels});
    if (!stream) {
        return abandoned(std::move(handle), stream.error());
    }
    DeviceTake take{.handle = std::move(handle), .input = std::move(*stream)};
    if (auto installed = controller.swap_recorder(state); !installed) {
        take.input.stream.reset();
        return abandoned(std::move(take.handle), installed.error());
    }
    if (auto armed = controller.send(engine::command::Record{true}, engine::Criticality::Normal);
        !armed) {
        (void)controller.swap_recorder(nullptr);
        take.input.stream.reset();
        return abandoned(std::move(take.handle), armed.error());
    }
    return take;
}

std::expected<engine::FinishedTake, AudioError> finish_device_take(engine::Controller& controller,
                                                                   DeviceTake take) {
    (void)controller.send(engine::command::Record{false}, engine::Criticality::Normal);
    (void)controller.swap_recorder(nullptr);
    // The stream stops before the writer's stop flag is raised, so the
    // writer drains every sample the input produced.
    take.input.stream.reset();
    return std::move(take.handle).finish();
}

}  // namespace record
