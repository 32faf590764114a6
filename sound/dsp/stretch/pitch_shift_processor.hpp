#pragma once

#include <cstdint>
#include <vector>

#include "sound/document/effect.hpp"
#include "sound/dsp/processor.hpp"
#include "sound/dsp/stretch/stretch.hpp"

namespace dsp {

// The stretch engine in streaming mode: higher or lower without a change
// of length, delayed by the engine's block.
class PitchShiftProcessor final : public Processor {
public:
    // Frames handed to the engine per step.
    static constexpr std::size_t CHUNK_FRAMES = 1024;

    // `settings` must be sanitised; the engine runs `channels` (1..8)
    // channels and leaves a list with fewer untouched.
    PitchShiftProcessor(const session::PitchShift& settings, float sample_rate,
                        std::size_t channels);

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override;
    std::uint64_t latency() const override;
    bool set_param(std::uint64_t index, float value) override;

private:
    void retune();
    void process_chunk(ChannelList channels, std::uint64_t start, std::size_t frames);

    session::PitchShift settings_;
    std::size_t channels_;
    stretch::UniqueHandle engine_;
    std::vector<float> input_;
    std::vector<float> output_;
};

}  // namespace dsp
