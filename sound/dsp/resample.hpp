#pragma once

#include <cstdint>
#include <expected>

#include "sound/buffer/sample_buffer.hpp"

namespace dsp {

using audio::AudioBuffer;
using audio::AudioError;

// Converts a whole buffer to another sample rate. The output is aligned in
// time with the input (the converter's delay is removed) and holds exactly
// ceil(frames * target / source) frames, so a resampled clip neither shifts
// nor changes its length. Fails with "sample rate 0" for a target of 0.
std::expected<AudioBuffer, AudioError> resample(const AudioBuffer& buffer,
                                                std::uint32_t target_rate);

// ceil(frames * target / source), the length every conversion returns.
std::uint64_t resampled_length(std::uint64_t frames, std::uint32_t source_rate,
                               std::uint32_t target_rate);

}  // namespace dsp
