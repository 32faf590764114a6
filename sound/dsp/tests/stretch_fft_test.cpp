/*
 * Checks the single-precision transforms against a DFT summed directly in double precision. The
 * complex tests feed seeded noise through a transform, pick the bins to compare, compute those
 * same bins with ReferenceDft and hand both to expect_matches, which judges the worst error
 * against the overall level. The real transform takes the same path, with bins shifted by half a
 * step. The remaining tests need no reference: they check plan lengths, the gain of a round trip,
 * and two inputs whose spectra are known in closed form.
 */
#include "sound/dsp/stretch/fft.hpp"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/tests/signals.hpp"

namespace dsp::stretch {
namespace {

using Reference = std::complex<double>;

std::vector<float> noise(std::size_t n, std::uint32_t seed) {
    return dsp::testing::noise(n, seed, 1.0f);
}

// Every bin of small transforms; an even spread (with both ends) of large
// ones, where a full double-precision DFT would take too long.
std::vector<std::size_t> bins_to_check(std::size_t n) {
    // For n = 65536 the step is 675, which visits 0 to 65475 in 98 bins; the last bin, 65535, is
    // then added by hand. n must be at least 1, since back() needs an element.
    std::vector<std::size_t> bins;
    const std::size_t step = n <= 2048 ? 1 : n / 97;
    for (std::size_t k = 0; k < n; k += step) {
        bins.push_back(k);
    }
    if (bins.back() != n - 1) {
        bins.push_back(n - 1);
    }
    return bins;
}

// sum_j x[j] e^(sign 2 pi i j (k + half) / n) in double precision, for
// whole (half = 0) or half-shifted (half = 1/2) bins: angles come from a
// table of the 2n-th roots of unity.
class ReferenceDft {
public:
    ReferenceDft(std::vector<Reference> x, double sign) : x_(std::move(x)), roots_(2 * x_.size()) {
        for (std::size_t m = 0; m < roots_.size(); ++m) {
            roots_[m] = std::polar(1.0, sign * std::numbers::pi * static_cast<double>(m) /
                                            static_cast<double>(x_.size()));
        }
    }

    std::vector<Reference> bins(const std::vector<std::size_t>& ks, bool half_shifted) const {
        std::vector<Reference> result;
        for (const std::size_t k : ks) {
            // The angle pi j (2k + 1) / n is entry j (2k + 1) of the table, modulo 2n, so
            // half-shifted bins need no extra trigonometry. With n = 4 and k = 1 the index steps
            // by 3 through 8 roots: 0, 3, 6, then 9, which wraps to 1.
            const std::size_t twice = 2 * k + (half_shifted ? 1 : 0);
            Reference sum = 0.0;
            std::size_t m = 0;
            for (const Reference& value : x_) {
                sum += value * roots_[m];
                m += twice;
                if (m >= roots_.size()) {
                    m %= roots_.size();
                }
            }
            result.push_back(sum);
        }
        return result;
    }

private:
    // The order matters: members are initialised as declared, and roots_ takes its size from x_
    // after the parameter has been moved away.
    std::vector<Reference> x_;
    std::vector<Reference> roots_;
};

// Each checked bin within 1e-4 of the reference's RMS bin magnitude.
void expect_matches(const std::vector<Reference>& reference, const std::vector<std::size_t>& bins,
                    const auto& ours, const std::string& what) {
    // reference[i] belongs to bin bins[i], while ours is asked by bin number. The RMS covers the
    // checked bins only. A limit relative to it lets a bin that happens to be near zero pass with
    // the same absolute error as the others.
    double power = 0.0;
    for (const Reference& r : reference) {
        power += std::norm(r);
    }
    const double rms = std::sqrt(power / static_cast<double>(reference.size()));
    double worst = 0.0;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        worst = std::max(worst, std::abs(ours(bins[i]) - reference[i]));
    }
    EXPECT_LE(worst, 1e-4 * rms) << what;
}

// Sizes come grouped by odd part: 1, 2, 4, ..., then 3, 6, 12, ..., then 5, 10, 20, .... A limit
// of 20480 = 5 * 4096 is itself included.
std::vector<std::size_t> complex_sizes(std::size_t largest) {
    std::vector<std::size_t> sizes;
    for (const std::size_t odd : {1, 3, 5}) {
        for (std::size_t n = odd; n <= largest; n *= 2) {
            sizes.push_back(n);
        }
    }
    return sizes;
}

// Real and imaginary parts live in separate arrays, as the complex transforms take them. Seed 0
// means zeros, which serves for output buffers; any other seed fills the parts from two
// neighbouring seeds.
struct ComplexSignal {
    std::vector<float> re;
    std::vector<float> im;

    explicit ComplexSignal(std::size_t n, std::uint32_t seed = 0)
        : re(seed ? noise(n, seed) : std::vector<float>(n)),
          im(seed ? noise(n, seed + 1) : std::vector<float>(n)) {}

    Reference at(std::size_t k) const { return {re[k], im[k]}; }
};

std::vector<Reference> reference_complex(const ComplexSignal& x,
                                         const std::vector<std::size_t>& bins, double sign) {
    std::vector<Reference> input(x.re.size());
    for (std::size_t j = 0; j < input.size(); ++j) {
        input[j] = x.at(j);
    }
    return ReferenceDft(std::move(input), sign).bins(bins, false);
}

// Both directions of a complex FFT of size n against the DFT.
template <class Fft>
void expect_complex_fft_matches_the_dft(std::size_t n) {
    Fft fft;
    fft.resize(n);
    // n is at least 1, so the seed is never the 0 that would give a silent input.
    const ComplexSignal x(n, static_cast<std::uint32_t>(n));
    const auto bins = bins_to_check(n);
    ComplexSignal forward(n), inverse(n);
    fft.forward(x.re.data(), x.im.data(), forward.re.data(), forward.im.data());
    // The inverse is applied to the input itself, not to the forward result, so an error in one
    // direction cannot cancel an error in the other.
    fft.inverse(x.re.data(), x.im.data(), inverse.re.data(), inverse.im.data());
    expect_matches(
        reference_complex(x, bins, -1.0), bins, [&](std::size_t k) { return forward.at(k); },
        "forward " + std::to_string(n));
    expect_matches(
        reference_complex(x, bins, 1.0), bins, [&](std::size_t k) { return inverse.at(k); },
        "inverse " + std::to_string(n));
}

TEST(StretchFft, PowerOfTwoFftEqualsTheDft) {
    for (std::size_t n = 1; n <= 65536; n *= 2) {
        expect_complex_fft_matches_the_dft<Pow2Fft>(n);
    }
}

TEST(StretchFft, SplitFftEqualsTheDftForEverySupportedOddPart) {
    for (const std::size_t n : complex_sizes(20480)) {
        expect_complex_fft_matches_the_dft<SplitFft>(n);
    }
}

TEST(StretchFft, SplitFftPlansOneStepOrOneStepPerPart) {
    // 3072 and 3 share the odd part 3 and must give the same plan length, whatever the power of
    // two beside it.
    const std::pair<std::size_t, std::size_t> cases[] = {{1024, 1}, {3072, 6}, {5120, 8}, {3, 6}};
    for (const auto& [size, steps] : cases) {
        SplitFft fft;
        fft.resize(size);
        EXPECT_EQ(fft.plan_length(), steps) << size;
    }
}

TEST(StretchFft, HalfBinRealFftEqualsTheShiftedDft) {
    for (const std::size_t half : complex_sizes(12288)) {
        const std::size_t n = 2 * half;
        HalfBinRealFft fft;
        fft.resize(n);
        const std::vector<float> x = noise(n, static_cast<std::uint32_t>(n));
        // Real input makes bin n - 1 - k the conjugate of bin k, so n / 2 half-shifted bins carry
        // the whole spectrum.
        std::vector<Complex> bins(half);
        fft.forward(x.data(), bins.data());

        const auto checked = bins_to_check(half);
        const ReferenceDft dft(std::vector<Reference>(x.begin(), x.end()), -1.0);
        expect_matches(
            dft.bins(checked, true), checked,
            [&](std::size_t k) { return Reference(bins[k].re, bins[k].im); },
            "real " + std::to_string(n));
    }
}

TEST(StretchFft, ForwardThenInverseScalesBySize) {
    for (const std::size_t n : {3072u, 5120u, 4096u}) {
        SplitFft fft;
        fft.resize(n);
        const ComplexSignal x(n, 7);
        ComplexSignal spectrum(n), back(n);
        fft.forward(x.re.data(), x.im.data(), spectrum.re.data(), spectrum.im.data());
        fft.inverse(spectrum.re.data(), spectrum.im.data(), back.re.data(), back.im.data());
        for (std::size_t j = 0; j < n; ++j) {
            // Neither direction divides by n, so the round trip multiplies by n, and the tolerance
            // grows with it.
            ASSERT_NEAR(back.re[j], n * x.re[j], 1e-3 * n) << n << " at " << j;
            ASSERT_NEAR(back.im[j], n * x.im[j], 1e-3 * n) << n << " at " << j;
        }
    }
    // The halves of these sizes, 3072, 512 and 1280, cover the odd parts 3, 1 and 5. The gain is
    // still the full n, not n / 2.
    for (const std::size_t n : {6144u, 1024u, 2560u}) {
        HalfBinRealFft fft;
        fft.resize(n);
        const std::vector<float> x = noise(n, 9);
        std::vector<Complex> bins(n / 2);
        std::vector<float> back(n);
        fft.forward(x.data(), bins.data());
        fft.inverse(bins.data(), back.data());
        for (std::size_t j = 0; j < n; ++j) {
            ASSERT_NEAR(back[j], n * x[j], 1e-3 * n) << n << " at " << j;
        }
    }
}

TEST(StretchFft, RealImpulseIsFlatAndConstantPeaksInTheLowestBin) {
    const std::size_t n = 6144;
    HalfBinRealFft fft;
    fft.resize(n);
    std::vector<float> impulse(n, 0.0f);
    // Only the term j = 0 is left in each sum, and its factor is 1 even for half-shifted bins.
    impulse[0] = 1.0f;
    std::vector<Complex> bins(n / 2);
    fft.forward(impulse.data(), bins.data());
    for (const Complex& bin : bins) {
        ASSERT_NEAR(bin.re, 1.0f, 1e-5f);
        ASSERT_NEAR(bin.im, 0.0f, 1e-5f);
    }

    // No bin sits at frequency zero, so the constant spreads out: bin k has magnitude 0.5 / sin(pi
    // (k + 0.5) / n), about 1956 for bin 0 and a third of that for bin 1.
    const std::vector<float> constant(n, 0.5f);
    fft.forward(constant.data(), bins.data());
    std::size_t loudest = 0;
    for (std::size_t k = 1; k < bins.size(); ++k) {
        if (norm(bins[k]) > norm(bins[loudest])) {
            loudest = k;
        }
    }
    EXPECT_EQ(loudest, 0u);
}

}  // namespace
}  // namespace dsp::stretch
