#pragma once
// What a running device stream reports to whoever holds it: the latency of
// the last period, the buffer underruns and overruns, and whether the
// device went away. Written by the stream's callbacks, read anywhere.

#include <atomic>
#include <cstdint>

#include <expected>
#include <string>

#include "sound/host/devices.hpp"
#include "sound/host/host.hpp"

namespace engine {

struct StreamStatus {
    std::atomic<std::uint64_t> latency_ns{0};
    std::atomic<std::uint64_t> xruns{0};
    std::atomic<bool> device_lost{false};
};

// The error callback of every stream: device loss and xruns are counted
// (one atomic operation, nothing logged); anything else is logged as a
// warning under "audio". The stream is never stopped or rebuilt here.
void on_stream_error(StreamStatus& status, const audio::host::HostError& error);

// Nanoseconds from the first instant to the second; 0 when the second
// comes first.
inline std::uint64_t elapsed_ns(std::uint64_t from, std::uint64_t to) {
    return to >= from ? to - from : 0;
}

// What both stream openers share: the host's configuration of a setup, the
// built stream started (the host's failures as audio errors; a stream that
// does not start is dropped), and the device's name (empty when unreadable).
audio::host::StreamConfig stream_config(const audio::host::StreamSetup& setup);
std::expected<audio::host::StreamPtr, audio::AudioError> started(
    audio::host::Result<audio::host::StreamPtr> built);
std::string device_name(const audio::host::Device& device);

}  // namespace engine
