#include "sound/engine/output_stream.hpp"

#include <utility>

#include "base/expected.hpp"
#include "sound/engine/engine.hpp"

namespace audio {

namespace {

constexpr std::uint64_t DEFAULT_BLOCK = 1024;

}  // namespace

std::expected<OutputStream, AudioError> open_output(host::Host& host,
                                                    const DeviceRequest& request) {
    const host::DevicePtr device =
        VANTRO_TRY(choose_device(host, request.device_id, Direction::Output));
    const StreamSetup setup = VANTRO_TRY(choose_config(*device, request, Direction::Output));
    engine::EngineParts parts =
        engine::Engine::create(setup.sample_rate, setup.buffer_frames.value_or(DEFAULT_BLOCK));
    auto status = std::make_shared<StreamStatus>();
    auto render = [engine = std::move(parts.engine)](std::span<float> samples,
                                                     std::uint64_t channels) mutable {
        engine.process(samples, static_cast<std::size_t>(channels));
    };
    host::StreamPtr stream = VANTRO_TRY(started(device->build_output_stream(
        stream_config(setup),
        OutputFeed(std::move(render), status, setup.sample_format, setup.channels),
        [status](const host::HostError& error) { on_stream_error(*status, error); })));
    return OutputStream{std::move(stream),    std::move(parts.controller),
                        std::move(parts.tap), device_name(*device),
                        setup.buffer_frames,  setup.sample_rate,
                        setup.channels,       std::move(status)};
}

}  // namespace audio
