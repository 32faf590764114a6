/*
 * Checks how float samples become 16-, 24- and 32-bit integers or 32-bit floats, with and without
 * dither, down to the single byte. The noise generator is written out a second time here to have
 * something independent to compare with, and the block functions are held against their one-sample
 * counterparts. A Dither carries the state of its generators from sample to sample, so two runs
 * agree only if both begin with Dither::start and draw equally often.
 */
#include "sound/codecs/export/pcm.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace codec::pcm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Starts a new Dither on each call, so the bytes do not depend on earlier calls.
Bytes sample_bytes(float sample, PcmFormat pcm, Dithering dithering, std::endian order) {
    Bytes out;
    auto dither = Dither::start(pcm, dithering);
    write_sample(out, sample, pcm, dither, order);
    return out;
}

std::int32_t quantized(float sample, PcmFormat pcm, Dithering dithering) {
    auto dither = Dither::start(pcm, dithering);
    return quantize(dither, sample);
}

TEST(Quantize, FullScaleAndRoundingWithoutDither) {
    struct Case {
        float sample;
        PcmFormat pcm;
        std::int32_t expected;
    };
    // Samples are scaled by 2 to the power of bits - 1. In 16 bits 1.0 would be 32768, one more
    // than fits, and is held at 32767, while -1.0 fits exactly. In 24 bits 0.25 gives 0.25 x
    // 8388608 = 2097152.
    const std::vector<Case> cases = {
        {1.0f, PcmFormat::I16, 32767},
        {-1.0f, PcmFormat::I16, -32768},
        {1.0f, PcmFormat::I24, 8388607},
        {-1.0f, PcmFormat::I24, -8388608},
        {1.0f, PcmFormat::I32, 2147483647},
        {-1.0f, PcmFormat::I32, std::numeric_limits<std::int32_t>::min()},
        {2.5f, PcmFormat::I16, 32767},
        {-7.0f, PcmFormat::I16, -32768},
        {0.5f / 32768.0f, PcmFormat::I16, 1},  // a half rounds away from zero
        {-0.5f / 32768.0f, PcmFormat::I16, -1},
        {0.49f / 32768.0f, PcmFormat::I16, 0},
        {0.25f, PcmFormat::I24, 2097152},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quantized(c.sample, c.pcm, Dithering::Off), c.expected) << c.sample;
    }
}

// The noise lies strictly between -1 and 1 steps. At positive full scale, 32768 plus noise stays
// above 32767, so rounding and clipping always end at 32767. At negative full scale, noise of half
// a step or more lifts the result to -32767, and what falls below -32768 is clipped.
TEST(Quantize, DitherKeepsPositiveFullScaleAndMayRaiseNegative) {
    EXPECT_EQ(quantized(1.0f, PcmFormat::I16, Dithering::Triangular), 32767);
    std::set<std::int32_t> seen;
    auto dither = Dither::start(PcmFormat::I16, Dithering::Triangular);
    for (int i = 0; i < 1000; ++i) {
        seen.insert(quantize(dither, -1.0f));
    }
    EXPECT_EQ(seen, (std::set<std::int32_t>{-32768, -32767}));
}

TEST(Quantize, DitheredSilenceIsReproducibleWithinOneStep) {
    const auto run = [] {
        std::vector<std::int32_t> values;
        auto dither = Dither::start(PcmFormat::I16, Dithering::Triangular);
        for (int i = 0; i < 4096; ++i) {
            values.push_back(quantize(dither, 0.0f));
        }
        return values;
    };
    const auto first = run();
    EXPECT_EQ(first, run());
    // Noise of less than half a step rounds to 0 and the rest to one step up or down, so these
    // three values must all turn up.
    EXPECT_EQ(std::set<std::int32_t>(first.begin(), first.end()),
              (std::set<std::int32_t>{-1, 0, 1}));
}

TEST(Quantize, NoDitherAtThirtyTwoBitsAndNothingIsDrawn) {
    auto dither = Dither::start(PcmFormat::I32, Dithering::Triangular);
    EXPECT_EQ(quantize(dither, 0.0f), 0);
    // Untouched lanes show that no random number was used up, and used stays at K_LANES, the value
    // it has before the first draw.
    EXPECT_EQ(dither.lanes, Dither::start(PcmFormat::I32, Dithering::Triangular).lanes);
    EXPECT_EQ(dither.used, Dither::K_LANES);
    auto off = Dither::start(PcmFormat::I16, Dithering::Off);
    EXPECT_EQ(quantize(off, 0.0f), 0);
    EXPECT_EQ(off.lanes, Dither::start(PcmFormat::I16, Dithering::Off).lanes);
}

// One step of the generator that the dither is expected to follow. Zero would stay zero for ever,
// so the state must not be 0; from any other start it goes through all 2^32 - 1 nonzero values.
std::uint32_t xorshift32(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The noise of two successive draws, the top 24 bits of each as a fraction.
float noise_of(std::uint32_t& state) {
    // Each draw gives a fraction from 0 up to but not including 1, and 24 bits fit a float without
    // rounding. The difference of the two is centred on 0, and the state moves on by two steps for
    // each noise value.
    const std::uint32_t s1 = xorshift32(state);
    const std::uint32_t s2 = xorshift32(s1);
    state = s2;
    return static_cast<float>(s1 >> 8) / 16777216.0f - static_cast<float>(s2 >> 8) / 16777216.0f;
}

TEST(Quantize, TheFirstDitherDrawFollowsTheGenerator) {
    std::uint32_t x = Dither::SEED;
    const float noise = noise_of(x);
    // Three tenths of a 16-bit step: without noise this would round to 0, so the result hangs on
    // the first draw.
    const float sample = 0.3f / 32768.0f;
    const auto expected = static_cast<std::int32_t>(
        std::round(static_cast<double>(sample) * 32768.0 + static_cast<double>(noise)));
    auto dither = Dither::start(PcmFormat::I16, Dithering::Triangular);
    EXPECT_EQ(quantize(dither, sample), expected);
    // One sample must have moved the first lane by exactly the two steps that noise_of() took.
    EXPECT_EQ(dither.lanes[0], x);
}

TEST(Dither, EightGeneratorsTakeTheSamplesInTurn) {
    std::array<std::uint32_t, Dither::K_LANES> lanes{};
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
        lanes[lane] = dither_lane_start(lane);
    }
    EXPECT_EQ(lanes[0], Dither::SEED);
    auto dither = Dither::start(PcmFormat::I16, Dithering::Triangular);
    for (std::size_t i = 0; i < 100; ++i) {
        // Each lane is a generator of its own: samples 0 and K_LANES both come from lane 0, two
        // steps apart, and the lanes in between do not move it.
        ASSERT_EQ(dither.draw_one(), noise_of(lanes[i % Dither::K_LANES])) << i;
    }
}

TEST(Dither, LanesStartTwoToTheTwentyNinthStepsApart) {
    // A jump of k must equal 2^k single steps. That is walked only up to 2^16 = 65536 steps;
    // larger jumps would take too long to step through.
    for (unsigned log2_steps : {0u, 1u, 5u, 16u}) {
        std::uint32_t stepped = Dither::SEED;
        for (std::uint32_t i = 0; i < (1u << log2_steps); ++i) {
            stepped = xorshift32(stepped);
        }
        EXPECT_EQ(xorshift32_jump(Dither::SEED, log2_steps), stepped) << log2_steps;
    }
    // A noise value uses up two steps, so a lane reaches the start of the next one only after 2^28
    // values of its own.
    for (std::size_t lane = 1; lane < Dither::K_LANES; ++lane) {
        EXPECT_EQ(dither_lane_start(lane), xorshift32_jump(dither_lane_start(lane - 1), 29))
            << lane;
    }
    // Eight jumps of 2^29 steps go round the cycle of 2^32 - 1 steps and one
    // step further.
    EXPECT_EQ(xorshift32_jump(dither_lane_start(7), 29), xorshift32(Dither::SEED));
}

TEST(Dither, DrawsInBlocksAsOneByOne) {
    auto whole = Dither::start(PcmFormat::I24, Dithering::Triangular);
    auto pieces = Dither::start(PcmFormat::I24, Dithering::Triangular);
    std::vector<float> at_once(1000);
    whole.draw(at_once);
    std::vector<float> piecewise;
    // The sizes add up to 1000. They make pieces begin and end inside a turn of the lanes, and the
    // empty piece must leave the state as it is.
    for (std::size_t size : {3u, 1u, 8u, 13u, 0u, 975u}) {
        std::vector<float> piece(size);
        pieces.draw(piece);
        piecewise.insert(piecewise.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(piecewise, at_once);
}

TEST(Dither, IsTriangularAndUncorrelated) {
    auto dither = Dither::start(PcmFormat::I16, Dithering::Triangular);
    std::vector<float> noise(1 << 20);
    dither.draw(noise);
    double sum = 0.0;
    double squares = 0.0;
    double next_products = 0.0;
    // Values K_LANES apart come from the same generator, neighbours from different ones, so the
    // two sums test for correlation within a lane and between lanes.
    double turn_products = 0.0;
    std::size_t beyond_half = 0;
    for (std::size_t i = 0; i < noise.size(); ++i) {
        ASSERT_GT(noise[i], -1.0f);
        ASSERT_LT(noise[i], 1.0f);
        sum += noise[i];
        squares += double(noise[i]) * noise[i];
        beyond_half += std::fabs(noise[i]) > 0.5f ? 1 : 0;
        if (i + 1 < noise.size()) {
            next_products += double(noise[i]) * noise[i + 1];
        }
        if (i + Dither::K_LANES < noise.size()) {
            turn_products += double(noise[i]) * noise[i + Dither::K_LANES];
        }
    }
    const double n = static_cast<double>(noise.size());
    const double variance = squares / n;
    EXPECT_NEAR(sum / n, 0.0, 0.002);
    EXPECT_NEAR(variance, 1.0 / 6.0, 0.002);  // two uniform draws: 2 x 1/12
    // Dividing the mean product by the variance gives the correlation, which is near 0 for
    // independent values.
    EXPECT_NEAR(next_products / n / variance, 0.0, 0.005);
    EXPECT_NEAR(turn_products / n / variance, 0.0, 0.005);
    // The density falls off linearly from the middle: a quarter of the
    // values lie beyond a half either way.
    EXPECT_NEAR(static_cast<double>(beyond_half) / n, 0.25, 0.002);
}

TEST(EncodeFrames, GivesTheBytesOfWriteSampleInEveryFormat) {
    const std::size_t frames = 1001;
    for (std::size_t width : {1u, 2u, 3u, 6u}) {
        std::vector<std::vector<float>> channels(width, std::vector<float>(frames));
        for (std::size_t c = 0; c < width; ++c) {
            for (std::size_t f = 0; f < frames; ++f) {
                // The height of 1.2 drives some samples into clipping, and each channel has its
                // own frequency, so swapped channels would show.
                channels[c][f] = std::sin(0.01f * float(f * (c + 1))) * 1.2f;
            }
        }
        // Values that are not finite sit early in the data: if the two ways of encoding drew noise
        // differently for them, the dithered samples after them would differ too.
        channels[0][5] = std::numeric_limits<float>::quiet_NaN();
        channels[0][6] = std::numeric_limits<float>::infinity();
        for (const auto pcm : {PcmFormat::I16, PcmFormat::I24, PcmFormat::I32, PcmFormat::F32}) {
            for (const std::endian order : {std::endian::little, std::endian::big}) {
                for (const Dithering dithered : {Dithering::Off, Dithering::Triangular}) {
                    auto one_by_one = Dither::start(pcm, dithered);
                    Bytes expected;
                    // The order of the loops decides which noise value a sample gets: frame by
                    // frame, and channel by channel within a frame. encode_frames has to draw in
                    // that order too.
                    for (std::size_t f = 0; f < frames; ++f) {
                        for (const auto& channel : channels) {
                            write_sample(expected, channel[f], pcm, one_by_one, order);
                        }
                    }
                    // In two calls, the first ending inside a turn of the lanes.
                    auto blocks = Dither::start(pcm, dithered);
                    Bytes encoded(expected.size());
                    const std::size_t split = 333;
                    const std::size_t frame_bytes = width * bytes_per_sample(pcm);
                    const std::vector<std::span<const float>> spans(channels.begin(),
                                                                    channels.end());
                    encode_frames(spans, 0, split, pcm, blocks, order, encoded.data());
                    // Goes on with the same Dither and writes right behind the first part; for
                    // 16-bit stereo that is at byte 333 x 2 x 2 = 1332.
                    encode_frames(spans, split, frames - split, pcm, blocks, order,
                                  encoded.data() + split * frame_bytes);
                    EXPECT_EQ(encoded, expected)
                        << width << " channels, " << bits_per_sample(pcm) << " bits, big-endian "
                        << (order == std::endian::big) << ", dither "
                        << (dithered == Dithering::Triangular);
                }
            }
        }
    }
}

TEST(WriteSample, ByteOrderAndWidthPerFormat) {
    EXPECT_EQ(sample_bytes(1.0f, PcmFormat::I16, Dithering::Off, std::endian::little),
              (Bytes{0xFF, 0x7F}));
    EXPECT_EQ(sample_bytes(1.0f, PcmFormat::I16, Dithering::Off, std::endian::big),
              (Bytes{0x7F, 0xFF}));
    // In 24 bits -1.0 is -8388608, or 800000 in hex, so only the highest byte is not zero and its
    // place shows the byte order.
    EXPECT_EQ(sample_bytes(-1.0f, PcmFormat::I24, Dithering::Off, std::endian::little),
              (Bytes{0x00, 0x00, 0x80}));
    EXPECT_EQ(sample_bytes(-1.0f, PcmFormat::I24, Dithering::Off, std::endian::big),
              (Bytes{0x80, 0x00, 0x00}));
    // Half of 2^31 is 40000000 in hex.
    EXPECT_EQ(sample_bytes(0.5f, PcmFormat::I32, Dithering::Off, std::endian::little),
              (Bytes{0, 0, 0, 0x40}));
    EXPECT_EQ(sample_bytes(1.0f, PcmFormat::F32, Dithering::Off, std::endian::little),
              (Bytes{0, 0, 0x80, 0x3F}));
    EXPECT_EQ(sample_bytes(-2.0f, PcmFormat::F32, Dithering::Off, std::endian::big),
              (Bytes{0xC0, 0, 0, 0}));
}

TEST(WriteSample, NotANumberAndInfinityBecomeZeroInEveryFormat) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto pcm : {PcmFormat::I16, PcmFormat::I24, PcmFormat::I32, PcmFormat::F32}) {
        // A float zero is all zero bytes as well, so one expectation serves all the formats. It
        // also rules out negative zero, whose sign bit would be set.
        const Bytes zero(bytes_per_sample(pcm), 0);
        EXPECT_EQ(sample_bytes(nan, pcm, Dithering::Off, std::endian::little), zero);
        EXPECT_EQ(sample_bytes(inf, pcm, Dithering::Off, std::endian::little), zero);
        EXPECT_EQ(sample_bytes(-inf, pcm, Dithering::Off, std::endian::big), zero);
    }
}

// Asks for dither as well, yet the bytes are exactly those of 3.5, 40600000 in hex: float output
// is neither clipped at 1.0 nor given noise.
TEST(WriteSample, FloatSamplesAreNotClipped) {
    Bytes out;
    auto dither = Dither::start(PcmFormat::F32, Dithering::Triangular);
    write_sample(out, 3.5f, PcmFormat::F32, dither, std::endian::little);
    EXPECT_EQ(out, (Bytes{0, 0, 0x60, 0x40}));
}

}  // namespace
}  // namespace codec::pcm
