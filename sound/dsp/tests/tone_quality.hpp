#pragma once
// Measures of how well a stretch keeps steady tones and short clicks, shared
// by the stretch tests and the stretch benchmark.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace dsp::testing {

// Frames of one measuring window: 50 ms at 48 kHz, a whole number of cycles
// of the tones measured.
inline constexpr std::uint64_t QUALITY_WINDOW = 2400;

// Least-squares amplitudes of the sines and cosines at `hz` (plus a constant)
// over one window; returns each tone's amplitude and the power left over.
struct ToneFit {
    std::vector<double> amplitudes;
    double residual_power = 0.0;
    double signal_power = 0.0;
};

inline ToneFit fit_tones(std::span<const float> window, std::span<const double> hz,
                         double sample_rate) {
    const std::size_t terms = 2 * hz.size() + 1;
    std::vector<double> normal(terms * terms, 0.0);
    std::vector<double> right(terms, 0.0);
    std::vector<double> basis(terms);
    for (std::size_t i = 0; i < window.size(); ++i) {
        for (std::size_t k = 0; k < hz.size(); ++k) {
            const double phase =
                2.0 * std::numbers::pi * hz[k] * static_cast<double>(i) / sample_rate;
            basis[2 * k] = std::sin(phase);
            basis[2 * k + 1] = std::cos(phase);
        }
        basis[terms - 1] = 1.0;
        for (std::size_t r = 0; r < terms; ++r) {
            right[r] += basis[r] * window[i];
            for (std::size_t c = 0; c < terms; ++c) {
                normal[r * terms + c] += basis[r] * basis[c];
            }
        }
    }
    // Gaussian elimination with partial pivoting; the system is small.
    for (std::size_t col = 0; col < terms; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < terms; ++r) {
            if (std::abs(normal[r * terms + col]) > std::abs(normal[pivot * terms + col])) {
                pivot = r;
            }
        }
        for (std::size_t c = 0; c < terms; ++c) {
            std::swap(normal[col * terms + c], normal[pivot * terms + c]);
        }
        std::swap(right[col], right[pivot]);
        for (std::size_t r = col + 1; r < terms; ++r) {
            const double factor = normal[r * terms + col] / normal[col * terms + col];
            for (std::size_t c = col; c < terms; ++c) {
                normal[r * terms + c] -= factor * normal[col * terms + c];
            }
            right[r] -= factor * right[col];
        }
    }
    std::vector<double> solution(terms, 0.0);
    for (std::size_t r = terms; r-- > 0;) {
        double sum = right[r];
        for (std::size_t c = r + 1; c < terms; ++c) {
            sum -= normal[r * terms + c] * solution[c];
        }
        solution[r] = sum / normal[r * terms + r];
    }
    ToneFit fit;
    for (std::size_t k = 0; k < hz.size(); ++k) {
        fit.amplitudes.push_back(std::hypot(solution[2 * k], solution[2 * k + 1]));
    }
    for (std::size_t i = 0; i < window.size(); ++i) {
        double model = solution[terms - 1];
        for (std::size_t k = 0; k < hz.size(); ++k) {
            const double phase =
                2.0 * std::numbers::pi * hz[k] * static_cast<double>(i) / sample_rate;
            model += solution[2 * k] * std::sin(phase) + solution[2 * k + 1] * std::cos(phase);
        }
        const double left = window[i] - model;
        fit.residual_power += left * left;
        fit.signal_power += (model - solution[terms - 1]) * (model - solution[terms - 1]);
    }
    return fit;
}

struct ToneQuality {
    // Everything but the tones, against the tones, in dB (THD+N).
    double distortion_db = 0.0;
    // The largest distance of any tone's level in any window from its
    // amplitude in the input, in dB.
    double level_error_db = 0.0;
    // The spread of a tone's level over the windows (largest less smallest),
    // in dB; the largest over the tones.
    double wobble_db = 0.0;
};

// Measures steady tones of the given frequencies and input amplitudes in
// 50 ms windows, leaving out `margin` frames at each end, where the stretch
// starts and ends.
inline ToneQuality tone_quality(std::span<const float> samples, std::span<const double> hz,
                                std::span<const double> amplitudes, std::uint64_t margin,
                                double sample_rate = 48000.0) {
    ToneQuality quality;
    double residual = 0.0;
    double signal = 0.0;
    std::vector<double> lowest(hz.size(), 1e300);
    std::vector<double> highest(hz.size(), 0.0);
    for (std::uint64_t start = margin; start + QUALITY_WINDOW + margin <= samples.size();
         start += QUALITY_WINDOW) {
        const ToneFit fit = fit_tones(samples.subspan(start, QUALITY_WINDOW), hz, sample_rate);
        residual += fit.residual_power;
        signal += fit.signal_power;
        for (std::size_t k = 0; k < hz.size(); ++k) {
            lowest[k] = std::min(lowest[k], fit.amplitudes[k]);
            highest[k] = std::max(highest[k], fit.amplitudes[k]);
            quality.level_error_db =
                std::max(quality.level_error_db,
                         std::abs(20.0 * std::log10(fit.amplitudes[k] / amplitudes[k])));
        }
    }
    quality.distortion_db = 10.0 * std::log10(residual / signal);
    for (std::size_t k = 0; k < hz.size(); ++k) {
        quality.wobble_db = std::max(quality.wobble_db, 20.0 * std::log10(highest[k] / lowest[k]));
    }
    return quality;
}

// The longest spread of a click in a train of clicks `period` frames apart
// (the first at frame 0 of each period): per period, the time between the
// first and the last sample whose magnitude reaches a tenth of that period's
// largest, in frames. Periods that touch the last `margin` frames are left out.
inline std::uint64_t longest_click(std::span<const float> samples, std::uint64_t period,
                                   std::uint64_t margin) {
    std::uint64_t longest = 0;
    for (std::uint64_t start = period; start + period + margin <= samples.size(); start += period) {
        // Each period is read from half a period before its click.
        const auto span = samples.subspan(start - period / 2, period);
        float loudest = 0.0f;
        for (const float s : span) {
            loudest = std::max(loudest, std::abs(s));
        }
        std::uint64_t first = span.size();
        std::uint64_t last = 0;
        for (std::uint64_t i = 0; i < span.size(); ++i) {
            if (std::abs(span[i]) >= loudest * 0.1f) {
                first = std::min(first, i);
                last = i;
            }
        }
        longest = std::max(longest, last - first);
    }
    return longest;
}

}  // namespace dsp::testing
