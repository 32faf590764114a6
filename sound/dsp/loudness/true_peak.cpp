#include "sound/dsp/loudness/true_peak.hpp"
#include "sound/dsp/wide_vectors.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace dsp {

namespace {

// Values between two samples.
constexpr std::size_t PHASES = 16;
// Samples each value between them is made of: 63 before, the sample itself
// and 64 after. Half as many leave the interpolation flat only to 0.44 of
// the rate, and bright material then reads up to a few tenths of a dB low.
constexpr std::size_t TAPS = 128;
constexpr std::size_t BEFORE = TAPS / 2 - 1;
// Context kept on each side of a sample that is read: the fine reads just
// before a sample use the previous sample's taps.
constexpr std::size_t CONTEXT = TAPS / 2;
// The coarse grid: every fourth phase.
constexpr std::size_t GRID_STEP = 4;
// A grid value this far under the loudest so far leaves no value between its
// neighbours that could reach the loudest: half a grid step away from a
// peak a signal below half the sample rate has fallen by at most
// 1 - cos(pi / 8) of the largest magnitude.
constexpr float REFINE_SHARE = 0.9f;
// Kaiser window shape: stopband about 70 dB down, flat to 0.47 of the rate.
constexpr double KAISER_BETA = 6.0;
// Outputs read at once.
constexpr std::size_t STRIPE = 256;

using PhaseTaps = std::array<float, TAPS>;

double bessel_i0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Phase k gives the value k / 16 of a sample after sample n from samples
// n - 63 .. n + 64; each phase's taps sum to 1, so a constant passes as it is.
std::array<PhaseTaps, PHASES> make_filter() {
    std::array<PhaseTaps, PHASES> filter{};
    const double half = static_cast<double>(TAPS) / 2.0;
    for (std::size_t k = 0; k < PHASES; ++k) {
        double sum = 0.0;
        std::array<double, TAPS> values{};
        for (std::size_t j = 0; j < TAPS; ++j) {
            const double t = static_cast<double>(j) - static_cast<double>(BEFORE) -
                             static_cast<double>(k) / static_cast<double>(PHASES);
            const double sinc =
                t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double x = t / half;
            const double window = x * x < 1.0 ? bessel_i0(KAISER_BETA * std::sqrt(1.0 - x * x)) /
                                                    bessel_i0(KAISER_BETA)
                                              : 0.0;
            values[j] = sinc * window;
            sum += values[j];
        }
        for (std::size_t j = 0; j < TAPS; ++j) {
            filter[k][j] = static_cast<float>(values[j] / sum);
        }
    }
    return filter;
}

const std::array<PhaseTaps, PHASES>& filter() {
    static const std::array<PhaseTaps, PHASES> TABLE = make_filter();
    return TABLE;
}

// The same taps by tap, then phase: all phases of one interval at once.
using TapPhases = std::array<std::array<float, PHASES>, TAPS>;

const TapPhases& filter_by_tap() {
    static const TapPhases TABLE = [] {
        TapPhases by_tap{};
        for (std::size_t k = 0; k < PHASES; ++k) {
            for (std::size_t j = 0; j < TAPS; ++j) {
                by_tap[j][k] = filter()[k][j];
            }
        }
        return by_tap;
    }();
    return TABLE;
}

// Outputs of the coarse grid computed side by side: one vector register.
constexpr std::size_t LANES = 8;

// The largest magnitude of the phases 1 to 15 after the sample at `at`.
float interval_peak(const float* at) {
    return on_wide_vectors<Rounding::Fused>([&]() __attribute__((always_inline)) {
        const TapPhases& by_tap = filter_by_tap();
        const float* x = at - BEFORE;
        std::array<float, PHASES> values{};
        for (std::size_t j = 0; j < TAPS; ++j) {
            for (std::size_t k = 0; k < PHASES; ++k) {
                values[k] += by_tap[j][k] * x[j];
            }
        }
        float loudest = 0.0f;
        for (std::size_t k = 1; k < PHASES; ++k) {
            loudest = std::max(loudest, std::abs(values[k]));
        }
        return loudest;
    });
}

// The largest magnitude on the coarse grid (the sample and phases 4, 8 and
// 12 after it) of each of `count` samples from `first`, a multiple of
// `lanes`; samples past `count` up to the next multiple are read too.
void read_grid(const float* first, std::size_t count, float* loudest) {
    return on_wide_vectors<Rounding::Fused>([&]() __attribute__((always_inline)) {
        const PhaseTaps& quarter = filter()[GRID_STEP];
        const PhaseTaps& half = filter()[2 * GRID_STEP];
        const PhaseTaps& three_quarters = filter()[3 * GRID_STEP];
        for (std::size_t i = 0; i < count; i += LANES) {
            std::array<float, LANES> a{};
            std::array<float, LANES> b{};
            std::array<float, LANES> c{};
            const float* x = first + i - BEFORE;
            for (std::size_t j = 0; j < TAPS; ++j) {
                for (std::size_t l = 0; l < LANES; ++l) {
                    a[l] += quarter[j] * x[j + l];
                    b[l] += half[j] * x[j + l];
                    c[l] += three_quarters[j] * x[j + l];
                }
            }
            for (std::size_t l = 0; l < LANES; ++l) {
                loudest[i + l] = std::max(std::max(std::abs(first[i + l]), std::abs(a[l])),
                                          std::max(std::abs(b[l]), std::abs(c[l])));
            }
        }
    });
}

}  // namespace

void raise_to_interval_peaks(std::span<const float> samples, float above, std::span<float> peaks) {
    // The samples between silence on both sides, the end rounded up to
    // whole vectors.
    std::vector<float> padded(CONTEXT + samples.size() + CONTEXT + LANES, 0.0f);
    std::ranges::copy(samples, padded.begin() + CONTEXT);
    std::array<float, STRIPE> grid;
    for (std::size_t start = 0; start < samples.size(); start += STRIPE) {
        const std::size_t length = std::min(STRIPE, samples.size() - start);
        const float* first = padded.data() + CONTEXT + start;
        read_grid(first, (length + LANES - 1) / LANES * LANES, grid.data());
        for (std::size_t i = 0; i < length; ++i) {
            // The interval after the sample, and its grid point's neighbour
            // in the interval before.
            float loudest = grid[i];
            if (loudest >= REFINE_SHARE * above) {
                loudest = std::max(loudest, interval_peak(first + i));
                float& previous = start + i > 0 ? peaks[start + i - 1] : loudest;
                previous = std::max(previous, interval_peak(first + i - 1));
            }
            peaks[start + i] = std::max(peaks[start + i], loudest);
        }
    }
}

TruePeakMeter::TruePeakMeter() : window_(CONTEXT, 0.0f) {}

std::size_t TruePeakMeter::read(std::span<const float> window, float& loudest) {
    if (window.size() < 2 * CONTEXT + LANES) {
        return 0;
    }
    // Whole vectors only: the rest waits for the next call.
    const std::size_t count = (window.size() - 2 * CONTEXT) / LANES * LANES;
    std::array<float, STRIPE> grid;
    for (std::size_t start = 0; start < count; start += STRIPE) {
        const std::size_t length = std::min(STRIPE, count - start);
        const float* first = window.data() + CONTEXT + start;
        read_grid(first, length, grid.data());
        for (std::size_t i = 0; i < length; ++i) {
            loudest = std::max(loudest, grid[i]);
            if (grid[i] >= REFINE_SHARE * loudest) {
                // The peak near the grid lies in the interval before the
                // sample or in the one after it.
                loudest =
                    std::max({loudest, interval_peak(first + i - 1), interval_peak(first + i)});
            }
        }
    }
    return count;
}

void TruePeakMeter::add(std::span<const float> samples) {
    window_.insert(window_.end(), samples.begin(), samples.end());
    const std::size_t done = read(window_, loudest_);
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(done));
}

double TruePeakMeter::peak() const {
    // The samples still waiting, with silence after them.
    std::vector<float> rest = window_;
    rest.resize(rest.size() + CONTEXT + LANES, 0.0f);
    float loudest = loudest_;
    read(rest, loudest);
    return loudest;
}

}  // namespace dsp
