/*
 * Sorts the errors of a running stream into the shared status or the log, and takes a device setup
 * through configuration to a started stream. The status fields are independent of each other and
 * guard no other data, so relaxed atomic operations are enough.
 */
#include "sound/engine/stream_status.hpp"

#include "base/log.hpp"

namespace engine {

void on_stream_error(StreamStatus& status, const audio::host::HostError& error) {
    // The kinds that mean "no device" to an opener mean the device is gone
    // to a running stream.
    if (audio::host::audio_error_class(error.kind) == audio::host::AudioErrorClass::NoDevice) {
        // Nothing here clears the flag again: once lost, the device stays lost for this status.
        status.device_lost.store(true, std::memory_order_relaxed);
    } else if (error.kind == audio::host::ErrorKind::Xrun) {
        status.xruns.fetch_add(1, std::memory_order_relaxed);
    } else {
        base::log::warn("audio", "audio stream: {}", error.text());
    }
}

audio::host::StreamConfig stream_config(const audio::host::StreamSetup& setup) {
    return {setup.channels, setup.sample_rate, setup.buffer_frames, setup.sample_format};
}

std::expected<audio::host::StreamPtr, audio::AudioError> started(
    audio::host::Result<audio::host::StreamPtr> built) {
    if (!built) {
        return std::unexpected(audio::host::map_host_error(built.error()));
    }
    audio::host::StreamPtr stream = std::move(*built);
    // On a failed start the early return lets `stream` go out of scope, so no caller gets one that
    // was built but is not running.
    if (auto start = stream->start(); !start) {
        return std::unexpected(audio::host::map_host_error(start.error()));
    }
    return stream;
}

std::string device_name(const audio::host::Device& device) {
    auto name = device.name();
    return name ? std::move(*name) : std::string();
}

}  // namespace engine
