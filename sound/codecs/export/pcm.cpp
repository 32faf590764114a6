#include "sound/codecs/export/pcm.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace codec::pcm {
namespace {

constexpr std::uint32_t xorshift32(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// xorshift32 is linear over the bits of its state, so a jump of many steps
// is a 32 x 32 bit matrix, kept as the images of the 32 unit vectors.
using BitMatrix = std::array<std::uint32_t, 32>;

constexpr std::uint32_t apply(const BitMatrix& m, std::uint32_t x) {
    std::uint32_t y = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if ((x >> bit) & 1u) {
            y ^= m[bit];
        }
    }
    return y;
}

constexpr BitMatrix squared(const BitMatrix& m) {
    BitMatrix out{};
    for (int bit = 0; bit < 32; ++bit) {
        out[bit] = apply(m, m[bit]);
    }
    return out;
}

constexpr BitMatrix jump_matrix(unsigned log2_steps) {
    BitMatrix jump{};
    for (int bit = 0; bit < 32; ++bit) {
        jump[bit] = xorshift32(1u << bit);
    }
    for (unsigned i = 0; i < log2_steps; ++i) {
        jump = squared(jump);
    }
    return jump;
}

// The lanes' starting points, 2^29 steps apart: a whole cycle (2^32 - 1
// steps) spread over eight lanes.
constexpr std::array<std::uint32_t, Dither::K_LANES> LANE_STARTS = [] {
    const BitMatrix jump = jump_matrix(29);
    std::array<std::uint32_t, Dither::K_LANES> starts{};
    starts[0] = Dither::SEED;
    for (std::size_t lane = 1; lane < starts.size(); ++lane) {
        starts[lane] = apply(jump, starts[lane - 1]);
    }
    return starts;
}();

constexpr float UNIT = 1.0f / 16777216.0f;

// One turn: each lane draws twice and gives the difference of the draws'
// top 24 bits as a fraction. Written lane-wise so that the lanes step
// together.
void draw_turn(std::array<std::uint32_t, Dither::K_LANES>& lanes, float* noise) {
    for (std::size_t lane = 0; lane < Dither::K_LANES; ++lane) {
        const std::uint32_t s1 = xorshift32(lanes[lane]);
        const std::uint32_t s2 = xorshift32(s1);
        lanes[lane] = s2;
        noise[lane] = static_cast<float>(s1 >> 8) * UNIT - static_cast<float>(s2 >> 8) * UNIT;
    }
}

float finite_or_zero(float sample) {
    return std::isfinite(sample) ? sample : 0.0f;
}

void store(std::uint8_t* out, std::uint32_t value, std::uint32_t bytes, bool big_endian) {
    for (std::uint32_t i = 0; i < bytes; ++i) {
        const std::uint32_t shift = 8 * (big_endian ? bytes - 1 - i : i);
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

std::uint32_t dither_lane_start(std::size_t lane) {
    return LANE_STARTS[lane];
}

std::uint32_t xorshift32_jump(std::uint32_t state, unsigned log2_steps) {
    return apply(jump_matrix(log2_steps), state);
}

Dither Dither::start(std::uint16_t bits, Dithering dithering) {
    Dither dither;
    dither.bits = bits;
    dither.on = dithering == Dithering::Triangular;
    return dither;
}

std::array<std::uint32_t, Dither::K_LANES> Dither::fresh_lanes() {
    return LANE_STARTS;
}

void Dither::draw(std::span<float> noise) {
    std::size_t done = 0;
    while (done < noise.size() && used < K_LANES) {
        noise[done++] = turn[used++];
    }
    for (; noise.size() - done >= K_LANES; done += K_LANES) {
        draw_turn(lanes, noise.data() + done);
    }
    if (done < noise.size()) {
        draw_turn(lanes, turn.data());
        used = 0;
        while (done < noise.size()) {
            noise[done++] = turn[used++];
        }
    }
}

float Dither::draw_one() {
    float noise = 0.0f;
    draw(std::span(&noise, 1));
    return noise;
}

std::int32_t quantize(Dither& dither, float sample) {
    const auto half_range = std::int64_t{1} << (dither.bits - 1);
    double y = static_cast<double>(finite_or_zero(sample)) * static_cast<double>(half_range);
    if (dither.on && dither.bits <= 31) {
        y += static_cast<double>(dither.draw_one());
    }
    return to_sample<std::int64_t>(y, half_range);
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
    const bool big_endian = order == std::endian::big;
    std::uint8_t bytes[4];
    const std::uint32_t length = bytes_per_sample(pcm);
    store(bytes, sample_value(sample, pcm == PcmFormat::F32, dither), length, big_endian);
    out.insert(out.end(), bytes, bytes + length);
}

namespace {

// Samples quantized per block. The block's dither is drawn first, in sample
// order (frame by frame, channels in order), and kept per channel; each
// channel is then quantized in one loop.
constexpr std::size_t BLOCK_SAMPLES = 2048;

// The block's noise in sample order, then kept per channel.
void draw_noise(Dither& dither, std::size_t frames, std::size_t width, float* in_order,
                float* by_channel) {
    dither.draw(std::span(in_order, frames * width));
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < width; ++c) {
            by_channel[c * frames + f] = in_order[f * width + c];
        }
    }
}

// `quantize` for up to 24 bits, where every clamped value fits 32 bits.
void quantize_channel(const float* samples, const float* noise, std::size_t count,
                      std::int64_t half_range, std::int32_t* out) {
    const auto scale = static_cast<double>(half_range);
    for (std::size_t i = 0; i < count; ++i) {
        const float sample = samples[i];
        // Not a number or infinite: silence. (Their exponent bits are all set.)
        const bool finite = (std::bit_cast<std::uint32_t>(sample) & 0x7f800000u) != 0x7f800000u;
        const double y =
            static_cast<double>(finite ? sample : 0.0f) * scale + static_cast<double>(noise[i]);
        out[i] = to_sample<std::int32_t>(y, half_range);
    }
}

template <std::uint32_t Bytes, bool BigEndian>
void store_fixed(std::uint8_t* out, std::uint32_t value) {
    for (std::uint32_t i = 0; i < Bytes; ++i) {
        const std::uint32_t shift = 8 * (BigEndian ? Bytes - 1 - i : i);
        out[i] = static_cast<std::uint8_t>(value >> shift);
    }
}

template <std::uint32_t Bytes, bool BigEndian>
void encode_up_to_24_bits(ChannelSpans channels, std::size_t first, std::size_t count,
                          Dither& dither, std::uint8_t* out) {
    const std::size_t width = channels.size();
    const std::size_t block_frames = std::max<std::size_t>(BLOCK_SAMPLES / width, 1);
    std::vector<std::int32_t> quantized(block_frames * width);
    std::vector<std::int32_t*> per_channel(width);
    for (std::size_t done = 0; done < count;) {
        const std::size_t frames = std::min(block_frames, count - done);
        for (std::size_t c = 0; c < width; ++c) {
            per_channel[c] = quantized.data() + c * frames;
        }
        quantize_frames(channels, first + done, frames, dither, per_channel);
        for (std::size_t f = 0; f < frames; ++f) {
            for (std::size_t c = 0; c < width; ++c) {
                store_fixed<Bytes, BigEndian>(
                    out, static_cast<std::uint32_t>(quantized[c * frames + f]));
                out += Bytes;
            }
        }
        done += frames;
    }
}

// 32-bit integers are never dithered.
void encode_32_bits(ChannelSpans channels, std::size_t first, std::size_t count, Dither& dither,
                    bool big_endian, std::uint8_t* out) {
    for (std::size_t frame = first; frame < first + count; ++frame) {
        for (const auto& channel : channels) {
            store(out, static_cast<std::uint32_t>(quantize(dither, channel[frame])), 4, big_endian);
            out += 4;
        }
    }
}

void encode_floats(ChannelSpans channels, std::size_t first, std::size_t count, bool big_endian,
                   std::uint8_t* out) {
    for (std::size_t frame = first; frame < first + count; ++frame) {
        for (const auto& channel : channels) {
            store(out, std::bit_cast<std::uint32_t>(finite_or_zero(channel[frame])), 4, big_endian);
            out += 4;
        }
    }
}

}  // namespace

void quantize_frames(ChannelSpans channels, std::size_t first, std::size_t count, Dither& dither,
                     std::span<std::int32_t* const> out) {
    if (dither.bits > 24) {
        // 32 bits: never dithered, and wider than the block loop holds.
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t c = 0; c < channels.size(); ++c) {
                out[c][i] = quantize(dither, channels[c][first + i]);
            }
        }
        return;
    }
    const auto half_range = std::int64_t{1} << (dither.bits - 1);
    const std::size_t width = std::max<std::size_t>(channels.size(), 1);
    const std::size_t block_frames = std::max<std::size_t>(BLOCK_SAMPLES / width, 1);
    std::vector<float> in_order(dither.on ? block_frames * width : 0);
    std::vector<float> noise(block_frames * width, 0.0f);
    for (std::size_t done = 0; done < count;) {
        const std::size_t frames = std::min(block_frames, count - done);
        if (dither.on) {
            draw_noise(dither, frames, width, in_order.data(), noise.data());
        }
        for (std::size_t c = 0; c < channels.size(); ++c) {
            quantize_channel(channels[c].data() + first + done, noise.data() + c * frames, frames,
                             half_range, out[c] + done);
        }
        done += frames;
    }
}

void encode_frames(ChannelSpans channels, std::size_t first, std::size_t count, PcmFormat pcm,
                   Dither& dither, std::endian order, std::uint8_t* out) {
    const bool big_endian = order == std::endian::big;
    if (channels.empty()) {
        return;
    }
    switch (pcm) {
        case PcmFormat::F32:
            return encode_floats(channels, first, count, big_endian, out);
        case PcmFormat::I16:
            return big_endian ? encode_up_to_24_bits<2, true>(channels, first, count, dither, out)
                              : encode_up_to_24_bits<2, false>(channels, first, count, dither, out);
        case PcmFormat::I24:
            return big_endian ? encode_up_to_24_bits<3, true>(channels, first, count, dither, out)
                              : encode_up_to_24_bits<3, false>(channels, first, count, dither, out);
        case PcmFormat::I32:
            return encode_32_bits(channels, first, count, dither, big_endian, out);
    }
}

}  // namespace codec::pcm
