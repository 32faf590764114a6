/*
 * Checks the AIFF and AIFC writer byte by byte: most tests write a tiny buffer into memory through
 * one helper and compare fields at fixed offsets. The offsets follow from the chunk order, so a
 * chunk that grows or moves shifts the ones expected after it. The 80-bit sample rate is also
 * tested alone, and a failing sink shows how a write error is reported.
 */
#include "sound/codecs/export/aiff_writer.hpp"

#include <gtest/gtest.h>

#include "sound/codecs/tests/test_support.hpp"

namespace codec::aiff {
namespace {

using namespace codec::testing;

Bytes written(const audio::AudioBuffer& audio, PcmFormat pcm, Dithering dither = Dithering::Off) {
    MemorySink sink;
    EXPECT_TRUE(write_aiff(sink, audio, pcm, dither));
    return sink.bytes();
}

TEST(AiffWriter, EmptyMono16BitFileIs54Bytes) {
    const Bytes file = written(buffer(44100, {{}}), PcmFormat::I16);
    // The 12-byte FORM header, 26 bytes of COMM and 16 of SSND make 54; FORM states 46 because it
    // leaves out its own first 8.
    ASSERT_EQ(file.size(), 54u);
    EXPECT_EQ(text_at(file, 0, 4), "FORM");
    EXPECT_EQ(be32(file, 4), 46u);
    EXPECT_EQ(text_at(file, 8, 4), "AIFF");
    EXPECT_EQ(text_at(file, 12, 4), "COMM");
    EXPECT_EQ(be32(file, 16), 18u);
    // The rate starts 8 bytes into the COMM body, after channels, frame count and bit depth. 44100
    // is 0xAC44, whose highest set bit is bit 15, so the biased exponent is 16383 + 15 = 0x400E.
    EXPECT_EQ(Bytes(file.begin() + 28, file.begin() + 38),
              (Bytes{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(text_at(file, 38, 4), "SSND");
    EXPECT_EQ(be32(file, 42), 8u);
}

TEST(AiffWriter, FloatFilesAreAifcWithVersionAndCompressionName) {
    const Bytes file = written(buffer(48000, {{0.5f}, {-0.25f}}), PcmFormat::F32);
    EXPECT_EQ(text_at(file, 8, 4), "AIFC");
    EXPECT_EQ(text_at(file, 12, 4), "FVER");
    EXPECT_EQ(be32(file, 16), 4u);
    EXPECT_EQ(be32(file, 20), 0xA2805140u);
    EXPECT_EQ(text_at(file, 24, 4), "COMM");
    // 18 common bytes, 4 of compression type, a length byte, 12 characters and a pad byte make 36;
    // the pad keeps the counted string at an even length.
    EXPECT_EQ(be32(file, 28), 36u);
    EXPECT_EQ(text_at(file, 32 + 18, 4), "fl32");
    EXPECT_EQ(file[32 + 22], 12);
    EXPECT_EQ(text_at(file, 32 + 23, 12), "32-bit float");
    EXPECT_EQ(file[32 + 35], 0);
    EXPECT_EQ(be32(file, 4), file.size() - 8);
    // The samples: 0.5 and -0.25 as big-endian floats.
    EXPECT_EQ(Bytes(file.end() - 8, file.end()), (Bytes{0x3F, 0, 0, 0, 0xBE, 0x80, 0, 0}));
}

TEST(AiffWriter, OddDataGetsAPadByteCountedOnlyInTheFormSize) {
    const Bytes file = written(buffer(44100, {{0.0f, 0.0f, 0.0f}}), PcmFormat::I24);
    const std::uint32_t ssnd_size = be32(file, 42);
    // Three mono frames of 3 bytes are 9, after 8 bytes of offset and block size. The file is thus
    // 46 + 17 + 1 = 64 bytes and FORM states 56.
    EXPECT_EQ(ssnd_size, 8u + 9u);
    EXPECT_EQ(file.size(), 46u + ssnd_size + 1u);
    EXPECT_EQ(be32(file, 4), file.size() - 8);
    EXPECT_EQ(file.back(), 0);
}

TEST(AiffWriter, FullScaleIsBigEndianAndCommCountsFrames) {
    const Bytes file = written(buffer(8000, {{1.0f, -1.0f}, {0.0f, 0.0f}}), PcmFormat::I16);
    EXPECT_EQ(file[20], 0);
    EXPECT_EQ(file[21], 2);         // channels
    EXPECT_EQ(be32(file, 22), 2u);  // frames
    // Frames are interleaved: 1.0 and 0.0, then -1.0 and 0.0. Negative full scale reaches 0x8000
    // while positive stops at 0x7FFF.
    EXPECT_EQ(Bytes(file.end() - 8, file.end()), (Bytes{0x7F, 0xFF, 0, 0, 0x80, 0x00, 0, 0}));
}

TEST(AiffWriter, ExtendedSampleRates) {
    EXPECT_EQ(extended_rate(0), (std::array<std::uint8_t, 10>{}));
    EXPECT_EQ(extended_rate(1), (std::array<std::uint8_t, 10>{0x3F, 0xFF, 0x80}));
    EXPECT_EQ(extended_rate(48000),
              (std::array<std::uint8_t, 10>{0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(extended_rate(0xFFFFFFFFu),
              (std::array<std::uint8_t, 10>{0x40, 0x1E, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
}

TEST(AiffWriter, AWriteFailureIsAFileError) {
    FailingSink sink(100);
    const auto result =
        write_aiff(sink, test_signal(44100, 2, 1000), PcmFormat::I16, Dithering::Off);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().fmt(), "file error: No space left on device");
}

}  // namespace
}  // namespace codec::aiff
