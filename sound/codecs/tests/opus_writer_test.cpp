/*
 * Writes sound with write_opus into memory and takes the result apart again. write splits the
 * bytes through read_pages and read_packets and returns both; packet 0 is the head, packet 1 the
 * tags, and audio starts at packet 2, which is why loops here begin there. Some tests compare
 * header bytes and granules with exact values, others decode the packets with libopus and measure
 * the error against the input.
 */
#include "sound/codecs/export/opus_writer.hpp"

#include <gtest/gtest.h>
#include <opus.h>

#include <cmath>
#include <limits>
#include <memory>

#include "sound/codecs/export/vorbis_comments.hpp"
#include "sound/codecs/tests/ogg_test_pages.hpp"
#include "sound/codecs/tests/test_support.hpp"

namespace codec {
namespace {

using namespace codec::testing;

// The encoder's delay in frames, 6.5 ms. The stream records it as its pre-skip, and granules count
// it along with the audio.
constexpr std::uint32_t LOOKAHEAD = 312;  // libopus at 48 kHz, application audio

struct Written {
    std::vector<OggPage> pages;
    std::vector<Bytes> packets;
};

Written write(const audio::AudioBuffer& audio, const ExportMeta& meta = {},
              std::span<const Chapter> chapters = {}) {
    MemorySink sink;
    const auto written = write_opus(sink, audio, 96, meta, chapters);
    EXPECT_TRUE(written) << written.error().fmt();
    Written out;
    out.pages = read_pages(sink.bytes());
    out.packets = read_packets(out.pages);
    return out;
}

// A rising tone, so that a shift of the decoded audio by any amount shows.
audio::AudioBuffer sweep(std::uint32_t rate, std::size_t channels, std::size_t frames) {
    audio::AudioBuffer::Channels data(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            // The phase (200 + 400t)t makes the pitch rise from 200 Hz to 1000 Hz within the first
            // second. Adding c shifts the channels against each other, so swapped channels would
            // show too.
            data[c][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * (200 + 400 * t) * t + c));
        }
    }
    return buffer(rate, std::move(data));
}

TEST(OpusWriter, HeadIsAloneOnTheFirstPageAndTagsStartOnTheSecond) {
    ExportMeta meta;
    meta.title = "Song";
    const auto out = write(sweep(48000, 2, 1000), meta);
    ASSERT_GE(out.pages.size(), 3u);
    // 0x02 marks the first page of a stream; 0x04, checked further down, marks the last.
    EXPECT_EQ(out.pages[0].flags, 0x02);
    EXPECT_EQ(out.pages[0].granule, 0u);
    EXPECT_EQ(out.pages[0].sequence, 0u);
    EXPECT_EQ(out.pages[0].serial, 0x61756469u);
    const auto head = opus_head(2, LOOKAHEAD, 48000);
    EXPECT_EQ(out.pages[0].data, Bytes(head.begin(), head.end()));
    EXPECT_EQ(out.pages[1].granule, 0u);
    EXPECT_EQ(out.packets[1], opus_tags(meta, {}));
}

TEST(OpusWriter, HeadHoldsItsFieldsLittleEndian) {
    const auto head = opus_head(1, 0x0138, 44100);
    EXPECT_EQ(text_at(Bytes(head.begin(), head.end()), 0, 8), "OpusHead");
    // After the 8-byte name come version 1, one channel, 0x0138 as 38 01, and 44100 = 0xAC44 as 44
    // AC 00 00, then zeros for the gain and the channel mapping.
    EXPECT_EQ(Bytes(head.begin() + 8, head.end()),
              (Bytes{1, 1, 0x38, 0x01, 0x44, 0xAC, 0, 0, 0, 0, 0}));
}

TEST(OpusWriter, PacketsCoverTheAudioAndThePreSkipWithExactGranules) {
    struct Case {
        std::size_t frames;
        std::vector<std::uint64_t> granules;  // of the audio packets
    };
    // The last granule is the input's length plus the pre-skip, not a multiple of 960: 1000 + 312
    // = 1312 takes two packets. An empty input still gets one packet, 2568 + 312 = 2880 fills
    // exactly three, and one frame more needs a fourth.
    for (const auto& [frames, granules] : {
             Case{1000, {960, 1000 + LOOKAHEAD}},
             Case{0, {LOOKAHEAD}},
             Case{960 * 3 - LOOKAHEAD, {960, 1920, 2880}},  // T a multiple of 960
             Case{960 * 3 - LOOKAHEAD + 1, {960, 1920, 2880, 2881}},
         }) {
        const auto out = write(sweep(48000, 1, frames));
        ASSERT_EQ(out.packets.size(), granules.size() + 2) << frames;
        // Each audio packet ends its own page only at the end of the stream.
        const auto& last = out.pages.back();
        EXPECT_EQ(last.flags & 0x04, 0x04);
        EXPECT_EQ(last.granule, granules.back()) << frames;
        // These short streams put all their audio packets on one page, so only the last granule of
        // a case can be seen; the earlier ones serve to count the packets.
        std::vector<std::uint64_t> page_granules;
        for (std::size_t i = 2; i < out.pages.size(); ++i) {
            page_granules.push_back(out.pages[i].granule);
        }
        EXPECT_EQ(page_granules, std::vector<std::uint64_t>{granules.back()}) << frames;
    }
}

TEST(OpusWriter, ChannelsAreOneOrTwo) {
    struct Case {
        std::size_t channels;
        std::uint8_t written;
    };
    for (const auto& [channels, written] : {Case{1, 1}, Case{2, 2}, Case{6, 2}}) {
        const auto out = write(sweep(48000, channels, 2000));
        // Byte 9 of the head is the channel count.
        EXPECT_EQ(out.packets[0][9], written) << channels;
    }
}

TEST(OpusWriter, OtherRatesAreResampledAndTheInputRateIsRecorded) {
    const auto out = write(sweep(44100, 2, 44100));
    EXPECT_EQ(le32(out.packets[0], 12), 44100u);
    // One second at 48 kHz plus the pre-skip.
    EXPECT_EQ(out.pages.back().granule, 48000u + LOOKAHEAD);
}

// The packets decoded by libopus, interleaved stereo, the pre-skip dropped.
std::vector<float> decode_stereo(const Written& out) {
    int error = 0;
    std::unique_ptr<OpusDecoder, decltype(&opus_decoder_destroy)> decoder(
        opus_decoder_create(48000, 2, &error), &opus_decoder_destroy);
    EXPECT_EQ(error, OPUS_OK);
    std::vector<float> decoded;
    // Room for 120 ms at 48 kHz, the longest Opus packet, in two channels.
    std::vector<float> frame(5760 * 2);
    for (std::size_t i = 2; i < out.packets.size(); ++i) {
        const int got = opus_decode_float(decoder.get(), out.packets[i].data(),
                                          static_cast<opus_int32>(out.packets[i].size()),
                                          frame.data(), 5760, 0);
        EXPECT_GT(got, 0);
        // A negative result is an error code; taking it as 0 keeps the copied range from running
        // backwards.
        decoded.insert(decoded.end(), frame.begin(), frame.begin() + std::max(got, 0) * 2);
    }
    // Read from the head, not taken from LOOKAHEAD, so the decoding follows what the stream itself
    // says. It is doubled below because the samples are interleaved in pairs.
    const std::uint16_t pre_skip = le16(out.packets[0], 10);
    decoded.erase(decoded.begin(), decoded.begin() + pre_skip * 2);
    return decoded;
}

// Error energy over signal energy from frame `first` on.
double relative_error(const audio::AudioBuffer& input, const std::vector<float>& decoded,
                      std::size_t first = 0) {
    double error_energy = 0;
    double signal_energy = 0;
    for (std::size_t i = first; i < input.frames(); ++i) {
        for (std::size_t c = 0; c < 2; ++c) {
            const double want = input.channel(c)[i];
            const double got = decoded[i * 2 + c];
            error_energy += (want - got) * (want - got);
            signal_energy += want * want;
        }
    }
    return error_energy / signal_energy;
}

// Packet 0 must start with the audio's frame 0.
TEST(OpusWriter, DecodedAudioAfterThePreSkipLinesUpWithTheInput) {
    const auto input = sweep(48000, 2, 48000);
    const auto decoded = decode_stereo(write(input));
    ASSERT_GE(decoded.size(), input.frames() * 2);
    // 48000 + 312 frames take 51 packets, or 48960 frames; without the pre-skip 48648 remain, so
    // the excess stays under one packet.
    EXPECT_LT(decoded.size(), (input.frames() + 960) * 2);
    EXPECT_LT(relative_error(input, decoded), 0.01);
}

TEST(OpusWriter, NonFiniteSamplesDoNotSpoilTheRestOfTheStream) {
    auto input = sweep(48000, 2, 48000);
    input.channel_mut(0)[1000] = std::numeric_limits<float>::quiet_NaN();
    input.channel_mut(1)[1001] = std::numeric_limits<float>::infinity();
    const auto decoded = decode_stereo(write(input));
    ASSERT_GE(decoded.size(), input.frames() * 2);
    // Starts 100 ms in, past the bad samples: the input itself still holds them, and one NaN would
    // make both sums NaN.
    EXPECT_LT(relative_error(input, decoded, 4800), 0.01);
}

TEST(OpusWriter, BitRateIsClampedToWhatOpusTakes) {
    // 3 kbit/s is written as 6 and 600 as 510: the packets' average size tells.
    auto average_bytes = [](std::uint32_t kbps) {
        MemorySink sink;
        EXPECT_TRUE(write_opus(sink, test_signal(48000, 2, 48000), kbps, {}, {}));
        const auto packets = read_packets(read_pages(sink.bytes()));
        std::size_t total = 0;
        for (std::size_t i = 2; i < packets.size(); ++i) {
            total += packets[i].size();
        }
        return static_cast<double>(total) / static_cast<double>(packets.size() - 2);
    };
    // Bytes per 20 ms packet: kbps * 1000 / 8 / 50.
    EXPECT_NEAR(average_bytes(3), 6000.0 / 400, 6);
    EXPECT_NEAR(average_bytes(600), 510000.0 / 400, 200);
}

TEST(OpusWriter, ABufferWithoutChannelsIsRefusedBeforeAnyByte) {
    MemorySink sink;
    const auto written = write_opus(sink, buffer(48000, {}), 96, {}, {});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().fmt(), "invalid request: no channels to write");
    EXPECT_TRUE(sink.bytes().empty());
}

TEST(OpusWriter, ASinkFailureIsAFileError) {
    FailingSink sink(100);
    const auto written = write_opus(sink, sweep(48000, 1, 48000), 96, {}, {});
    ASSERT_FALSE(written);
    // Compares the kind only, so the wording of the message is free to change.
    EXPECT_EQ(written.error().kind(), audio::AudioError::Kind::File);
}

}  // namespace
}  // namespace codec
