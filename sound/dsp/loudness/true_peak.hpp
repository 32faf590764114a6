#pragma once

#include <span>
#include <vector>

namespace dsp {

// The true peak of one channel: the largest magnitude of the signal between
// its samples as well as at them, read from a 16-times oversampling by a
// windowed-sinc interpolator. It reads within a few hundredths of a dB of
// any finer interpolation (a grid 16 times finer than the samples misses at
// most 0.04 dB even at the highest frequencies), where the 4-times
// interpolation of the EBU R128 meters reads up to 1 dB low on bright
// material, enough to let a limited file pass its ceiling.
//
// Samples are taken in calls of any length, in order; the signal is taken as
// silence before the first and after the last. Every interval is first read
// at a 4-times grid, and only intervals whose grid comes within 1 dB of the
// loudest value so far are read at the fine grid: away from the peak no
// value between grid points can reach it.
class TruePeakMeter {
public:
    TruePeakMeter();

    // Takes the next samples; they must be finite.
    void add(std::span<const float> samples);
    // Linear (1.0 is 0 dBTP); never below the largest sample magnitude.
    double peak() const;

private:
    // Reads the samples of `window` that have their whole interpolation
    // context in it, updating `loudest`; returns how many were read.
    static std::size_t read(std::span<const float> window, float& loudest);

    // The newest samples not yet read, behind the context the next ones
    // need.
    std::vector<float> window_;
    float loudest_ = 0.0f;
};

// Raises peaks[n] to the largest magnitude of `samples` from sample n up to
// sample n + 1, read as TruePeakMeter reads them, wherever that can reach
// `above`; elsewhere to at least the coarse grid's value, which stays under
// `above`. `peaks` holds one entry per sample.
void raise_to_interval_peaks(std::span<const float> samples, float above, std::span<float> peaks);

}  // namespace dsp
