#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// One FLAC audio frame from a block of integer samples: stereo decorrelation
// chosen from a cheap estimate, then per channel a constant, fixed-predictor
// or verbatim subframe, the fixed predictor's residual Rice-coded over a
// searched partitioning.
namespace codec {

// Frames per block; every block but a stream's last holds exactly this many.
inline constexpr std::size_t FLAC_BLOCK_FRAMES = 4096;

// Working memory of one encoder, reused from block to block.
struct FlacScratch {
    std::vector<std::int32_t> side;
    std::vector<std::int32_t> mid;
    std::vector<std::uint32_t> folded;  // the chosen predictor's residual, folded to unsigned
    std::vector<std::uint64_t> sums;    // per Rice partition of the level being looked at
    std::vector<std::uint64_t> counts;
    std::vector<std::uint64_t> shifted;  // per partition and parameter: the sum of u >> k
};

// Encodes one block (1 to 4096 frames of each of 1 to 8 channels, samples
// within `bits`, 16 or 24) as the FLAC frame with the number `number`, into
// `out`, whose content is replaced: header, subframes, padding, CRC-16.
void encode_flac_frame(std::span<const std::span<const std::int32_t>> block, std::uint16_t bits,
                       std::uint64_t number, FlacScratch& scratch, std::vector<std::uint8_t>& out);

}  // namespace codec
