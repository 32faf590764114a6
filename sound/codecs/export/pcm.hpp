#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sound/codecs/export/export_format.hpp"

// Turning float samples into the PCM bytes of WAV and AIFF files.
namespace codec::pcm {

// One span per channel, all of one length.
using ChannelSpans = std::span<const std::span<const float>>;

// The quantizer state of one file. The triangular dither of each sample is
// the difference of two successive draws of an xorshift32 generator; eight
// such generators take the samples in turn, so that blocks of dither come
// from independent steps. The first starts at the seed, the others at
// equally spaced points of the same cycle (2^29 steps apart), so that their
// draws never meet within a file. All channels draw in the order the samples
// are written, so a file's bytes depend only on its samples and settings.
struct Dither {
    static constexpr std::uint32_t SEED = 0x9e3779b9u;
    static constexpr std::size_t K_LANES = 8;

    std::array<std::uint32_t, K_LANES> lanes = fresh_lanes();  // xorshift32 states
    std::uint16_t bits = 16;  // 16, 24 or 32 (32 also for float, where it is unused)
    bool on = false;          // triangular dither wanted
    // Noise drawn for the current turn of the lanes; `used` of it is taken.
    std::array<float, K_LANES> turn{};
    std::size_t used = K_LANES;

    static Dither start(PcmFormat pcm, Dithering dithering) {
        return start(bits_per_sample(pcm), dithering);
    }
    static Dither start(std::uint16_t bits, Dithering dithering);
    // The lanes' states at the start of every file.
    static std::array<std::uint32_t, K_LANES> fresh_lanes();

    // The noise of the next samples, one value each, in order: each in
    // [-1, 1) least significant bits with a triangular distribution.
    void draw(std::span<float> noise);
    float draw_one();
};

// Where lane `lane` of a fresh dither starts.
std::uint32_t dither_lane_start(std::size_t lane);
// The xorshift32 state 2^log2_steps steps after `state`.
std::uint32_t xorshift32_jump(std::uint32_t state, unsigned log2_steps);

// The integer sample for the dither's bit depth: scaled, dithered below 32
// bits when asked, rounded half away from zero and clamped to the range.
std::int32_t quantize(Dither& dither, float sample);

// Quantizes `count` frames from `first` on as `quantize` does sample by
// sample, frame by frame and channels in order, into one integer array per
// channel: out[c][i] is frame first + i of channel c.
void quantize_frames(ChannelSpans channels, std::size_t first, std::size_t count, Dither& dither,
                     std::span<std::int32_t* const> out);

// Appends one sample's bytes. Not-a-number and infinite samples are written as
// 0.0; float samples are written unchanged and never clipped.
void write_sample(std::vector<std::uint8_t>& out, float sample, PcmFormat pcm, Dither& dither,
                  std::endian order);

// Encodes `count` frames from `first` on, channels interleaved in order, as
// `write_sample` would, into `out`, which holds count × channels × bytes per
// sample bytes.
void encode_frames(ChannelSpans channels, std::size_t first, std::size_t count, PcmFormat pcm,
                   Dither& dither, std::endian order, std::uint8_t* out);

}  // namespace codec::pcm
