#include "sound/codecs/decode/block.hpp"

#include <bit>
#include <cstring>
#include <limits>

namespace codec {
namespace {

// Frames converted at a time.
constexpr std::size_t GROUP = 16;

float finite_or_silence(float sample) {
    const auto bits = std::bit_cast<std::uint32_t>(sample);
    const std::uint32_t finite = (bits & 0x7F800000u) != 0x7F800000u;
    return std::bit_cast<float>(bits & (0u - finite));
}

struct FloatSamples {
    using Stored = float;
    static float to_float(float sample) { return finite_or_silence(sample); }
};

template <typename Integer>
struct IntegerSamples {
    using Stored = Integer;
    static float to_float(Integer sample) {
        constexpr float scale =
            1.0f / static_cast<float>(1ull << std::numeric_limits<Integer>::digits);
        return static_cast<float>(sample) * scale;
    }
};

// Samples `Stride` apart, a constant: a group of whole frames at a time is
// copied into a small local array and converted there, a shape the compiler
// turns into vector instructions. The group's last frame reaches past this
// channel's sample into the frame's other channels, so a group is taken
// whole only while those samples are part of the block.
template <typename Samples, std::size_t Stride>
void convert(const typename Samples::Stored* in, std::uint64_t count, float* out) {
    std::uint64_t i = 0;
    for (; (i + GROUP) * Stride + Stride - 1 <= count * Stride; i += GROUP) {
        typename Samples::Stored frames[GROUP * Stride];
        std::memcpy(frames, in + i * Stride, sizeof frames);
        float converted[GROUP];
        for (std::size_t k = 0; k < GROUP; ++k) {
            converted[k] = Samples::to_float(frames[k * Stride]);
        }
        std::memcpy(out + i, converted, sizeof converted);
    }
    for (; i < count; ++i) {
        out[i] = Samples::to_float(in[i * Stride]);
    }
}

template <typename Samples>
void convert(const typename Samples::Stored* in, std::size_t stride, std::uint64_t count,
             float* out) {
    for (std::uint64_t i = 0; i < count; ++i) {
        out[i] = Samples::to_float(in[i * stride]);
    }
}

// Planar samples and interleaved stereo, by far the most common layouts,
// have their own constant strides.
template <typename Samples>
void convert(const Block& block, std::size_t channel, std::uint64_t first, std::uint64_t count,
             float* out) {
    const auto* in = static_cast<const typename Samples::Stored*>(block.channels[channel]) +
                     first * block.stride;
    switch (block.stride) {
        case 1:
            return convert<Samples, 1>(in, count, out);
        case 2:
            return convert<Samples, 2>(in, count, out);
        default:
            return convert<Samples>(in, block.stride, count, out);
    }
}

}  // namespace

void read_channel(const Block& block, std::size_t channel, std::uint64_t first, std::uint64_t count,
                  float* out) {
    switch (block.type) {
        case SampleType::Float:
            return convert<FloatSamples>(block, channel, first, count, out);
        case SampleType::Int16:
            return convert<IntegerSamples<std::int16_t>>(block, channel, first, count, out);
        case SampleType::Int32:
            return convert<IntegerSamples<std::int32_t>>(block, channel, first, count, out);
    }
}

void append_channel(std::vector<float>& out, const Block& block, std::size_t channel) {
    const std::size_t start = out.size();
    if (block.type == SampleType::Float && block.stride == 1) {
        // A plane of floats is copied as it is, sparing the clearing of the
        // room a resize would write first, and put right in the cache.
        const auto* in = static_cast<const float*>(block.channels[channel]);
        out.insert(out.end(), in, in + block.frames);
        for (auto sample = out.begin() + static_cast<std::ptrdiff_t>(start); sample != out.end();
             ++sample) {
            *sample = finite_or_silence(*sample);
        }
        return;
    }
    out.resize(start + block.frames);
    read_channel(block, channel, 0, block.frames, out.data() + start);
}

}  // namespace codec
