#include <bit>
#include <cstdint>
#include <numbers>

#include "sound/dsp/processor.hpp"
#include "sound/dsp/wide_vectors.hpp"

namespace dsp {

namespace {

constexpr double LOG2_OF_10 = 3.32192809488736234787;
constexpr double LN_2 = 0.693147180559945309417;
// Adding it leaves a double's integer part, rounded, in its low mantissa bits.
constexpr double ROUND_SHIFT = 0x1.8p52;

}  // namespace

// 10^(dB/20) = 2^n x 2^f with n the nearest integer to dB/20 x log2 10 and
// |f| <= 1/2; 2^f = e^y, y = f ln 2, by the degree-7 polynomial that
// interpolates e^y at the Chebyshev points of |y| <= ln 2 / 2, within 6e-11,
// summed in Estrin's order so that each value's chain of operations stays
// short and the loop vectorises. In double precision, rounded once to
// single: within one float step of std::pow, and nearer the exact value
// where the two differ.
// With AVX2, eight floats and four doubles at once.
void db_to_gains(std::span<float> values) {
    return on_wide_vectors([&]() __attribute__((always_inline)) {
        constexpr double c[8] = {0.9999999999595481,    0.9999999999797792,    0.5000000107749404,
                                 0.16666666891081675,   0.04166621827438671,   0.008333266092363812,
                                 0.0013948580817837578, 0.00019915869463118965};
        for (float& value : values) {
            const double x = static_cast<double>(value / 20.0f) * LOG2_OF_10;
            const double shifted = x + ROUND_SHIFT;
            const double n = shifted - ROUND_SHIFT;
            const double y = (x - n) * LN_2;
            const double y2 = y * y;
            const double low = (c[0] + c[1] * y) + (c[2] + c[3] * y) * y2;
            const double high = (c[4] + c[5] * y) + (c[6] + c[7] * y) * y2;
            const double fraction = low + high * (y2 * y2);
            // 2^n from n's bits; the levels asked for keep n well inside the
            // exponent range.
            const std::uint64_t power = (std::bit_cast<std::uint64_t>(shifted) + 1023u) << 52;
            const auto gain = static_cast<float>(fraction * std::bit_cast<double>(power));
            value = value <= -144.0f ? 0.0f : gain;
        }
    });
}

// 20 log10 p = 20 log10(2) (e + log2 m) for p = m 2^e with m within a
// factor of sqrt 2 of 1, and ln m = 2 atanh((m - 1) / (m + 1)) by its series
// to the 13th power, within 1e-13 there. In double precision, rounded once.
void levels_db(std::span<float> peaks) {
    return on_wide_vectors([&]() __attribute__((always_inline)) {
        constexpr double db_per_ln = 20.0 / std::numbers::ln10;
        for (float& peak : peaks) {
            const auto bits = std::bit_cast<std::uint32_t>(peak);
            // The mantissa as 1..2, halved (the exponent one more) above sqrt 2.
            const double whole = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f800000u);
            const double above = whole > std::numbers::sqrt2 ? 1.0 : 0.0;
            const double m = whole * (1.0 - 0.5 * above);
            const double e =
                static_cast<double>(static_cast<std::int32_t>(bits >> 23) - 127) + above;
            const double s = (m - 1.0) / (m + 1.0);
            const double s2 = s * s;
            const double s4 = s2 * s2;
            const double series =
                (1.0 + s2 * (1.0 / 3.0)) + ((1.0 / 5.0) + s2 * (1.0 / 7.0)) * s4 +
                (((1.0 / 9.0) + s2 * (1.0 / 11.0)) + s4 * (1.0 / 13.0)) * (s4 * s4);
            const auto level = static_cast<float>(db_per_ln * (e * LN_2 + 2.0 * s * series));
            peak = peak > 1e-8f ? level : -160.0f;
        }
    });
}

}  // namespace dsp
