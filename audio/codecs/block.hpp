#pragma once
// Decoded samples on their way into the output channels.

#include <cstdint>
#include <span>
#include <vector>

namespace codec {

// Planar float samples decoded from one or more packets.
struct Block {
    std::span<const float* const> channels{};
    std::uint64_t frames = 0;
    std::uint32_t sample_rate = 0;
};

// Appends the samples with every NaN and infinity replaced by silence.
void append_finite(std::vector<float>& channel, std::span<const float> samples);

}  // namespace codec
