/*
 * Checks the M4A writer from two sides: the rate and sample conversions by themselves, then whole
 * files written into a sink. The file tests read the bytes back as a chain of boxes, or look at
 * the error and the sink when the write is refused or fails. Each makes its own sink, so no state
 * passes between them.
 */
#include "sound/codecs/export/aac_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sound/codecs/tests/test_support.hpp"

namespace codec::aac {
namespace {

using namespace codec::testing;

TEST(AacWriter, RatesAre44100ForMultiplesOf11025Else48000) {
    struct Case {
        std::uint32_t rate;
        std::uint32_t encoded;
    };
    // 22050 x 2 and 11025 x 4 reach 44100 and 88200 is halved, while 32000 is no multiple of 11025
    // and goes to 48000.
    for (const auto& [rate, encoded] :
         {Case{44100, 44100}, Case{22050, 44100}, Case{88200, 44100}, Case{48000, 48000},
          Case{32000, 48000}, Case{96000, 48000}, Case{11025, 44100}}) {
        EXPECT_EQ(encoding_rate(rate), encoded) << rate;
    }
}

TEST(AacWriter, SamplesBecome16BitsAsAPcmInputHoldsThem) {
    struct Case {
        float sample;
        std::int16_t value;
    };
    // The scale is 32767 on both sides, so -1.5 is held at -32767, not -32768; 0.5 gives 16383.5,
    // which rounds away from zero to 16384.
    for (const auto& [sample, value] :
         {Case{1.5f, 32767}, Case{-1.5f, -32767}, Case{0.5f, 16384}, Case{-0.5f, -16384},
          Case{0.0f, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 0},
          Case{std::numeric_limits<float>::infinity(), 32767}}) {
        EXPECT_EQ(pcm16(sample), value) << sample;
    }
}

TEST(AacWriter, TheFileStartsWithTheM4aBrandAndEndsWithItsSizesFilledIn) {
    MemorySink sink;
    const auto written = write_m4a(sink, test_signal(44100, 2, 10000), 256, {});
    ASSERT_TRUE(written) << written.error().fmt();
    const Bytes& bytes = sink.bytes();
    EXPECT_EQ(text_at(bytes, 4, 8), "ftypM4A ");
    // Every top-level box's size leads to the next one and the last ends the file.
    std::size_t at = 0;
    std::vector<std::string> boxes;
    while (at + 8 <= bytes.size()) {
        boxes.push_back(text_at(bytes, at + 4, 4));
        const std::size_t size = be32(bytes, at);
        // A size under 8 could not cover the box's own header, and a size of 0 would keep the loop
        // at the same place for good.
        ASSERT_GE(size, 8u);
        at += size;
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_NE(std::ranges::find(boxes, "mdat"), boxes.end());
    EXPECT_NE(std::ranges::find(boxes, "moov"), boxes.end());
}

TEST(AacWriter, ABufferWithoutChannelsIsRefusedBeforeAnyByte) {
    MemorySink sink;
    const auto written = write_m4a(sink, buffer(44100, {}), 256, {});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().fmt(), "invalid request: no channels to write");
    EXPECT_TRUE(sink.bytes().empty());
}

TEST(AacWriter, ASinkFailureIsAFileError) {
    FailingSink sink(5000);
    const auto written = write_m4a(sink, test_signal(48000, 2, 480000), 256, {});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), audio::AudioError::Kind::File);
    EXPECT_EQ(written.error().io_error(), std::errc::no_space_on_device);
}

}  // namespace
}  // namespace codec::aac
