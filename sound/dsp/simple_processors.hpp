#pragma once

#include <array>
#include <cstdint>

#include "sound/document/effect.hpp"
#include "sound/dsp/processor.hpp"

// Small processors without memory beyond a gain or a tone filter. Settings
// must be sanitised.
namespace dsp {

// A click-free volume: a change ramps linearly over the whole of the next
// call. Every channel of the list is processed.
class GainProcessor final : public Processor {
public:
    explicit GainProcessor(const session::Gain& settings);

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override;
    bool set_param(std::uint64_t index, float value) override;

private:
    float target() const { return db_to_gain(settings_.db); }

    session::Gain settings_;
    // The linear gain reached at the end of the last call.
    float current_;
};

// Negates every sample of every channel of the list while on.
class InvertProcessor final : public Processor {
public:
    explicit InvertProcessor(const session::Invert& settings) : settings_(settings) {}

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override {}
    bool set_param(std::uint64_t index, float value) override;

private:
    session::Invert settings_;
};

// Soft clipping by tanh, normalised so that full scale maps to 0.7, then a
// one-pole tone low-pass.
class DistortionProcessor final : public Processor {
public:
    DistortionProcessor(const session::Distortion& settings, float sample_rate);

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override { tone_states_ = {}; }
    bool set_param(std::uint64_t index, float value) override;

private:
    std::array<float, MAX_CHANNELS> tone_states_{};
    session::Distortion settings_;
    float sample_rate_;
};

// Mono, swapped, one-sided or widened left and right (channels 0 and 1).
class ChannelMixerProcessor final : public Processor {
public:
    explicit ChannelMixerProcessor(const session::ChannelMixer& settings) : settings_(settings) {}

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override {}
    bool set_param(std::uint64_t index, float value) override;

private:
    session::ChannelMixer settings_;
};

}  // namespace dsp
