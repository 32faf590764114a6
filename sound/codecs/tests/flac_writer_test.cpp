/*
 * Checks the FLAC writer byte by byte, without outside tools. Most tests encode a small buffer
 * into memory through flac_bytes and then look at fixed offsets: the STREAMINFO fields through
 * stream_info, the metadata blocks after it, or the first frame at FRAMES_START. Constant signals
 * are used where a whole frame must be predictable. Other tests cover refused input, failing
 * sinks, and the frame encoder and MD5 on their own.
 */
#include "sound/codecs/export/flac_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "sound/codecs/export/flac_frame.hpp"
#include "sound/codecs/export/md5.hpp"
#include "sound/codecs/tests/test_support.hpp"

namespace codec {
namespace {

using namespace codec::testing;

// The sum is 4 marker bytes, a 4-byte block header and a 34-byte body. Frames start here only when
// no other metadata block is written.
constexpr std::size_t FRAMES_START = 42;  // "fLaC" and STREAMINFO alone

// A failed write is reported but does not stop the test, so the caller still gets whatever bytes
// reached the sink.
Bytes flac_bytes(const audio::AudioBuffer& audio, std::uint16_t bits = 16,
                 const ExportMeta& meta = {}, std::span<const Chapter> chapters = {}) {
    MemorySink sink;
    const auto written = write_flac(sink, audio, bits, meta, chapters);
    EXPECT_TRUE(written) << written.error().fmt();
    return sink.bytes();
}

// Reads count bits as one big-endian number, where bit 0 is the top bit of byte 0. Four bits from
// the start of a byte 0xC0 give 12. The value holds up to 64 bits, and the caller must stay inside
// the buffer.
std::uint64_t bits_at(const Bytes& b, std::size_t bit, unsigned count) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i, ++bit) {
        value = (value << 1) | ((b[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return value;
}

// stream_info fills this by position, so the order of the members must match the order of its
// return list. Channels and bits are the real counts, not the stored ones, which are one lower.
struct StreamInfo {
    std::uint64_t min_block, max_block, min_frame, max_frame, rate, channels, bits, total;
    std::string md5;
};

StreamInfo stream_info(const Bytes& b) {
    // The body starts after 8 bytes of marker and block header. Its numeric fields take 144 bits,
    // or 18 bytes, which is why the MD5 begins at byte 26.
    constexpr std::size_t at = 8 * 8;
    std::string md5;
    for (std::size_t i = 26; i < 42; ++i) {
        md5 += fmt::format("{:02x}", b[i]);
    }
    return {bits_at(b, at, 16),          bits_at(b, at + 16, 16),  bits_at(b, at + 32, 24),
            bits_at(b, at + 56, 24),     bits_at(b, at + 80, 20),  bits_at(b, at + 100, 3) + 1,
            bits_at(b, at + 103, 5) + 1, bits_at(b, at + 108, 36), md5};
}

// With zero frames the buffer still has its channels, so the header can be tested without any
// audio.
audio::AudioBuffer constant(std::uint32_t rate, std::size_t channels, std::size_t frames,
                            float value) {
    return buffer(rate, audio::AudioBuffer::Channels(channels, std::vector<float>(frames, value)));
}

// The 100 bytes are no real image. The type comes from PictureFormat alone, and the size goes into
// the block length that the metadata test works out.
std::shared_ptr<const Picture> png_picture() {
    auto bytes = std::make_shared<std::vector<std::byte>>(100, std::byte{7});
    return std::make_shared<const Picture>(Picture{std::move(bytes), PictureFormat::Png});
}

TEST(FlacWriter, RefusesWhatFlacCannotHold) {
    struct Case {
        audio::AudioBuffer audio;
        std::uint16_t bits;
        const char* error;
    };
    // The rate field has 20 bits, so 1048575 is the highest rate that fits and 1048576 the first
    // that does not. The last case breaks two rules at once and expects the message about bits,
    // which fixes the order of the checks: depth before channels.
    const Case cases[] = {
        {test_signal(44100, 2, 10), 32, "invalid request: FLAC is written at 16 or 24 bits"},
        {test_signal(44100, 9, 10), 16, "invalid request: FLAC holds 1 to 8 channels"},
        {buffer(44100, {}), 24, "invalid request: FLAC holds 1 to 8 channels"},
        {test_signal(1048576, 1, 10), 16, "invalid request: sample rate FLAC cannot hold"},
        {test_signal(1048575, 9, 10), 8, "invalid request: FLAC is written at 16 or 24 bits"},
    };
    for (const auto& [audio, bits, error] : cases) {
        FailingSink sink(0);  // nothing may be written before the checks pass
        const auto written = write_flac(sink, audio, bits, {}, {});
        ASSERT_FALSE(written) << error;
        EXPECT_EQ(written.error().fmt(), error);
    }
}

TEST(FlacWriter, EmptyBufferIsStreamInfoWithTheDigestOfNothing) {
    const Bytes file = flac_bytes(constant(44100, 2, 0, 0.0f));
    ASSERT_EQ(file.size(), FRAMES_START);
    EXPECT_EQ(text_at(file, 0, 4), "fLaC");
    EXPECT_EQ(file[4], 0x80);  // STREAMINFO is the last block
    // The first byte of a block header holds the last-block flag and the type, so the mask leaves
    // the 24-bit length.
    EXPECT_EQ(be32(file, 4) & 0xFFFFFF, 34u);
    const auto info = stream_info(file);
    EXPECT_EQ(info.min_block, 4096u);
    EXPECT_EQ(info.max_block, 4096u);
    EXPECT_EQ(info.min_frame, 0u);
    EXPECT_EQ(info.max_frame, 0u);
    EXPECT_EQ(info.rate, 44100u);
    EXPECT_EQ(info.channels, 2u);
    EXPECT_EQ(info.bits, 16u);
    EXPECT_EQ(info.total, 0u);
    EXPECT_EQ(info.md5, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(FlacWriter, MetadataBlocksFollowStreamInfoWithTheLastOneMarked) {
    ExportMeta meta;
    meta.title = "Title";
    meta.picture = png_picture();
    const std::vector<Chapter> chapters = {{"Intro", 0, 10}};
    const Bytes file = flac_bytes(constant(8000, 1, 0, 0.0f), 24, meta, chapters);
    EXPECT_EQ(file[4], 0x00);
    const auto info = stream_info(file);
    EXPECT_EQ(info.rate, 8000u);
    EXPECT_EQ(info.channels, 1u);
    EXPECT_EQ(info.bits, 24u);
    std::size_t at = FRAMES_START;
    EXPECT_EQ(file[at], 0x04);
    const std::size_t comment_length = be32(file, at) & 0xFFFFFF;
    EXPECT_EQ(text_at(file, at + 4 + 4, 10), "audio-core");
    // The count follows the 4-byte block header, a 4-byte vendor length and the 10 vendor
    // characters. It is little-endian, as Vorbis comments are, while the block headers around it
    // are big-endian.
    EXPECT_EQ(le32(file, at + 4 + 14), 3u);  // the title and the chapter's two comments
    at += 4 + comment_length;
    // 0x86 is the last-block flag 0x80 with type 6, the picture.
    EXPECT_EQ(file[at], 0x86);
    // A picture block has eight 4-byte fields, then the 9 characters of image/png and the 100
    // image bytes, 141 in all.
    EXPECT_EQ(be32(file, at) & 0xFFFFFF, 32u + 9 + 100);
    EXPECT_EQ(at + 4 + 141, file.size());

    meta.title.clear();
    // No chapters are passed this time, so with the title gone there is nothing to put in a
    // comment block and the picture follows STREAMINFO directly.
    const Bytes picture_only = flac_bytes(constant(8000, 1, 0, 0.0f), 16, meta);
    EXPECT_EQ(picture_only[4], 0x00);
    EXPECT_EQ(picture_only[FRAMES_START], 0x86);
}

TEST(FlacWriter, BlocksTooLongForTheirLengthFieldAreLeftOut) {
    ExportMeta meta;
    // This is 2^24 characters, one more than the largest length a 24-bit field can hold. Once the
    // block is dropped, STREAMINFO must carry the last-block flag itself.
    meta.comment = std::string(16777216, 'c');
    const Bytes file = flac_bytes(constant(8000, 1, 0, 0.0f), 16, meta);
    EXPECT_EQ(file.size(), FRAMES_START);
    EXPECT_EQ(file[4], 0x80);
}

TEST(FlacWriter, AFullBlockHasNoSizeFieldAndAOneFrameRestHasOne) {
    const Bytes one = flac_bytes(test_signal(44100, 1, 4096));
    EXPECT_EQ((Bytes(one.begin() + FRAMES_START, one.begin() + FRAMES_START + 5)),
              (Bytes{0xFF, 0xF8, 0xC0, 0x08, 0x00}));
    auto info = stream_info(one);
    EXPECT_EQ(info.total, 4096u);
    EXPECT_EQ(info.min_frame, one.size() - FRAMES_START);
    EXPECT_EQ(info.max_frame, one.size() - FRAMES_START);

    const Bytes two = flac_bytes(test_signal(44100, 1, 4097));
    // The second frame: header with frame number 1 and size field 0, CRC-8,
    // a CONSTANT subframe of the last sample, CRC-16.
    constexpr std::size_t kLast = 13;
    const Bytes last(two.end() - kLast, two.end());
    EXPECT_EQ((Bytes(last.begin(), last.begin() + 7)),
              (Bytes{0xFF, 0xF8, 0x70, 0x08, 0x01, 0x00, 0x00}));
    EXPECT_EQ(last[8], 0x00);
    info = stream_info(two);
    EXPECT_EQ(info.total, 4097u);
    EXPECT_EQ(info.min_frame, kLast);
    EXPECT_EQ(info.max_frame, two.size() - FRAMES_START - kLast);
}

TEST(FlacWriter, SilenceIsConstantZeroAndStaysIndependent) {
    const Bytes file = flac_bytes(constant(48000, 2, 4096, 0.0f));
    // The CRC-8 is copied from the file, so it is not checked here. After it come two CONSTANT
    // subframes of three bytes, one for each channel.
    EXPECT_EQ((Bytes(file.begin() + FRAMES_START, file.end() - 2)),
              (Bytes{0xFF, 0xF8, 0xC0, 0x18, 0x00, file[FRAMES_START + 5], 0, 0, 0, 0, 0, 0}));
}

TEST(FlacWriter, IdenticalVaryingChannelsAreCodedAsLeftAndSide) {
    const auto mono = test_signal(48000, 1, 4096);
    const auto left = mono.channel(0);
    const auto audio = buffer(48000, {{left.begin(), left.end()}, {left.begin(), left.end()}});
    // The upper half of this byte is the channel layout, where 8 means left and side; the lower
    // half gives the sample size, 8 for 16 bits and C for 24.
    EXPECT_EQ(flac_bytes(audio)[FRAMES_START + 3], 0x88);
    EXPECT_EQ(flac_bytes(audio, 24)[FRAMES_START + 3], 0x8C);
}

TEST(FlacWriter, FullScaleBecomesTheExtremeIntegersAndNonFiniteZero) {
    struct Case {
        float value;
        std::uint16_t bits;
        Bytes subframe;  // the CONSTANT subframe after the 6 header bytes
    };
    // At 16 bits 1.0 would scale to 32768, which does not fit and becomes 32767, while -1.0 is
    // exactly -32768. Negative infinity must become zero and not the lowest value.
    for (const auto& [value, bits, subframe] : {
             Case{1.0f, 16, {0x00, 0x7F, 0xFF}},
             Case{-1.0f, 16, {0x00, 0x80, 0x00}},
             Case{1.0f, 24, {0x00, 0x7F, 0xFF, 0xFF}},
             Case{-1.0f, 24, {0x00, 0x80, 0x00, 0x00}},
             Case{std::nanf(""), 16, {0x00, 0x00, 0x00}},
             Case{-INFINITY, 24, {0x00, 0x00, 0x00, 0x00}},
         }) {
        const Bytes file = flac_bytes(constant(44100, 1, 4096, value), bits);
        EXPECT_EQ((Bytes(file.begin() + FRAMES_START + 6, file.end() - 2)), subframe)
            << value << " at " << bits;
    }
}

TEST(FlacWriter, FrameNumbersUseTheUtf8LikeCoding) {
    const std::vector<std::int32_t> one = {5};
    const std::span<const std::int32_t> channel(one);
    FlacScratch scratch;
    Bytes frame;
    // 127 is the last number that fits in one byte; 128 takes two, C2 80. The second call reuses
    // the same output, so the encoder must replace the old bytes and not append to them.
    encode_flac_frame(std::span(&channel, 1), 16, 127, scratch, frame);
    EXPECT_EQ((Bytes(frame.begin(), frame.begin() + 7)),
              (Bytes{0xFF, 0xF8, 0x70, 0x08, 0x7F, 0x00, 0x00}));
    encode_flac_frame(std::span(&channel, 1), 16, 128, scratch, frame);
    EXPECT_EQ((Bytes(frame.begin(), frame.begin() + 8)),
              (Bytes{0xFF, 0xF8, 0x70, 0x08, 0xC2, 0x80, 0x00, 0x00}));
}

TEST(FlacWriter, DitheredExportsOfOneBufferAreIdentical) {
    ExportMeta meta;
    meta.dither = Dithering::Triangular;
    const auto silence = constant(44100, 2, 10000, 0.0f);
    const Bytes first = flac_bytes(silence, 16, meta);
    EXPECT_EQ(first, flac_bytes(silence, 16, meta));
    EXPECT_GT(first.size(), flac_bytes(silence).size());  // the noise is really there
}

TEST(FlacWriter, SinkFailuresComeBackAsFileErrors) {
    const auto audio = test_signal(44100, 2, 100000);
    FailingSink full(5000);
    auto written = write_flac(full, audio, 16, {}, {});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), audio::AudioError::Kind::File);
    EXPECT_EQ(written.error().io_error(), std::errc::no_space_on_device);

    // This sink has room for everything, so the error expected is another one: the writer cannot
    // return to an earlier position in its output.
    FailingSink cannot_go_back(SIZE_MAX);
    written = write_flac(cannot_go_back, audio, 16, {}, {});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().io_error(), std::errc::operation_not_supported);
}

TEST(Md5, FollowsRfc1321) {
    auto md5 = Md5::start();
    ASSERT_TRUE(md5);
    const Bytes abc = {'a', 'b', 'c'};
    // The text is fed in two pieces, because the digest must not depend on how the input is split
    // between calls.
    ASSERT_TRUE(md5->update(std::span(abc).first(1)));
    ASSERT_TRUE(md5->update(std::span(abc).subspan(1)));
    const auto digest = md5->finish();
    ASSERT_TRUE(digest);
    std::string hex;
    for (const auto byte : *digest) {
        hex += fmt::format("{:02x}", byte);
    }
    EXPECT_EQ(hex, "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace codec
