#include "sound/codecs/export/pcm.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace codec::pcm {
namespace {

std::uint32_t xorshift32(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Triangular noise of up to one least significant bit either way.
double triangular_noise(Dither& dither) {
    const std::uint32_t s1 = xorshift32(dither.state);
    const std::uint32_t s2 = xorshift32(s1);
    dither.state = s2;
    constexpr float kUnit = 1.0f / 16777216.0f;
    const float r1 = static_cast<float>(s1 >> 8) * kUnit;
    const float r2 = static_cast<float>(s2 >> 8) * kUnit;
    return static_cast<double>(r1 - r2);
}

float finite_or_zero(float sample) {
    return std::isfinite(sample) ? sample : 0.0f;
}

void store(std::uint8_t* out, std::uint32_t value, std::uint32_t bytes, std::endian order) {
    for (std::uint32_t i = 0; i < bytes; ++i) {
        const std::uint32_t shift = 8 * (order == std::endian::big ? bytes - 1 - i : i);
        out[i] = static_cast<std::uint8_t>(value >> shift);
    }
}

// The sample's bits: the float's own, or the quantized integer.
std::uint32_t sample_value(float sample, bool is_float, Dither& dither);

// The scaled (and dithered) value as a sample: held within twice the range,
// rounded half away from zero, clamped to the range. `Int` must hold twice the
// range, where truncation is one instruction and y minus its truncation is
// exact; 32 bits serve up to 24-bit samples, and loops over them vectorise.
template <typename Int>
[[gnu::always_inline]] inline std::int32_t to_sample(double y, std::int64_t half_range) {
    const auto scale = static_cast<double>(half_range);
    y = std::clamp(y, -2.0 * scale, 2.0 * scale);
    const auto whole = static_cast<Int>(y);
    const double fraction = y - static_cast<double>(whole);
    // Without branches: for noise-like audio they are mispredicted half the time.
    const Int rounded =
        whole + static_cast<Int>(fraction >= 0.5) - static_cast<Int>(fraction <= -0.5);
    return static_cast<std::int32_t>(
        std::clamp(rounded, static_cast<Int>(-half_range), static_cast<Int>(half_range - 1)));
}

}  // namespace

std::int32_t quantize(Dither& dither, float sample) {
    const auto half_range = std::int64_t{1} << (dither.bits - 1);
    double y = static_cast<double>(finite_or_zero(sample)) * static_cast<double>(half_range);
    if (dither.on && dither.bits <= 31) {
        y += triangular_noise(dither);
    }
    return to_sample<std::int64_t>(y, half_range);
}

void quantize_frames(std::span<const std::vector<float>> channels, std::size_t first,
                     std::size_t count, Dither& dither, std::span<std::int32_t* const> out) {
    if (dither.on) {
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t c = 0; c < channels.size(); ++c) {
                out[c][i] = quantize(dither, channels[c][first + i]);
            }
        }
        return;
    }
    // No state runs from sample to sample: channel by channel.
    const auto half_range = std::int64_t{1} << (dither.bits - 1);
    const auto scale = static_cast<double>(half_range);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const float* in = channels[c].data() + first;
        std::int32_t* to = out[c];
        if (dither.bits <= 24) {
            for (std::size_t i = 0; i < count; ++i) {
                to[i] = to_sample<std::int32_t>(static_cast<double>(finite_or_zero(in[i])) * scale,
                                                half_range);
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                to[i] = quantize(dither, in[i]);
            }
        }
    }
}

namespace {

std::uint32_t sample_value(float sample, bool is_float, Dither& dither) {
    sample = finite_or_zero(sample);
    return is_float ? std::bit_cast<std::uint32_t>(sample)
                    : static_cast<std::uint32_t>(quantize(dither, sample));
}

}  // namespace

void write_sample(std::vector<std::uint8_t>& out, float sample, PcmFormat pcm, Dither& dither,
                  std::endian order) {
    std::uint8_t bytes[4];
    const std::uint32_t length = bytes_per_sample(pcm);
    store(bytes, sample_value(sample, pcm == PcmFormat::F32, dither), length, order);
    out.insert(out.end(), bytes, bytes + length);
}

void encode_frames(std::span<const std::vector<float>> channels, std::size_t first,
                   std::size_t count, PcmFormat pcm, Dither& dither, std::endian order,
                   std::uint8_t* out) {
    const std::uint32_t length = bytes_per_sample(pcm);
    const bool is_float = pcm == PcmFormat::F32;
    for (std::size_t frame = first; frame < first + count; ++frame) {
        for (const auto& channel : channels) {
            store(out, sample_value(channel[frame], is_float, dither), length, order);
            out += length;
        }
    }
}

}  // namespace codec::pcm
