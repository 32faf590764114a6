/*
 * Encodes a short tone with libopus, decodes it through OpusTrack and checks how many frames come
 * out and what they hold. encode_tone makes the packets, and decode feeds them in order to one
 * track and one DecodeState, whose finish hands over the sound or an error. Expected lengths start
 * from 960 frames per packet, less the pre-skip and trims.
 */
#include "sound/codecs/decode/opus_decoding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <opus.h>

namespace codec {
namespace {

// 20 ms at 48000 Hz: 48000 * 0.02 = 960.
constexpr int FRAMES_PER_PACKET = 960;

// Stereo 20 ms packets of a tone, made by libopus itself.
std::vector<std::vector<std::uint8_t>> encode_tone(int packets) {
    int status = 0;
    OpusEncoder* encoder = opus_encoder_create(48000, 2, OPUS_APPLICATION_AUDIO, &status);
    EXPECT_EQ(status, OPUS_OK);
    std::vector<std::vector<std::uint8_t>> encoded;
    std::vector<float> pcm(FRAMES_PER_PACKET * 2);
    for (int p = 0; p < packets; ++p) {
        for (int i = 0; i < FRAMES_PER_PACKET; ++i) {
            // Time runs on across packets, so the tone has no jump where one ends and the next
            // begins.
            const double t = (p * FRAMES_PER_PACKET + i) / 48000.0;
            pcm[2 * i] = pcm[2 * i + 1] =
                static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t));
        }
        // 4000 bytes is only the room offered; the packet is cut below to what the encoder wrote.
        std::vector<std::uint8_t> packet(4000);
        const int bytes = opus_encode_float(encoder, pcm.data(), FRAMES_PER_PACKET, packet.data(),
                                            static_cast<opus_int32>(packet.size()));
        EXPECT_GT(bytes, 0);
        packet.resize(static_cast<std::size_t>(bytes));
        encoded.push_back(std::move(packet));
    }
    opus_encoder_destroy(encoder);
    return encoded;
}

// Frames to drop from the start and end of one packet's decoded sound.
struct Trim {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// Decodes the packets with the given pre-skip and per-packet trims.
std::expected<AudioBuffer, AudioError> decode(const std::vector<std::vector<std::uint8_t>>& packets,
                                              std::uint32_t pre_skip,
                                              const std::vector<Trim>& trims = {}) {
    DecodeState state(DecodeLimits::STANDARD);
    auto track = OpusTrack::create(2, pre_skip);
    EXPECT_TRUE(track);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        // Packets past the end of the list get no trim, so a caller lists only as many as it
        // needs.
        const Trim trim = i < trims.size() ? trims[i] : Trim{};
        auto decoded = track->decode_packet(
            state, Packet{.data = packets[i], .trim_start = trim.start, .trim_end = trim.end});
        if (!decoded) {
            return std::unexpected(decoded.error());
        }
    }
    return std::move(state).finish();
}

TEST(OpusTrack, DropsThePreSkipOnce) {
    const auto packets = encode_tone(3);
    const auto whole = decode(packets, 0);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->frames(), 3u * FRAMES_PER_PACKET);

    const auto skipped = decode(packets, 312);
    ASSERT_TRUE(skipped);
    ASSERT_EQ(skipped->frames(), 3u * FRAMES_PER_PACKET - 312);
    EXPECT_EQ(skipped->channels()[0][0], whole->channels()[0][312]);

    // The container trims the pre-skip itself: nothing more is dropped.
    const auto trimmed = decode(packets, 312, {{.start = 312}});
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->channels(), skipped->channels());
}

TEST(OpusTrack, AppliesTrimsAtBothEnds) {
    const auto packets = encode_tone(3);
    const auto trimmed = decode(packets, 0, {{.start = 100}, {}, {.end = 200}});
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->frames(), 3u * FRAMES_PER_PACKET - 300);

    // Trims larger than a packet take all of it: 2000 exceeds 960, and so does 500 + 500. With no
    // frame left, finishing is an error, not an empty buffer.
    const auto nothing_left =
        decode(packets, 0, {{.start = 2000}, {.end = 2000}, {.start = 500, .end = 500}});
    ASSERT_FALSE(nothing_left);
    EXPECT_EQ(nothing_left.error().message(), "no audio could be decoded");
}

TEST(OpusTrack, ReplacesADamagedPacketByTwentyMillisecondsOfSilence) {
    auto packets = encode_tone(3);
    packets[1] = {0x03};  // a code-3 packet without its frame count
    const auto decoded = decode(packets, 0);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->frames(), 3u * FRAMES_PER_PACKET);
    for (const auto& channel : decoded->channels()) {
        // The damaged packet's place, frames 960 to 1919, must be exactly zero.
        for (int i = FRAMES_PER_PACKET; i < 2 * FRAMES_PER_PACKET; ++i) {
            EXPECT_EQ(channel[i], 0.0f);
        }
        // Frame 500 of the third packet sounds again, so decoding went on after the damage.
        EXPECT_NE(channel[2 * FRAMES_PER_PACKET + 500], 0.0f);
    }
}

TEST(OpusTrack, ConcealsAnEmptyPacketOverTheLongestPacket) {
    auto packets = encode_tone(2);
    packets.insert(packets.begin() + 1, std::vector<std::uint8_t>{});
    const auto decoded = decode(packets, 0);
    ASSERT_TRUE(decoded);
    // 5760 frames are 120 ms at 48 kHz, so the total is 1920 + 5760 = 7680.
    EXPECT_EQ(decoded->frames(), 2u * FRAMES_PER_PACKET + 5760);
}

TEST(OpusTrack, PassesOnLibopusRefusal) {
    // libopus takes one or two channels here. The expected text comes from opus_strerror, so it
    // follows the library's own wording.
    const auto refused = OpusTrack::create(3, 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), AudioError::Kind::Damaged);
    EXPECT_EQ(refused.error().message(), opus_strerror(OPUS_BAD_ARG));
}

}  // namespace
}  // namespace codec
