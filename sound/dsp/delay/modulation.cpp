#include "sound/dsp/delay/modulation.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sound/dsp/effects/live_params.hpp"

namespace dsp {

namespace {

constexpr float TWO_PI = 6.2831855f;

// The fractional part of phase + step. The sum stays below 2 for any step
// the processors take, so the library floor (a call on x86-64 without
// SSE4.1) runs only for other values; both give the same result.
float advanced_phase(float phase, float step) {
    const float next = phase + step;
    if (next >= 0.0f && next < 1.0f) {
        return next;
    }
    return next >= 1.0f && next < 2.0f ? next - 1.0f : next - std::floor(next);
}

constexpr std::uint32_t MOST_VOICES = 6;

// What one call of a modulated delay runs with.
struct Sweep {
    std::uint32_t voices;
    float base_ms;
    float sweep_ms;
    float feedback;
    // LFO cycles per frame.
    float step;
    float mix;
    float dry;
    float frames_per_ms;
    // Voice v's LFO runs v / voices of a cycle ahead.
    std::array<float, MOST_VOICES> voice_offsets;
};

Sweep sweep_with(std::uint32_t voices, float base_ms, float sweep_ms, float feedback, float rate_hz,
                 float mix, float sample_rate) {
    const float limited_mix = std::clamp(mix, 0.0f, 1.0f);
    Sweep sweep{voices,
                base_ms,
                sweep_ms,
                feedback,
                std::clamp(rate_hz, 0.01f, 10.0f) / sample_rate,
                limited_mix,
                1.0f - 0.5f * limited_mix,
                sample_rate / 1000.0f,
                {}};
    for (std::uint32_t v = 0; v < voices; ++v) {
        sweep.voice_offsets[v] = static_cast<float>(v) / static_cast<float>(voices);
    }
    return sweep;
}

Sweep sweep_of(const session::Chorus& chorus, float sample_rate) {
    return sweep_with(std::clamp<std::uint32_t>(chorus.voices, 1, MOST_VOICES), 20.0f,
                      8.0f * std::clamp(chorus.depth, 0.0f, 1.0f), 0.0f, chorus.rate_hz, chorus.mix,
                      sample_rate);
}

Sweep sweep_of(const session::Flanger& flanger, float sample_rate) {
    return sweep_with(1, 1.0f, 4.0f * std::clamp(flanger.depth, 0.0f, 1.0f),
                      std::clamp(flanger.feedback, -0.95f, 0.95f), flanger.rate_hz, flanger.mix,
                      sample_rate);
}

// Frames of a channel taken at a time: the LFO's delays for all of them
// first, then the frames in order through the line, so that the sine calls
// do not stall the line's chain of writes and reads.
constexpr std::size_t CHUNK_FRAMES = 64;

// Each voice's delay in frames for the chunk's frames, from the channel's LFO
// phase at each frame.
void fill_delays(std::span<const float> channel_phases, const Sweep& sweep,
                 std::array<std::array<float, CHUNK_FRAMES>, MOST_VOICES>& delays) {
    for (std::uint32_t v = 0; v < sweep.voices; ++v) {
        for (std::size_t i = 0; i < channel_phases.size(); ++i) {
            const float lfo = std::sin(TWO_PI * (channel_phases[i] + sweep.voice_offsets[v]));
            const float delay_ms = (lfo * 0.5f + 0.5f) * sweep.sweep_ms + sweep.base_ms;
            delays[v][i] = delay_ms * sweep.frames_per_ms;
        }
    }
}

// Runs one channel of a modulated delay from LFO phase `phase`; returns the
// phase reached.
float run_channel(std::span<float> samples, DelayLine& line, float& memory, float channel_offset,
                  const Sweep& sweep, float phase) {
    const float voices = static_cast<float>(sweep.voices);
    std::array<float, CHUNK_FRAMES> channel_phases;
    std::array<std::array<float, CHUNK_FRAMES>, MOST_VOICES> delays;
    for (std::size_t at = 0; at < samples.size(); at += CHUNK_FRAMES) {
        const std::size_t frames = std::min(CHUNK_FRAMES, samples.size() - at);
        for (std::size_t i = 0; i < frames; ++i) {
            phase = advanced_phase(phase, sweep.step);
            channel_phases[i] = phase + channel_offset;
        }
        fill_delays(std::span(channel_phases).first(frames), sweep, delays);
        for (std::size_t i = 0; i < frames; ++i) {
            float& sample = samples[at + i];
            const float x = sample;
            line.write(memory * sweep.feedback + x);
            float sum = 0.0f;
            for (std::uint32_t v = 0; v < sweep.voices; ++v) {
                sum += line.read(delays[v][i]);
            }
            memory = sum / voices;
            sample = memory * sweep.mix + x * sweep.dry;
        }
    }
    return phase;
}

std::size_t mod_line_length(float sample_rate) {
    return static_cast<std::size_t>(std::floor(0.06f * sample_rate)) + 4;
}

}  // namespace

ModDelayProcessor::ModDelayProcessor(const Settings& settings, float sample_rate,
                                     std::size_t channels)
    : lines_(channels, DelayLine(mod_line_length(sample_rate))),
      settings_(settings),
      sample_rate_(sample_rate) {}

void ModDelayProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    const std::size_t count = std::min({channels.size(), lines_.size(), MAX_CHANNELS});
    limit_input(channels, count, start, end);
    const Sweep sweep =
        std::visit([this](const auto& s) { return sweep_of(s, sample_rate_); }, settings_);
    // Channels one after the other, each replaying the same LFO phases, so
    // that a channel's line and memory stay at hand through its frames.
    float phase = phase_;
    for (std::size_t c = 0; c < count; ++c) {
        phase = run_channel(channels[c].subspan(start, end - start), lines_[c],
                            feedback_memories_[c], 0.25f * static_cast<float>(c), sweep, phase_);
    }
    if (count == 0) {
        for (std::uint64_t frame = start; frame < end; ++frame) {
            phase = advanced_phase(phase, sweep.step);
        }
    }
    phase_ = phase;
}

void ModDelayProcessor::reset() {
    for (DelayLine& line : lines_) {
        line.clear();
    }
    feedback_memories_ = {};
}

bool ModDelayProcessor::set_param(std::uint64_t index, float value) {
    return std::visit([index, value](auto& s) { return set_live_param(s, index, value); },
                      settings_);
}

PhaserProcessor::PhaserProcessor(const session::Phaser& settings, float sample_rate)
    : settings_(settings), sample_rate_(sample_rate) {}

float PhaserProcessor::coefficient_at_phase() const {
    const float sweep = std::sin(TWO_PI * phase_) * 0.5f + 0.5f;
    const float corner = std::min(200.0f * std::pow(10.0f, sweep), 0.45f * sample_rate_);
    const float t = std::tan(std::numbers::pi_v<float> * corner / sample_rate_);
    return (t - 1.0f) / (t + 1.0f);
}

void PhaserProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    limit_input(channels, processed_channels(channels), start, end);
    const std::uint32_t stages = std::clamp<std::uint32_t>(settings_.stages, 2, 12);
    const float feedback = std::clamp(settings_.feedback, 0.0f, 0.95f);
    const float mix = std::clamp(settings_.mix, 0.0f, 1.0f);
    const float dry = 1.0f - 0.5f * mix;
    const float step = std::clamp(settings_.rate_hz, 0.01f, 10.0f) / sample_rate_;
    const std::size_t count = processed_channels(channels);
    for (std::uint64_t frame = start; frame < end; ++frame) {
        phase_ = advanced_phase(phase_, step);
        if ((frame - start) % 16 == 0) {
            coefficient_ = coefficient_at_phase();
        }
        const float a = coefficient_;
        for (std::size_t c = 0; c < count; ++c) {
            float& sample = channels[c][frame];
            const float x = sample;
            float z = feedback_memories_[c] * feedback + x;
            for (std::uint32_t s = 0; s < stages; ++s) {
                float& state = stage_states_[c][s];
                const float y = a * z + state;
                state = z - a * y;
                z = y;
            }
            feedback_memories_[c] = z;
            sample = z * mix * 0.5f + x * dry;
        }
    }
}

void PhaserProcessor::reset() {
    stage_states_ = {};
    feedback_memories_ = {};
}

bool PhaserProcessor::set_param(std::uint64_t index, float value) {
    return set_live_param(settings_, index, value);
}

}  // namespace dsp
