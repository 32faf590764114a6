#pragma once

#include <cstdint>
#include <expected>

#include "sound/buffer/sample_buffer.hpp"

namespace dsp {

using audio::AudioBuffer;
using audio::AudioError;

// A repeatable mono signal at 48000 Hz that behaves like recorded speech: a
// harmonic voice with slowly drifting pitch, syllables a few times a second,
// phrases of 2.08 s with 0.52 s pauses, and a low noise floor. Durations
// above one day fail with "duration out of range"; negative or NaN ones give
// an empty channel.
std::expected<AudioBuffer, AudioError> synth_voice(double duration_seconds, float pitch_hz,
                                                   std::uint32_t seed);

}  // namespace dsp
