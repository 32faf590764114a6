#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "sound/document/effect.hpp"
#include "sound/dsp/delay/delay_line.hpp"
#include "sound/dsp/processor.hpp"

namespace dsp {

enum class ModDelayMode : std::uint8_t { Chorus, Flanger };

// Chorus and flanger: short delays swept by a sine LFO, each channel a
// quarter cycle behind the one before.
class ModDelayProcessor final : public Processor {
public:
    using Settings = std::variant<session::Chorus, session::Flanger>;

    // `settings` must be sanitised; one line for each of `channels` (1..8).
    ModDelayProcessor(const Settings& settings, float sample_rate, std::size_t channels);

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override;
    bool set_param(std::uint64_t index, float value) override;

    ModDelayMode mode() const { return static_cast<ModDelayMode>(settings_.index()); }

private:
    std::vector<DelayLine> lines_;
    std::array<float, MAX_CHANNELS> feedback_memories_{};
    Settings settings_;
    float sample_rate_;
    float phase_ = 0.0f;
};

// A chain of first-order all-pass stages whose corner sweeps 200 to 2000 Hz.
// The coefficient is recomputed every 16 frames counted from the start of
// each call.
class PhaserProcessor final : public Processor {
public:
    static constexpr std::size_t MOST_STAGES = 12;

    // `settings` must be sanitised.
    PhaserProcessor(const session::Phaser& settings, float sample_rate);

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override;
    bool set_param(std::uint64_t index, float value) override;

private:
    float coefficient_at_phase() const;

    std::array<std::array<float, MOST_STAGES>, MAX_CHANNELS> stage_states_{};
    std::array<float, MAX_CHANNELS> feedback_memories_{};
    session::Phaser settings_;
    float sample_rate_;
    float phase_ = 0.0f;
    float coefficient_ = 0.0f;
};

}  // namespace dsp
