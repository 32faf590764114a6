#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sound/buffer/sample_buffer.hpp"
#include "sound/document/effect.hpp"

namespace dsp {

using audio::AudioBuffer;

// Runs the live processor of `effect` over frames start..end of `buffer`
// (each limited to the frame count; start must not be above end), from a
// fresh state and as fast as possible. The processor's latency is made up
// for, so the audio stays in place. With a mask, only channels whose entry
// is true keep the processed audio. What rings on after the range (an echo,
// a reverb) is added into the frames that follow, for at most 30 seconds,
// until 2.5 seconds stay below 1e-5, and never past the buffer's end.
void apply_effect(AudioBuffer& buffer, const session::Effect& effect, std::uint64_t start,
                  std::uint64_t end, const std::optional<std::vector<bool>>& mask = std::nullopt);

}  // namespace dsp
