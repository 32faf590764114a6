#pragma once

#include <array>
#include <cstdint>

#include "sound/document/effect.hpp"
#include "sound/dsp/delay/delay_line.hpp"
#include "sound/dsp/processor.hpp"

namespace dsp {

// An eight-line feedback delay network on the mono sum of channels 0 and 1,
// written back to those two channels; later channels pass through.
class ReverbProcessor final : public Processor {
public:
    static constexpr std::size_t LINE_COUNT = 8;

    // `settings` must be sanitised.
    ReverbProcessor(const session::Reverb& settings, float sample_rate);

    void process(ChannelList channels, std::uint64_t start, std::uint64_t end) override;
    void reset() override;
    bool set_param(std::uint64_t index, float value) override;

private:
    // Line delays and gains follow the room size.
    void derive_lines();
    using Taps = std::array<DelayLine::Tap, LINE_COUNT>;
    [[gnu::always_inline]] std::array<float, LINE_COUNT> read_lines(const Taps& taps,
                                                                    float damping);

    std::array<DelayLine, LINE_COUNT> lines_;
    DelayLine predelay_;
    session::Reverb settings_;
    std::array<float, LINE_COUNT> line_delays_{};
    std::array<float, LINE_COUNT> line_gains_{};
    std::array<float, LINE_COUNT> damping_states_{};
    float sample_rate_;
};

}  // namespace dsp
