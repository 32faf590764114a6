/*
 * Returns a linear magnitude, not decibels: the largest value among the samples themselves and 31
 * interpolated points after each, or 0 for an empty span.
 */
#pragma once
// A slow reference for true-peak readings: 32-times oversampling by a long
// windowed sinc (64 samples on each side, Kaiser window), in double
// precision.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

namespace dsp::testing {

inline double reference_true_peak(std::span<const float> samples) {
    constexpr int oversampling = 32;
    constexpr int side = 64;
    constexpr double beta = 10.0;
    // Sums the power series of the modified Bessel function of order zero. The largest argument is
    // beta, 10, and terms shrink once k passes 5, so 59 of them are ample.
    const auto i0 = [](double x) {
        double sum = 1.0;
        double term = 1.0;
        for (int k = 1; k < 60; ++k) {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    std::vector<std::vector<double>> filter(oversampling, std::vector<double>(2 * side));
    for (int k = 0; k < oversampling; ++k) {
        double sum = 0.0;
        for (int j = 0; j < 2 * side; ++j) {
            // Distance in samples from tap j to the point k/32 after the current sample. For k =
            // 0, tap 63 gives t = 0.
            const double t = (j - side + 1) - static_cast<double>(k) / oversampling;
            const double sinc =
                t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double x = t / side;
            const double window = x * x < 1.0 ? i0(beta * std::sqrt(1.0 - x * x)) / i0(beta) : 0.0;
            filter[k][j] = sinc * window;
            sum += filter[k][j];
        }
        // Scales the taps to sum to one, so a constant signal keeps its level at each fraction.
        for (double& tap : filter[k]) {
            tap /= sum;
        }
    }
    const auto n = static_cast<long>(samples.size());
    double loudest = 0.0;
    for (long i = 0; i < n; ++i) {
        loudest = std::max(loudest, static_cast<double>(std::abs(samples[i])));
        for (int k = 1; k < oversampling; ++k) {
            double sum = 0.0;
            for (int j = 0; j < 2 * side; ++j) {
                const long at = i + j - side + 1;
                // Samples beyond either end count as zero.
                if (at >= 0 && at < n) {
                    sum += filter[k][j] * samples[at];
                }
            }
            loudest = std::max(loudest, std::abs(sum));
        }
    }
    return loudest;
}

}  // namespace dsp::testing
