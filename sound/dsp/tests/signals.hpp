/*
 * Makes repeatable signals as plain vectors of floats, feeds them through a Processor in blocks,
 * and measures what comes out. The generators yield one channel each; Samples gathers channels,
 * and run_in_blocks changes them in place through spans. The measurements take a span of one
 * channel and return linear values, which db turns into decibels.
 */
#pragma once
// Generated test signals and the measurements the processor tests share.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "sound/dsp/processor.hpp"

namespace dsp::testing {

using Samples = std::vector<std::vector<float>>;

// Starts at zero going up. Each angle comes from the frame index in double precision, so rounding
// does not build up along the signal.
inline std::vector<float> sine(double hz, float amplitude, std::uint64_t frames,
                               double sample_rate = 48000.0) {
    std::vector<float> samples(frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
        samples[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz *
                                                             static_cast<double>(i) / sample_rate));
    }
    return samples;
}

inline std::vector<float> constant(float value, std::uint64_t frames) {
    return std::vector<float>(frames, value);
}

// The position must be below the number of frames; it is not checked.
inline std::vector<float> impulse(std::uint64_t at, float value, std::uint64_t frames) {
    std::vector<float> samples(frames, 0.0f);
    samples[at] = value;
    return samples;
}

// The same seed gives the same samples again. The RMS is about the amplitude divided by the square
// root of 3, so 0.29 for the default.
inline std::vector<float> noise(std::uint64_t frames, std::uint32_t seed, float amplitude = 0.5f) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-amplitude, amplitude);
    std::vector<float> samples(frames);
    for (float& s : samples) {
        s = sample(random);
    }
    return samples;
}

// Three tones and a little noise: peaks for the pitch shift to move and
// quiet bands between them.
inline std::vector<float> sum_of_tones_and_noise(std::uint64_t frames, double sample_rate) {
    // The peaks add up to 0.75 at most, which leaves room below full scale.
    std::vector<float> samples = noise(frames, 41, 0.05f);
    for (const auto& [hz, amplitude] :
         {std::pair{220.0, 0.4f}, std::pair{1250.0, 0.2f}, std::pair{4100.0, 0.1f}}) {
        const std::vector<float> tone = sine(hz, amplitude, frames, sample_rate);
        for (std::uint64_t i = 0; i < frames; ++i) {
            samples[i] += tone[i];
        }
    }
    return samples;
}

// The spans point into the vectors and are invalid once a channel is resized.
inline std::vector<std::span<float>> spans_of(Samples& samples) {
    return {samples.begin(), samples.end()};
}

// Runs the processor over every frame in calls of `block` frames, as the
// engine does.
inline void run_in_blocks(Processor& processor, Samples& samples, std::uint64_t block = 1024) {
    const auto spans = spans_of(samples);
    // The first channel sets the length for all, so the others must not be shorter.
    const std::uint64_t frames = samples.empty() ? 0 : samples.front().size();
    // Each call gets the full spans and the range to work on. With 2500 frames the ranges are 0 to
    // 1024, 1024 to 2048 and 2048 to 2500. The block size must not be zero, or t would never
    // advance.
    for (std::uint64_t t = 0; t < frames; t += block) {
        processor.process(spans, t, std::min(t + block, frames));
    }
}

inline double rms(std::span<const float> samples) {
    double sum = 0.0;
    for (const float s : samples) {
        sum += static_cast<double>(s) * s;
    }
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// For amplitude ratios: 0.5 gives -6.02, and 0 gives minus infinity.
inline double db(double ratio) {
    return 20.0 * std::log10(ratio);
}

// The index of the largest magnitude.
inline std::uint64_t peak_index(std::span<const float> samples) {
    // The first of equal magnitudes wins. An empty span gives index 0, which is why peak tests for
    // that case before it reads a sample.
    const auto largest = std::ranges::max_element(
        samples, [](float a, float b) { return std::abs(a) < std::abs(b); });
    return static_cast<std::uint64_t>(largest - samples.begin());
}

inline double peak(std::span<const float> samples) {
    return samples.empty() ? 0.0 : std::abs(samples[peak_index(samples)]);
}

// The frequency of a sine from its upward zero crossings.
inline double frequency(std::span<const float> samples, double sample_rate = 48000.0) {
    std::vector<double> crossings;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            // Places the crossing on a straight line between the two samples: from -0.1 to 0.3 it
            // lies 0.25 of the way.
            const double fraction = samples[i - 1] / (samples[i - 1] - samples[i]);
            crossings.push_back(static_cast<double>(i - 1) + fraction);
        }
    }
    // One period needs two crossings; with fewer the answer is 0.
    if (crossings.size() < 2) {
        return 0.0;
    }
    // Crossings enclose one period fewer than their number: 11 of them over 480 samples at 48000
    // Hz are 10 periods, or 1000 Hz.
    return sample_rate * static_cast<double>(crossings.size() - 1) /
           (crossings.back() - crossings.front());
}

}  // namespace dsp::testing
