#pragma once

#include "sound/buffer/sample_buffer.hpp"

namespace dsp {

using audio::AudioBuffer;

// Lowers the whole buffer's level where its true peak (as `TruePeakMeter`
// reads it) would pass `ceiling_db`, with one gain for all channels: the
// gain reaches what each peak needs 1 ms before it, over a smooth 2 ms
// curve, and lets go over 50 ms. Everything under the ceiling stays as it
// is; a buffer of no frames is left alone.
void limit_true_peaks(AudioBuffer& buffer, float ceiling_db);

}  // namespace dsp
