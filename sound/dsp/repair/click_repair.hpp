#pragma once

#include <cstdint>
#include <span>

#include "sound/dsp/processor.hpp"

namespace dsp {

// Bridges samples a..=b of `x` with the cubic Hermite curve that leaves the
// last good sample before the gap with its slope and meets the first good
// one after it with its slope. Needs a >= 2 and b + 2 < x.size(); other
// gaps are left alone.
void hermite_fill(std::span<float> x, std::uint64_t a, std::uint64_t b);

// Finds short clicks by their second difference standing out from the
// local mean by the factor k (4 finds the most, 13 the fewest) and bridges
// them; regions of 193 or more samples are not clicks and stay. Channels
// run in parallel on the pool; returns the clicks found in all of them.
std::uint64_t remove_clicks(ChannelList channels, float k);

// Rebuilds runs of two or more samples at or above `threshold` in
// magnitude (not-a-number samples are not clipped) with the bridge between
// their neighbours. Channels run in parallel on the pool; returns the runs
// found in all of them.
std::uint64_t repair_clipping(ChannelList channels, float threshold);

}  // namespace dsp
