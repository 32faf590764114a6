#include "sound/codecs/export/pcm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace codec::pcm {
namespace {

using Bytes = std::vector<std::uint8_t>;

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
    EXPECT_EQ(std::set<std::int32_t>(first.begin(), first.end()),
              (std::set<std::int32_t>{-1, 0, 1}));
}

TEST(Quantize, NoDitherAtThirtyTwoBitsAndTheStateStays) {
    auto dither = Dither::start(PcmFormat::I32, Dithering::Triangular);
    EXPECT_EQ(quantize(dither, 0.0f), 0);
    EXPECT_EQ(dither.state, Dither::kSeed);
    auto off = Dither::start(PcmFormat::I16, Dithering::Off);
    EXPECT_EQ(quantize(off, 0.0f), 0);
    EXPECT_EQ(off.state, Dither::kSeed);
}

TEST(Quantize, TheFirstDitherDrawFollowsTheGenerator) {
    // xorshift32 twice from the seed, the top 24 bits of each as a fraction.
    std::uint32_t x = Dither::kSeed;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    const std::uint32_t s1 = next();
    const std::uint32_t s2 = next();
    const float noise =
        static_cast<float>(s1 >> 8) / 16777216.0f - static_cast<float>(s2 >> 8) / 16777216.0f;
    const float sample = 0.3f / 32768.0f;
    const auto expected = static_cast<std::int32_t>(
        std::round(static_cast<double>(sample) * 32768.0 + static_cast<double>(noise)));
    auto dither = Dither::start(PcmFormat::I16, Dithering::Triangular);
    EXPECT_EQ(quantize(dither, sample), expected);
    EXPECT_EQ(dither.state, s2);
}

TEST(WriteSample, ByteOrderAndWidthPerFormat) {
    EXPECT_EQ(sample_bytes(1.0f, PcmFormat::I16, Dithering::Off, std::endian::little),
              (Bytes{0xFF, 0x7F}));
    EXPECT_EQ(sample_bytes(1.0f, PcmFormat::I16, Dithering::Off, std::endian::big),
              (Bytes{0x7F, 0xFF}));
    EXPECT_EQ(sample_bytes(-1.0f, PcmFormat::I24, Dithering::Off, std::endian::little),
              (Bytes{0x00, 0x00, 0x80}));
    EXPECT_EQ(sample_bytes(-1.0f, PcmFormat::I24, Dithering::Off, std::endian::big),
              (Bytes{0x80, 0x00, 0x00}));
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
        const Bytes zero(bytes_per_sample(pcm), 0);
        EXPECT_EQ(sample_bytes(nan, pcm, Dithering::Off, std::endian::little), zero);
        EXPECT_EQ(sample_bytes(inf, pcm, Dithering::Off, std::endian::little), zero);
        EXPECT_EQ(sample_bytes(-inf, pcm, Dithering::Off, std::endian::big), zero);
    }
}

TEST(WriteSample, FloatSamplesAreNotClipped) {
    Bytes out;
    auto dither = Dither::start(PcmFormat::F32, Dithering::Triangular);
    write_sample(out, 3.5f, PcmFormat::F32, dither, std::endian::little);
    EXPECT_EQ(out, (Bytes{0, 0, 0x60, 0x40}));
}

}  // namespace
}  // namespace codec::pcm
