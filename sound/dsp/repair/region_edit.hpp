#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>

#include "sound/buffer/sample_buffer.hpp"

namespace dsp {

using audio::AudioBuffer;
using audio::AudioError;

// What a spectral region edit does; the numbers are the codes callers store
// and pass.
enum class RegionOp : std::uint32_t {
    Quieter = 0,
    Remove = 1,
    KeepOnly = 2,
    Repair = 3,
};

// A box of time (frames start..end, end exclusive) and frequency (Hz).
struct Region {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    float low_hz = 0.0f;
    float high_hz = 0.0f;
};

// How much of the region covers a frame position (in samples of the buffer)
// at a frequency (Hz): 0..1. Values that are not finite count as 0, others
// are held within 0..1. Channels are edited at the same time, so it may be
// called from several threads at once.
using RegionShape = std::function<float(std::uint64_t position, float hz)>;

// The plain box: the whole region, fully.
RegionShape box_shape();

// Applies `op` to the bins of the region's frames (STFT of 2048 points, hop
// 256) and resynthesises the channels in place; only the samples within 1024
// of the region's outer frame centres are written. `Quieter` lowers by
// |amount_db| (144 or more removes; not a number changes nothing); `Remove`
// clears the band; `KeepOnly` clears everything but the band; `Repair` pulls
// the band down towards the spectra just before and after the region, never
// raising a bin. Channel c is edited unless `mask` has a byte for it that is
// not 1 (an empty mask edits every channel). Channels run in parallel on the
// pool. Fails with "empty region" without channels, when start is not below
// end or not below the length; the buffer is then unchanged.
std::expected<void, AudioError> edit_region(AudioBuffer& buffer, const Region& region,
                                            const RegionShape& shape, RegionOp op, float amount_db,
                                            std::span<const std::uint8_t> mask = {});

}  // namespace dsp
