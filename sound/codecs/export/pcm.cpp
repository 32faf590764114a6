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

// Rounds half away from zero. Callers bring y within the 64-bit integer range,
// where truncation is one instruction and y minus its truncation is exact.
std::int64_t round_half_away(double y) {
    const auto whole = static_cast<std::int64_t>(y);
    const double fraction = y - static_cast<double>(whole);
    // Without branches: for noise-like audio they are mispredicted half the time.
    return whole + static_cast<std::int64_t>(fraction >= 0.5) -
           static_cast<std::int64_t>(fraction <= -0.5);
}

}  // namespace

std::int32_t quantize(Dither& dither, float sample) {
    const auto half_range = std::int64_t{1} << (dither.bits - 1);
    const auto scale = static_cast<double>(half_range);
    double y = static_cast<double>(finite_or_zero(sample)) * scale;
    if (dither.on && dither.bits <= 31) {
        y += triangular_noise(dither);
    }
    y = std::clamp(y, -2.0 * scale, 2.0 * scale);
    return static_cast<std::int32_t>(std::clamp(round_half_away(y), -half_range, half_range - 1));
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
