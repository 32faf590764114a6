/*
 * Grows the channel once, then fills the new tail, with a zero for each sample that is not finite.
 */
#include "audio/codecs/block.hpp"

#include <bit>

namespace codec {
namespace {

// Infinity and NaN both have every exponent bit set.
bool is_finite(float sample) {
    return (std::bit_cast<std::uint32_t>(sample) & 0x7F800000u) != 0x7F800000u;
}

}  // namespace

void append_finite(std::vector<float>& channel, std::span<const float> samples) {
    const std::size_t start = channel.size();
    channel.resize(start + samples.size());
    // Taken after the resize, which may move the storage; `samples` must therefore not view
    // `channel`.
    float* out = channel.data() + start;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        out[i] = is_finite(samples[i]) ? samples[i] : 0.0f;
    }
}

}  // namespace codec
