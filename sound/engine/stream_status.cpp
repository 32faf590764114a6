#include "sound/engine/stream_status.hpp"

#include "base/log.hpp"

namespace audio {

void on_stream_error(StreamStatus& status, const host::HostError& error) {
    // The kinds that mean "no device" to an opener mean the device is gone
    // to a running stream.
    if (host::audio_error_class(error.kind) == host::AudioErrorClass::NoDevice) {
        status.device_lost.store(true, std::memory_order_relaxed);
    } else if (error.kind == host::ErrorKind::Xrun) {
        status.xruns.fetch_add(1, std::memory_order_relaxed);
    } else {
        base::log::warn("audio", "audio stream: {}", error.text());
    }
}

host::StreamConfig stream_config(const StreamSetup& setup) {
    return {setup.channels, setup.sample_rate, setup.buffer_frames, setup.sample_format};
}

std::expected<host::StreamPtr, AudioError> started(host::Result<host::StreamPtr> built) {
    if (!built) {
        return std::unexpected(map_host_error(built.error()));
    }
    host::StreamPtr stream = std::move(*built);
    if (auto start = stream->start(); !start) {
        return std::unexpected(map_host_error(start.error()));
    }
    return stream;
}

std::string device_name(const host::Device& device) {
    auto name = device.name();
    return name ? std::move(*name) : std::string();
}

}  // namespace audio
