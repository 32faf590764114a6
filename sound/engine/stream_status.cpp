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

}  // namespace audio
