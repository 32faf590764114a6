/*
 * Builds the opening bytes of WAVE and AIFF files by hand and checks which of them
 * sniff_pcm_header refuses, and with what message. Small helpers append tags and integers in
 * either byte order, and the two head builders stack them around the channel and bit counts a test
 * asks for. The check passes heads that are too short to judge or of another form.
 */
#include "sound/codecs/decode/pcm_header.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put_tag(Bytes& bytes, std::string_view tag) {
    bytes.insert(bytes.end(), tag.begin(), tag.end());
}

void put_u32(Bytes& bytes, std::uint32_t value, bool big) {
    for (int i = 0; i < 4; ++i) {
        // Big-endian order takes the highest byte first: 18 is written as 00 00 00 12 in hex, and
        // as 12 00 00 00 in little-endian order.
        const int shift = big ? 24 - 8 * i : 8 * i;
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void put_u16(Bytes& bytes, std::uint16_t value, bool big) {
    bytes.push_back(static_cast<std::uint8_t>(big ? value >> 8 : value));
    bytes.push_back(static_cast<std::uint8_t>(big ? value : value >> 8));
}

// A WAVE head: a filler chunk of `filler` bytes, then a "fmt " chunk.
Bytes wave_head(std::uint16_t channels, std::uint16_t bits, std::uint32_t filler = 0,
                std::string_view form = "RIFF") {
    Bytes bytes;
    put_tag(bytes, form);
    // The size of the form stays 0; heads built this way are still refused for their channels or
    // bits, so the check does not depend on it.
    put_u32(bytes, 0, false);
    put_tag(bytes, "WAVE");
    if (filler > 0) {
        put_tag(bytes, "JUNK");
        put_u32(bytes, filler, false);
        // Chunks begin at even offsets, so a filler of 7 bytes takes up 8. The pad byte is not
        // counted in the chunk's size field.
        bytes.resize(bytes.size() + filler + filler % 2);
    }
    put_tag(bytes, "fmt ");
    // The size of the fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    put_u32(bytes, 16, false);
    put_u16(bytes, 1, false);
    put_u16(bytes, channels, false);
    put_u32(bytes, 48000, false);
    put_u32(bytes, 48000u * channels * bits / 8, false);
    put_u16(bytes, static_cast<std::uint16_t>(channels * bits / 8), false);
    put_u16(bytes, bits, false);
    return bytes;
}

Bytes aiff_head(std::uint16_t channels, std::uint16_t bits, std::string_view kind = "AIFF") {
    Bytes bytes;
    put_tag(bytes, "FORM");
    put_u32(bytes, 0, true);
    put_tag(bytes, kind);
    put_tag(bytes, "COMM");
    // Two bytes for the channels, 4 for the frame count, 2 for the bits and 10 for the sample
    // rate.
    put_u32(bytes, 18, true);
    put_u16(bytes, channels, true);
    put_u32(bytes, 1000, true);
    put_u16(bytes, bits, true);
    // AIFF keeps the sample rate as an 80-bit float; here its 10 bytes are just zeros.
    bytes.resize(bytes.size() + 10);
    return bytes;
}

std::string outcome(const std::expected<void, AudioError>& result) {
    return result ? "pass" : result.error().message();
}

TEST(SniffPcmHeader, ChecksChannelsAndBits) {
    const struct {
        const char* name;
        Bytes head;
        std::string expected;
        // A bad channel count is reported as a Limit, a bad bit depth as Damaged. Cases that pass
        // leave this unread.
        AudioError::Kind kind = AudioError::Kind::Limit;
    } cases[] = {
        {"stereo 16-bit", wave_head(2, 16), "pass"},
        {"32 channels", wave_head(32, 16), "pass"},
        {"0 channels", wave_head(0, 16), "0 channels"},
        {"33 channels", wave_head(33, 16), "33 channels"},
        {"0 bits", wave_head(2, 0), "0 bits per sample", AudioError::Kind::Damaged},
        {"65 bits", wave_head(2, 65), "65 bits per sample", AudioError::Kind::Damaged},
        {"64 bits", wave_head(2, 64), "pass"},
        {"RF64", wave_head(33, 16, 0, "RF64"), "33 channels"},
        {"after an odd chunk", wave_head(40, 16, 7), "40 channels"},
        {"AIFF", aiff_head(33, 16), "33 channels"},
        {"AIFF-C", aiff_head(2, 65, "AIFC"), "65 bits per sample", AudioError::Kind::Damaged},
        {"AIFF fine", aiff_head(2, 24), "pass"},
        {"other form", aiff_head(0, 16, "8SVX"), "pass"},
    };
    for (const auto& c : cases) {
        const auto result = sniff_pcm_header(c.head, 32);
        EXPECT_EQ(outcome(result), c.expected) << c.name;
        if (!result) {
            EXPECT_EQ(result.error().kind(), c.kind) << c.name;
        }
    }
}

// The WAVE heads here state 0 channels, which a complete head is refused for, so passing shows
// that the format was not judged.
TEST(SniffPcmHeader, PassesShortHeadsAndNonWaveRiff) {
    Bytes riff = wave_head(0, 16);
    riff[8] = 'A';  // "AAVE": not a WAVE form
    EXPECT_TRUE(sniff_pcm_header(riff, 32));
    const Bytes eleven(11, 0);
    EXPECT_TRUE(sniff_pcm_header(eleven, 32));
    Bytes head = wave_head(0, 16);
    // The chunk header runs from byte 12 to byte 20, so this cuts off the last byte of its size.
    head.resize(19);
    EXPECT_TRUE(sniff_pcm_header(head, 32));
}

TEST(SniffPcmHeader, FindsCutChunksOnlyWithinTheHead) {
    // The format chunk begins 20 bytes before the end of the head.
    const std::uint32_t filler = SNIFF_HEAD_BYTES - 20 - 12 - 8;
    // The form takes 12 bytes and the filler's header 8, which puts the format chunk 20 bytes
    // before the end. Its own header uses 8 of them, leaving 12 of the 16 bytes it states.
    Bytes cut = wave_head(2, 16, filler);
    cut.resize(SNIFF_HEAD_BYTES);
    EXPECT_EQ(outcome(sniff_pcm_header(cut, 32)), "short format chunk");

    // With a filler as long as the whole head the format chunk lies outside it, so its 0 channels
    // go unseen.
    Bytes beyond = wave_head(0, 16, SNIFF_HEAD_BYTES);
    beyond.resize(SNIFF_HEAD_BYTES);
    EXPECT_TRUE(sniff_pcm_header(beyond, 32));

    Bytes comm = aiff_head(2, 16);
    // After the 12 bytes of the form come the chunk's 8-byte header and 7 bytes of fields, one
    // short of the end of the bit depth.
    comm.resize(12 + 15);
    EXPECT_EQ(outcome(sniff_pcm_header(comm, 32)), "short COMM chunk");
}

TEST(SniffPcmHeader, SurvivesChunkSizesThatOverflow) {
    Bytes head = wave_head(0, 16);
    Bytes huge;
    put_tag(huge, "RIFF");
    put_u32(huge, 0, false);
    put_tag(huge, "WAVE");
    put_tag(huge, "JUNK");
    // In 32 bits the next offset, 12 + 8 + 0xFFFFFFFF and a pad byte, would wrap round to 20. That
    // is just where the format chunk with 0 channels is put, so a wrapped offset would turn the
    // pass into a refusal.
    put_u32(huge, 0xFFFFFFFF, false);
    huge.insert(huge.end(), head.begin() + 12, head.end());
    EXPECT_TRUE(sniff_pcm_header(huge, 32));
}

}  // namespace
}  // namespace codec
