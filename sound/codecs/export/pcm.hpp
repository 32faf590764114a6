#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sound/codecs/export/export_format.hpp"

// Turning float samples into the PCM bytes of WAV and AIFF files.
namespace codec::pcm {

// The quantizer state of one file. All channels draw from one generator in the
// order the samples are written, so a file's bytes depend only on its samples
// and settings.
struct Dither {
    static constexpr std::uint32_t kSeed = 0x9e3779b9u;

    std::uint32_t state = kSeed;  // xorshift32
    std::uint16_t bits = 16;      // 16, 24 or 32 (32 also for float, where it is unused)
    bool on = false;              // triangular dither wanted

    static Dither start(PcmFormat pcm, Dithering dithering) {
        return {kSeed, bits_per_sample(pcm), dithering == Dithering::Triangular};
    }
};

// The integer sample for the dither's bit depth: scaled, dithered below 32
// bits when asked, rounded half away from zero and clamped to the range.
std::int32_t quantize(Dither& dither, float sample);

// Quantizes `count` frames from `first` on as `quantize` does sample by
// sample, frame by frame and channels in order, into one integer array per
// channel: out[c][i] is frame first + i of channel c.
void quantize_frames(std::span<const std::vector<float>> channels, std::size_t first,
                     std::size_t count, Dither& dither, std::span<std::int32_t* const> out);

// Appends one sample's bytes. Not-a-number and infinite samples are written as
// 0.0; float samples are written unchanged and never clipped.
void write_sample(std::vector<std::uint8_t>& out, float sample, PcmFormat pcm, Dither& dither,
                  std::endian order);

// Encodes `count` frames from `first` on, channels interleaved in order, as
// `write_sample` would, into `out`, which holds count × channels × bytes per
// sample bytes.
void encode_frames(std::span<const std::vector<float>> channels, std::size_t first,
                   std::size_t count, PcmFormat pcm, Dither& dither, std::endian order,
                   std::uint8_t* out);

}  // namespace codec::pcm
