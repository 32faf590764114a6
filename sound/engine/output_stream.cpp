/*
 * Opens the playback stream: it picks a device and a configuration, creates an engine for that
 * rate and moves the engine into the stream's data callback. The caller gets the other half, the
 * controller and the tap. One StreamStatus is shared by the data callback, the error callback and
 * the returned handle. A step that fails returns its error before the later ones run.
 */
#include "sound/engine/output_stream.hpp"

#include <utility>

#include "base/expected.hpp"
#include "sound/engine/engine.hpp"

namespace engine {

namespace {

constexpr std::uint64_t DEFAULT_BLOCK = 1024;

}  // namespace

std::expected<OutputStream, audio::AudioError> open_output(
    audio::host::Host& host, const audio::host::DeviceRequest& request) {
    const audio::host::DevicePtr device = VANTRO_TRY(
        audio::host::choose_device(host, request.device_id, audio::host::Direction::Output));
    const audio::host::StreamSetup setup =
        VANTRO_TRY(audio::host::choose_config(*device, request, audio::host::Direction::Output));
    // With no buffer size chosen the engine is created with 1024, while the returned buffer_frames
    // stays empty.
    engine::EngineParts parts =
        engine::Engine::create(setup.sample_rate, setup.buffer_frames.value_or(DEFAULT_BLOCK));
    auto status = std::make_shared<StreamStatus>();
    auto render = [engine = std::move(parts.engine)](std::span<float> samples,
                                                     std::uint64_t channels) mutable {
        engine.process(samples, static_cast<std::size_t>(channels));
    };
    audio::host::StreamPtr stream = VANTRO_TRY(started(device->build_output_stream(
        stream_config(setup),
        OutputFeed(std::move(render), status, setup.sample_format, setup.channels),
        [status](const audio::host::HostError& error) { on_stream_error(*status, error); })));
    return OutputStream{std::move(stream),    std::move(parts.controller),
                        std::move(parts.tap), device_name(*device),
                        setup.buffer_frames,  setup.sample_rate,
                        setup.channels,       std::move(status)};
}

}  // namespace engine
