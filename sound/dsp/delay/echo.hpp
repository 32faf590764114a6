#pragma once

#include <cstdint>
#include <vector>

#include "sound/document/effect.hpp"
#include "sound/dsp/delay/delay_line.hpp"
#include "sound/dsp/processor.hpp"

namespace dsp {

// One feedback delay per channel; on exactly two channels the repeats can
// bounce between the sides, starting left.
class EchoProcessor final : public Processor {
public:
    // `settings` must be sanitised; one line for each of `channels` (1..8).
    EchoProcessor(const session::Echo& settings, float sample_rate, std::size_t channels);

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override;
    bool set_param(std::uint64_t index, float value) override;

private:
    std::vector<DelayLine> lines_;
    session::Echo settings_;
    float sample_rate_;
};

}  // namespace dsp
