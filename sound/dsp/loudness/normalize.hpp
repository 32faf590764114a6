#pragma once

#include <expected>
#include <optional>
#include <string>

#include "sound/buffer/sample_buffer.hpp"

namespace dsp {

using audio::AudioBuffer;
using audio::AudioError;

// Applies the one gain that moves the integrated loudness onto `target_lufs`,
// whatever happens to the peaks, and returns it in dB. None, with the buffer
// unchanged, when the loudness cannot be measured (silence, or less than
// 400 ms of audio). A gain of -144 dB or less silences the buffer. A target
// that is not finite fails with "loudness target out of range".
std::expected<std::optional<float>, AudioError> normalize_loudness(AudioBuffer& buffer,
                                                                   double target_lufs);

// What matching reached: the integrated loudness, and whether the ceiling
// kept it more than 0.1 LU under the target.
struct LoudnessMatch {
    double lufs = 0.0;
    bool held_by_ceiling = false;
};

// A match the ceiling held short of its target: the loudness reached and
// the ceiling that held it, for the interface to word in the user's
// language.
struct CeilingHold {
    double lufs = 0.0;
    double ceiling_dbtp = 0.0;

    friend bool operator==(const CeilingHold&, const CeilingHold&) = default;
};

// The hold of a match the ceiling held short; none for a match that reached
// its target, and where no match was made. Every road that matches loudness
// (a step, an export, a mix) asks it here.
std::optional<CeilingHold> ceiling_hold(const std::optional<LoudnessMatch>& match,
                                        double ceiling_dbtp);

// How far under a true-peak ceiling matching holds the peaks. Other meters
// interpolate otherwise and read more on bright material: full-band noise
// whose peaks ours reads 0.35 dB under the ceiling, ffmpeg's ebur128 filter
// reads up to 0.2 dB higher (its resampler's short filter, and our
// interpolation's roll-off in the last few hundredths of the band); held by
// this margin, ffmpeg's reading stays at least 0.1 dB under the ceiling.
inline constexpr float TRUE_PEAK_MARGIN_DB = 0.35f;

// Normalises, then keeps the true peak at or under `ceiling_dbtp`, held
// TRUE_PEAK_MARGIN_DB under it so that meters which interpolate otherwise
// read it under the ceiling too: up to
// three rounds of the limiter, each followed by up to 1 dB of make-up gain
// towards the target and lowering the next round's limiter ceiling by the
// remaining overshoot plus 0.1 dB, and a trim of the whole buffer when the
// peak is still above the ceiling. While the loudness is then more than
// 0.1 LU under the target, rounds of the whole shortfall's gain and the
// true-peak limiter follow, for as long as each gains at least 0.05 LU (at
// most eight); when they stop short, `held_by_ceiling` says so and the
// buffer is as the last round that gained left it. None when the loudness
// cannot be measured (the buffer is then unchanged if the first
// measurement found nothing). A measurement error is returned at once,
// with the buffer as far as it got; a ceiling that is not finite fails
// with "true-peak ceiling out of range" before anything changes.
std::expected<std::optional<LoudnessMatch>, AudioError> match_loudness_closely(AudioBuffer& buffer,
                                                                               double target_lufs,
                                                                               double ceiling_dbtp);

// match_loudness_closely's loudness alone.
std::expected<std::optional<double>, AudioError> match_loudness(AudioBuffer& buffer,
                                                                double target_lufs,
                                                                double ceiling_dbtp);

}  // namespace dsp
