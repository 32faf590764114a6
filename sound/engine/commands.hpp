#pragma once
// What the UI thread and the audio thread pass each other: commands on the
// command ring, replaced objects back on the return ring, the transport
// state the audio thread publishes, and the record gate of a take.

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <variant>

#include "sound/engine/graph.hpp"
#include "sound/engine/spsc_ring.hpp"

namespace engine {

// Transport state the audio thread writes and anyone reads.
struct Shared {
    std::atomic<std::uint64_t> position{0};
    std::atomic<std::uint64_t> callbacks{0};
    std::atomic<std::uint64_t> dropped_frames{0};
    std::atomic<bool> playing{false};
    std::atomic<bool> recording{false};
    std::atomic<bool> count_in_active{false};
};

// The record gate and counters of one take, shared by the recorder, the
// audio thread, the input callback and the recording writer.
struct TakeState {
    std::atomic<std::uint64_t> start_frame{0};
    std::atomic<std::uint64_t> overrun_frames{0};
    std::atomic<std::uint32_t> input_peak_left{0};  // f32 bit patterns
    std::atomic<std::uint32_t> input_peak_right{0};
    std::atomic<bool> active{false};
    std::atomic<bool> started{false};
    std::atomic<bool> writer_failed{false};
};

// The consumer end of the input-monitor ring: interleaved left and right.
using MonitorSource = RingConsumer<float>;

struct ClickConfig {
    float bpm = 120.0f;
    float volume = 1.0f;
    std::uint8_t beats_per_bar = 4;
};

// A frame span given with a command; `present` false means none.
struct SpanArgument {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool present = false;
};

// Indexes travel as 32 bits so that every command fits in 32 bytes; an
// index past that is out of range of any graph and stays so.
inline std::uint32_t narrow_index(std::uint64_t index) {
    return index > std::numeric_limits<std::uint32_t>::max()
               ? std::numeric_limits<std::uint32_t>::max()
               : static_cast<std::uint32_t>(index);
}

namespace command {
struct SwapGraph {
    std::unique_ptr<Graph> graph;
};
struct Play {};
struct Stop {};
struct Seek {
    std::uint64_t frame;
};
// Flat rather than a SpanArgument and a flag, which would not fit in 32
// bytes with the variant's tag.
struct LoopSpan {
    std::uint64_t start;
    std::uint64_t end;
    bool has_span;
    bool loop_on;

    SpanArgument span() const { return {start, end, has_span}; }
};
struct PunchSpan {
    SpanArgument span;
};
struct Record {
    bool armed;
};
struct SwapRecorder {
    std::shared_ptr<TakeState> take;  // none: no recorder
};
struct InputMonitor {
    float gain;
    std::unique_ptr<MonitorSource> source;  // none: no monitor
};
struct Locate {
    std::uint64_t frame;
};
struct TrackVolume {
    std::uint32_t track;
    float volume_db;
};
struct TrackPan {
    std::uint32_t track;
    float pan;
};
struct TrackMute {
    std::uint32_t track;
    bool mute;
};
struct TrackSolo {
    std::uint32_t track;
    bool solo;
};
struct MasterVolume {
    float volume_db;
};
struct EffectParam {
    std::uint32_t track;
    std::uint32_t insert;
    std::uint32_t param;
    float value;
};
struct Metronome {
    bool on;
    ClickConfig click;
};
struct CountIn {
    ClickConfig click;
    std::uint64_t frames;
};
}  // namespace command

// The eighteen kinds, in their numbering.
using Command =
    std::variant<command::SwapGraph, command::Play, command::Stop, command::Seek, command::LoopSpan,
                 command::PunchSpan, command::Record, command::SwapRecorder, command::InputMonitor,
                 command::Locate, command::TrackVolume, command::TrackPan, command::TrackMute,
                 command::TrackSolo, command::MasterVolume, command::EffectParam,
                 command::Metronome, command::CountIn>;
static_assert(std::variant_size_v<Command> == 18);
static_assert(sizeof(Command) == 32, "the command ring holds commands by value in 32 bytes");

// An object the engine replaced, going back to be freed off the audio thread.
using Retired = std::variant<std::unique_ptr<Graph>, std::shared_ptr<TakeState>,
                             std::unique_ptr<MonitorSource>>;

inline constexpr std::size_t COMMAND_RING_CAPACITY = 256;
inline constexpr std::size_t RETURN_RING_CAPACITY = 64;

}  // namespace engine
