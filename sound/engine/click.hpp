#pragma once
// The engine's own click: a short decaying sine burst per beat, higher and
// louder on the first beat of a bar, for the metronome and the count-in.

#include <cstdint>
#include <span>

#include "sound/engine/commands.hpp"

namespace engine {

// Adds the clicks of frames f0 .. f0 + left.size() of a grid that starts
// at frame 0 into both buffers (of equal length).
void render_click(const ClickConfig& click, std::uint32_t sample_rate, std::uint64_t f0,
                  std::span<float> left, std::span<float> right);

}  // namespace engine
