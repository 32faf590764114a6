#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "sound/buffer/audio_error.hpp"

namespace dsp {

using audio::AudioError;

// A partial long-term spectrum: the magnitude sum of every bin over the
// frames counted so far.
struct SpectrumSums {
    std::vector<double> magnitudes;
    std::uint64_t frames = 0;

    void add(const SpectrumSums& other);
};

// The long-term average magnitude spectrum of `channels` with an FFT of
// `size` points: one level in dB per bin (size / 2 + 1, bin k at k * rate /
// size), averaged over the half-overlapping Hann frames of every channel;
// -160 where the average is at most 1e-8. A sine of amplitude A at a bin's
// centre reads about 20 log10(A). Audio shorter than one frame is read as one
// zero-padded frame. Runs on the pool, channels and frame ranges in
// parallel. Fails with "FFT size must be a power of two from 64 to 65536".
std::expected<std::vector<float>, AudioError> analyze_spectrum(
    std::span<const std::vector<float>> channels, std::uint64_t size);

}  // namespace dsp
