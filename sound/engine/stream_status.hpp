#pragma once
// What a running device stream reports to whoever holds it: the latency of
// the last period, the buffer underruns and overruns, and whether the
// device went away. Written by the stream's callbacks, read anywhere.

#include <atomic>
#include <cstdint>

#include "sound/host/host.hpp"

namespace audio {

struct StreamStatus {
    std::atomic<std::uint64_t> latency_ns{0};
    std::atomic<std::uint64_t> xruns{0};
    std::atomic<bool> device_lost{false};
};

// The error callback of every stream: device loss and xruns are counted
// (one atomic operation, nothing logged); anything else is logged as a
// warning under "audio". The stream is never stopped or rebuilt here.
void on_stream_error(StreamStatus& status, const host::HostError& error);

// Nanoseconds from the first instant to the second; 0 when the second
// comes first.
inline std::uint64_t elapsed_ns(std::uint64_t from, std::uint64_t to) {
    return to >= from ? to - from : 0;
}

}  // namespace audio
