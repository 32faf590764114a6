/*
 * Converts float samples to the bytes of a PCM format. write_sample replaces non-finite input with
 * zero, then stores floats bit for bit or passes the sample through quantize and keeps the low
 * bytes. The Dither object carries the noise state from sample to sample.
 */
#include "audio/codecs/pcm.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace codec::pcm {
namespace {

// Zero maps to zero, so a generator state of 0 would never produce noise.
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
    // The top 24 bits fit a float exactly, giving a value in [0, 1); the difference of two lies
    // strictly between -1 and 1.
    const float r1 = static_cast<float>(s1 >> 8) * kUnit;
    const float r2 = static_cast<float>(s2 >> 8) * kUnit;
    return static_cast<double>(r1 - r2);
}

float finite_or_zero(float sample) { return std::isfinite(sample) ? sample : 0.0f; }

// Only the low `bytes` bytes are kept: -2 in three little-endian bytes becomes FE FF FF.
void append(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes, bool big_endian) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (big_endian ? bytes - 1 - i : i);
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

}  // namespace

std::int32_t quantize(Dither& dither, float sample) {
    const double scale = std::ldexp(1.0, dither.bits - 1);
    double y = static_cast<double>(finite_or_zero(sample)) * scale;
    if (dither.on && dither.bits <= 31) {
        y += triangular_noise(dither);
    }
    // Positive full scale has no code of its own: at 16 bits, 1.0 scales to 32768 and is clamped
    // to 32767, while -1.0 gives -32768.
    y = std::clamp(std::round(y), -scale, scale - 1.0);
    return static_cast<std::int32_t>(y);
}

void write_sample(std::vector<std::uint8_t>& out, float sample, PcmFormat pcm, Dither& dither,
                  bool big_endian) {
    sample = finite_or_zero(sample);
    if (pcm == PcmFormat::F32) {
        append(out, std::bit_cast<std::uint32_t>(sample), 4, big_endian);
        return;
    }
    const auto value = static_cast<std::uint32_t>(quantize(dither, sample));
    append(out, value, static_cast<int>(bytes_per_sample(pcm)), big_endian);
}

}  // namespace codec::pcm
