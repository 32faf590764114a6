#pragma once
// A look at the header of RIFF, RF64 and AIFF files before anything is
// decoded, so that absurd channel counts and sample sizes are refused early.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "sound/buffer/audio_error.hpp"

namespace codec {

using audio::AudioError;

// How much of a file's start the header check reads.
inline constexpr std::size_t SNIFF_HEAD_BYTES = 262144;

// Checks the channel count and bits per sample of the "fmt " chunk of a
// RIFF/RF64 WAVE head, or of the "COMM" chunk of an AIFF/AIFF-C head.
// Anything else, and a head whose chunk lies beyond its end, passes.
std::expected<void, AudioError> sniff_pcm_header(std::span<const std::uint8_t> head,
                                                 std::uint64_t max_channels);

// Where a whole RIFF/RF64 WAVE or AIFF file ends early, if it does: before
// its sound begins (inside a chunk header, a chunk before the sound, or the
// sound chunk's own header), or inside the sound its chunk states.
enum class PcmFileEnd { Complete, InHeader, InSound };
PcmFileEnd pcm_file_end(std::span<const std::uint8_t> file);

// 0 channels or more than the limit fail with "{} channels"; then bits per
// sample outside 1 to 64 with "{} bits per sample".
std::expected<void, AudioError> check_pcm_format(std::uint64_t channels,
                                                 std::uint64_t bits_per_sample,
                                                 std::uint64_t max_channels);

}  // namespace codec
