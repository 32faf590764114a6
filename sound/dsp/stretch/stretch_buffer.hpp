#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "sound/buffer/sample_buffer.hpp"

namespace dsp {

using audio::AudioBuffer;
using audio::AudioError;

// The one way whole buffers are stretched or pitch-shifted: a new buffer of
// exactly `target_frames` frames (same rate and channels), shifted by
// `semitones`, made with a fresh engine. Callers check their own ranges
// first; any factor and pitch are taken.
//
// Fails with "audio too short to stretch" when the target is below twice
// the engine's output latency (5760 frames at 48 kHz), with "sample rate too
// low to stretch" for rates the engine cannot run at (below 34 Hz), and with
// "audio too long to stretch" for inputs or targets of 2^31 frames or more,
// which the engine cannot count. A `seed` replaces the engine's random seed, so that a
// run can be repeated exactly.
std::expected<AudioBuffer, AudioError> stretch_buffer(const AudioBuffer& buffer,
                                                      std::uint64_t target_frames, float semitones,
                                                      std::optional<std::uint32_t> seed = {});

}  // namespace dsp
