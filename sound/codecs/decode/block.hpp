#pragma once
// Decoded samples on their way into the output channels.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace codec {

// How the decoder stores each sample.
enum class SampleType : std::uint8_t { Float, Int16, Int32 };

// Samples decoded from one or more packets, as the decoder laid them out.
struct Block {
    // Where each channel's first sample is.
    std::span<const void* const> channels{};
    std::uint64_t frames = 0;
    std::uint32_t sample_rate = 0;
    SampleType type = SampleType::Float;
    // Samples from one frame of a channel to the next: 1 where each channel
    // has its own plane, the channel count where frames are interleaved.
    std::size_t stride = 1;
};

// Writes `count` frames of one channel, from frame `first` on, as float:
// integers scaled to -1..1 exactly as the library's own conversion scales
// them, NaN and infinity replaced by silence.
void read_channel(const Block& block, std::size_t channel, std::uint64_t first, std::uint64_t count,
                  float* out);

// Appends all of the block's frames of one channel.
void append_channel(std::vector<float>& out, const Block& block, std::size_t channel);

}  // namespace codec
