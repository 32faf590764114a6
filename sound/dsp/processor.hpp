#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dsp {

// The channels a processor transforms in place: entry i is channel i.
// Callers guarantee that every channel holds at least `end` frames.
using ChannelList = std::span<const std::span<float>>;

// The most channels that kinds with per-channel state handle; later
// channels pass through.
inline constexpr std::size_t MAX_CHANNELS = 8;

// A live effect: built with every buffer it will ever need on a preparing
// thread, then owned by one user (the audio thread through an installed
// graph, or an offline step) that calls it one operation at a time.
// `process`, `reset` and `set_param` allocate nothing, take no lock and
// never block.
class Processor {
public:
    virtual ~Processor() = default;

    // Transforms frames start..end (end exclusive) in place. Consecutive
    // calls over consecutive ranges behave like one call over the joined
    // range unless a kind says otherwise.
    virtual void process(ChannelList channels, std::uint64_t start, std::uint64_t end) = 0;
    // Clears signal memory (delay lines, filter states, envelopes); keeps
    // parameters, write positions and oscillator phases.
    virtual void reset() = 0;
    // Frames of delay the processor adds.
    virtual std::uint64_t latency() const { return 0; }
    // Parameter `index` of the session setting the processor was built
    // from, limited to its range and applied at once. False, changing
    // nothing, for an index the setting does not have.
    virtual bool set_param(std::uint64_t index, float value) = 0;
};

// 10^(dB/20), with -144 dB or less giving exactly 0.
inline float db_to_gain(float db) {
    return db <= -144.0f ? 0.0f : std::pow(10.0f, db / 20.0f);
}

// db_to_gain of every value, in place, several values at a time and without
// a library call each: for the per-frame gains of automation and dynamics.
// Within one float step of db_to_gain (for levels up to 1000 dB).
void db_to_gains(std::span<float> values);

// A detector's level of a peak magnitude in dB; magnitudes at or below 1e-8
// read as -160 dB.
inline float level_db(float peak) {
    return peak > 1e-8f ? 20.0f * std::log10(peak) : -160.0f;
}

// level_db of every peak (a magnitude up to loudest_input), in place,
// several at a time and without a library call each. Within two float steps
// of level_db.
void levels_db(std::span<float> peaks);

// The one-pole smoothing coefficient of a time constant in milliseconds.
inline float time_coefficient(float milliseconds, float sample_rate) {
    return std::exp(-1.0f / (sample_rate * std::max(milliseconds, 0.01f) * 0.001f));
}

// Moves `value` towards `target` by a one-pole smoother's coefficient.
inline float smooth_towards(float value, float target, float coefficient) {
    return (value - target) * coefficient + target;
}

// The largest magnitude among the first `count` channels at `frame`,
// ignoring samples that are not a number; 0 when none is left.
inline float frame_peak(ChannelList channels, std::size_t count, std::uint64_t frame) {
    float peak = 0.0f;
    for (std::size_t c = 0; c < count; ++c) {
        const float magnitude = std::abs(channels[c][frame]);
        if (magnitude > peak) {
            peak = magnitude;
        }
    }
    return peak;
}

// The channels a kind with per-channel state processes.
inline std::size_t processed_channels(ChannelList channels) {
    return std::min(channels.size(), MAX_CHANNELS);
}

// The largest magnitude a kind with state takes in: 16 (+24 dBFS), louder
// than any real signal yet small enough that whatever a kind keeps of it
// (an echo's feedback, a reverb's tail, a leveler's mean power) has died
// away within that kind's own decay.
inline constexpr float LOUDEST_INPUT = 16.0f;

// A sample made safe to keep in a state: one that is not finite becomes
// silence and the others are limited to +-loudest_input. A single NaN or
// infinity in a filter, an envelope or a delay line would otherwise stay
// there until a reset, and a huge finite one would ring on for seconds.
inline float limited(float sample) {
    return std::isfinite(sample) ? std::clamp(sample, -LOUDEST_INPUT, LOUDEST_INPUT) : 0.0f;
}

// limited() over frames start..end of the first `count` channels, in place.
inline void limit_input(ChannelList channels, std::size_t count, std::uint64_t start,
                        std::uint64_t end) {
    for (std::size_t c = 0; c < count; ++c) {
        for (float& sample : channels[c].subspan(start, end - start)) {
            sample = limited(sample);
        }
    }
}

}  // namespace dsp
