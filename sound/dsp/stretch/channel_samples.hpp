#pragma once

#include <cstddef>
#include <cstdint>

namespace dsp::stretch {

// The samples of several channels in memory: sample f of channel c at
// starts[c][f * step]. Interleaved frames start channel c at their element c
// with the channel count as the step; channels kept apart have a step of 1.
template <typename T>
struct ChannelSamples {
    T* const* starts = nullptr;
    std::size_t step = 1;

    T& at(std::size_t frame, std::size_t channel) const { return starts[channel][frame * step]; }
};

}  // namespace dsp::stretch
