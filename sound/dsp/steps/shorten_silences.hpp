#pragma once

#include <cstdint>
#include <vector>

#include "sound/buffer/sample_buffer.hpp"
#include "sound/dsp/steps/process_step.hpp"

namespace dsp {

// A quiet run: frames start..end (end exclusive).
struct QuietRun {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const QuietRun&, const QuietRun&) = default;
};

// The runs of whole 10 ms blocks in which no sample of any channel is above
// `level` in magnitude, at least `min_frames` long, in order. The last
// block may be shorter; a run at the start or the end counts like any other.
std::vector<QuietRun> quiet_runs(const AudioBuffer& buffer, float level, std::uint64_t min_frames);

// The `ShortenSilences` step. Builds the shortened channels in one pass
// over the audio, however many pauses it has.
void shorten_silences(AudioBuffer& buffer, const step::ShortenSilences& settings);

}  // namespace dsp
