/*
 * Holds the kernels that work on several bands at once to the results of their plain loops, bit
 * for bit. A Fixture supplies padded rows, a bin map and draws, all decided by its seed; each test
 * runs both forms on equal data and compares with same. The kernels chain as data does: tap_map
 * turns map entries into taps, predict_time reads those taps, and twist fills the frequency terms
 * from rows and map. The map itself comes from map_bins, which is checked against map_bins_plain
 * and, separately, for its shape around each peak.
 */
#include "sound/dsp/stretch/band_kernels.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace dsp::stretch {
namespace {

constexpr float QUIET_NAN = std::numeric_limits<float>::quiet_NaN();
constexpr float POSITIVE_INFINITY = std::numeric_limits<float>::infinity();

// The same bits, or both not a number.
bool same(float a, float b) {
    // Comparing bits tells 0 from -0, which == does not, and the second half lets two NaNs match
    // whatever their payloads.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}
bool same(Complex a, Complex b) {
    return same(a.re, b.re) && same(a.im, b.im);
}

// Padded band rows of random content, as the engine lays them out: two
// zeros, the bands, two zeros per channel.
struct Fixture {
    // Equal arguments give equal content, because the generator is consumed in a fixed order.
    // Tests rely on this to hand each kernel its own identical copy. At least 14 bands are needed,
    // since the map entries up to index 13 are set by hand below.
    Fixture(std::int32_t bands, std::size_t channels, std::uint32_t seed)
        : bands(bands), channels(channels), stride(static_cast<std::size_t>(bands) + 4) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        const auto fill = [&](auto& row, auto make) {
            // Clears the whole row first, so the two entries on either side of each channel stay
            // zero. With 71 bands the stride is 75, and band 0 of channel 1 lies at index 75 + 2 =
            // 77.
            row.assign(channels * stride, {});
            for (std::size_t c = 0; c < channels; ++c) {
                for (std::int32_t b = 0; b < bands; ++b) {
                    row[c * stride + 2 + static_cast<std::size_t>(b)] = make();
                }
            }
        };
        // Braces evaluate left to right, so the real part is drawn first; as function arguments
        // the order would be open and the content could differ between compilers.
        const auto complex = [&] { return Complex{value(random), value(random)}; };
        const auto energy = [&] { return std::abs(value(random)); };
        fill(inputs, complex);
        fill(previous, complex);
        fill(outputs, complex);
        fill(predicted, complex);
        fill(input_energies, energy);
        fill(predicted_energies, energy);
        // Ties, which the lower channel wins.
        for (std::int32_t b = 0; b < bands; b += 5) {
            // Copies channel 0's energy to the other channels at bands 0, 5, 10 and so on.
            for (std::size_t c = 1; c < channels; ++c) {
                predicted_energies[c * stride + 2 + static_cast<std::size_t>(b)] =
                    predicted_energies[2 + static_cast<std::size_t>(b)];
            }
        }
        // Input bands anywhere from below the first to past the last band,
        // a few far outside and not finite, gradients of either sign.
        std::uniform_real_distribution<float> position(-3.0f, static_cast<float>(bands) + 2.0f);
        for (std::int32_t b = 0; b < bands; ++b) {
            map.push_back({position(random), value(random)});
        }
        // Entries 3 and 7 are whole numbers at the rim of the bands. 1e9 is finite but far
        // outside, while an infinity or NaN has no defined conversion to an integer in C++, so
        // both forms need an agreed answer for them.
        map[3].input_bin = -1.0f;
        map[7].input_bin = static_cast<float>(bands) - 1.0f;
        map[9].input_bin = 1e9f;
        map[10].input_bin = -POSITIVE_INFINITY;
        map[13].input_bin = QUIET_NAN;
        std::uniform_real_distribution<float> draw(1.5f, 2.5f);
        // One draw per band for each direction, between 1.5 and 2.5.
        for (std::int32_t b = 0; b < bands; ++b) {
            down_draws.push_back(draw(random));
            up_draws.push_back(draw(random));
        }
    }

    BandRows rows() {
        // The pointers skip the two leading zeros, so index 0 is band 0, and -2, -1, bands and
        // bands + 1 read padding within the row. They point into this fixture's vectors and hold
        // only while it lives and its rows are not resized.
        return {bands,
                channels,
                stride,
                inputs.data() + 2,
                previous.data() + 2,
                input_energies.data() + 2,
                outputs.data() + 2,
                predicted_energies.data() + 2,
                predicted.data() + 2};
    }

    std::int32_t bands;
    std::size_t channels;
    std::size_t stride;
    std::vector<Complex> inputs, previous, outputs, predicted;
    std::vector<float> input_energies, predicted_energies;
    std::vector<BinMapEntry> map;
    std::vector<float> down_draws, up_draws;
};

// A band count that is no multiple of four, so both loops meet the edges.
constexpr std::int32_t BANDS = 71;

TEST(StretchBandKernels, MapTapsInLanesEqualThePlainTaps) {
    Fixture f(BANDS, 1, 1);
    std::vector<std::int32_t> low(BANDS);
    std::vector<float> fraction(BANDS);
    tap_map(f.map.data(), BANDS, {low.data(), fraction.data()});
    for (std::int32_t b = 0; b < BANDS; ++b) {
        // tap_at gives the tap of a single band and serves as the reference, also for the map's
        // infinite and NaN entries.
        const BandTap tap = tap_at(f.map[b].input_bin, BANDS);
        EXPECT_EQ(low[b], tap.low) << b;
        EXPECT_TRUE(same(fraction[b], tap.fraction)) << b;
    }
}

TEST(StretchBandKernels, TimePredictionInLanesEqualsThePlainLoop) {
    for (const std::size_t channels : {1u, 3u}) {
        // The prediction writes into its rows, so each form needs its own fixture. The taps can be
        // shared because both maps are the same.
        Fixture plain(BANDS, channels, 2);
        Fixture laned(BANDS, channels, 2);
        std::vector<std::int32_t> low(BANDS);
        std::vector<float> fraction(BANDS);
        const MapTaps taps{low.data(), fraction.data()};
        tap_map(plain.map.data(), BANDS, taps);
        for (std::size_t c = 0; c < channels; ++c) {
            predict_time_plain(plain.rows(), c, plain.map.data(), taps, 0, BANDS);
            predict_time(laned.rows(), c, laned.map.data(), taps, 0, BANDS);
        }
        // Runs over the full rows, padding included, so a lane that wrote past the last band in
        // one form would show up as well.
        for (std::size_t i = 0; i < plain.outputs.size(); ++i) {
            ASSERT_TRUE(same(plain.outputs[i], laned.outputs[i])) << channels << " " << i;
            ASSERT_TRUE(same(plain.predicted[i], laned.predicted[i])) << channels << " " << i;
            ASSERT_TRUE(same(plain.predicted_energies[i], laned.predicted_energies[i]))
                << channels << " " << i;
        }
    }
}

TEST(StretchBandKernels, FrequencyTermsInLanesEqualThePlainLoop) {
    for (const std::size_t channels : {1u, 2u, 5u}) {
        for (const bool jittered : {false, true}) {
            Fixture f(BANDS, channels, 3);
            // Null draws select the case without a value per band; both cases run over the same
            // rows.
            const Distances distances{5, 1.25f, jittered ? f.down_draws.data() : nullptr,
                                      jittered ? f.up_draws.data() : nullptr};
            struct Terms {
                // The starting values make a skipped band visible: one that a form leaves alone
                // keeps 99 or NaN while the other form's result replaces it.
                std::vector<std::uint32_t> leads = std::vector<std::uint32_t>(BANDS, 99);
                std::vector<Complex> down = std::vector<Complex>(BANDS, {QUIET_NAN, 1.0f});
                // These copy down, which must stay declared above them, as members are initialised
                // in order of declaration.
                std::vector<Complex> long_down = down, up = down, long_up = down;
                FrequencyTerms view() {
                    return {leads.data(), down.data(), long_down.data(), up.data(), long_up.data()};
                }
            } plain, laned;
            // Parts of the band range as the engine's steps take them, and
            // the whole range at once.
            for (const auto& [from, to] :
                 {std::pair{0, 9}, std::pair{9, 40}, std::pair{40, BANDS}}) {
                // The ranges are half open and start at 0, 9 and 40, so one begins off a multiple
                // of four and the lanes fall on different bands than in a single run.
                twist_plain(f.rows(), f.map.data(), distances, plain.view(), from, to);
                twist(f.rows(), f.map.data(), distances, laned.view(), from, to);
            }
            // Splitting the range must not alter a band's result, so the single run is compared
            // with the same plain terms.
            Terms whole;
            twist(f.rows(), f.map.data(), distances, whole.view(), 0, BANDS);
            for (std::int32_t b = 0; b < BANDS; ++b) {
                for (const Terms* t : {&laned, &whole}) {
                    ASSERT_EQ(plain.leads[b], t->leads[b]) << channels << " " << b;
                    ASSERT_TRUE(same(plain.down[b], t->down[b])) << channels << " " << b;
                    ASSERT_TRUE(same(plain.long_down[b], t->long_down[b])) << channels << " " << b;
                    ASSERT_TRUE(same(plain.up[b], t->up[b])) << channels << " " << b;
                    ASSERT_TRUE(same(plain.long_up[b], t->long_up[b])) << channels << " " << b;
                }
            }
            // With one channel there is nothing to tie with. Otherwise band 0 has equal energies
            // throughout and the lead must be channel 0.
            if (channels > 1) {
                EXPECT_EQ(plain.leads[0], 0u);  // a tie
            }
        }
    }
}

// Peaks moved by a pitch factor, as the engine finds them: runs at least two
// bands apart, a few of them close enough to share an output band when the
// factor is below one, and the highest moved past the last band when above.
std::vector<SpectralPeak> moved_peaks(float factor, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> gap(2.0f, 9.0f);
    std::vector<SpectralPeak> peaks;
    // Steps stay below about 9 bands, so at least eight peaks fit under band 70 and a caller may
    // change the fourth.
    for (float at = 0.3f; at < static_cast<float>(BANDS) - 1.0f; at += gap(random)) {
        // Scales about the lower edge of band 0, half a band below its centre: a peak at 10.3 with
        // factor 0.5 moves to 0.5 * 10.8 - 0.5 = 4.9.
        peaks.push_back({at, factor * (at + 0.5f) - 0.5f});
    }
    return peaks;
}

// Two peaks far enough apart for two bands of flat map on either side.
TEST(StretchBandKernels, EachPeakKeepsItsOffsetOverItsLobe) {
    for (const float factor : {0.5f, 0.75f, 1.5f, 2.0f}) {
        const std::vector<SpectralPeak> peaks = {{10.3f, factor * 10.8f - 0.5f},
                                                 {30.8f, factor * 31.3f - 0.5f}};
        std::vector<BinMapEntry> map(BANDS);
        // Working space from the caller: one owner per band and four floats per peak.
        std::vector<std::int32_t> owners(BANDS);
        std::vector<float> segments(4 * peaks.size());
        map_bins(peaks.data(), peaks.size(), BANDS, map.data(), owners.data(), segments.data());
        for (const SpectralPeak& peak : peaks) {
            const auto nearest = static_cast<std::int32_t>(std::lround(peak.output_bin));
            for (std::int32_t b = nearest - 2; b <= nearest + 2; ++b) {
                // A peak moved from 10.3 to 4.9 has an offset of 5.4, so output band 5 must read
                // input band 10.4, and its neighbours the same distance away.
                EXPECT_NEAR(map[b].input_bin - static_cast<float>(b),
                            peak.input_bin - peak.output_bin, 1e-5f)
                    << factor << " " << b;
                // A constant offset means the input advances one band for each output band.
                EXPECT_EQ(map[b].gradient, 1.0f) << factor << " " << b;
            }
        }
        // Between the lobes the offset changes, but the map may never step backwards.
        for (std::int32_t b = 1; b < BANDS; ++b) {
            EXPECT_GE(map[b].input_bin, map[b - 1].input_bin) << factor << " " << b;
        }
    }
}

TEST(StretchBandKernels, BinMapInLanesEqualsThePlainLoop) {
    std::vector<std::vector<SpectralPeak>> cases;
    for (const float factor : {0.5f, 0.84f, 1.19f, 2.0f}) {
        cases.push_back(moved_peaks(factor, 4));
    }
    // A single peak has no neighbour to blend towards.
    cases.push_back({{30.0f, 40.2f}});
    // Out of order where an output band is not a number: the plain loop.
    std::vector<SpectralPeak> broken = moved_peaks(1.19f, 5);
    // Comparisons with NaN are false, so the order of the peaks cannot be relied on here.
    broken[3].output_bin = QUIET_NAN;
    cases.push_back(broken);
    broken = moved_peaks(1.19f, 6);
    // The NaN now comes last, where a look at the order that stopped one peak short would miss it.
    broken.back().output_bin = QUIET_NAN;
    cases.push_back(broken);
    for (const std::vector<SpectralPeak>& peaks : cases) {
        // Both maps start from the same odd value, so a band written by one form and not by the
        // other differs.
        std::vector<BinMapEntry> plain(BANDS, {-7.0f, -7.0f});
        std::vector<BinMapEntry> laned = plain;
        std::vector<std::int32_t> owners(BANDS);
        std::vector<float> segments(4 * peaks.size());
        map_bins_plain(peaks.data(), peaks.size(), BANDS, plain.data());
        map_bins(peaks.data(), peaks.size(), BANDS, laned.data(), owners.data(), segments.data());
        for (std::int32_t b = 0; b < BANDS; ++b) {
            ASSERT_TRUE(same(plain[b].input_bin, laned[b].input_bin)) << peaks.size() << " " << b;
            ASSERT_TRUE(same(plain[b].gradient, laned[b].gradient)) << peaks.size() << " " << b;
        }
    }
}

}  // namespace
}  // namespace dsp::stretch
