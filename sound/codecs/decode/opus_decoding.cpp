/*
 * Runs Opus packets through libopus and passes on the frames that remain after trimming. Packets
 * must come in stream order, because both the decoder and the pre-skip still to be dropped carry
 * over from one call to the next. Samples land interleaved in one scratch buffer, and the block
 * given to DecodeState points into it with a stride instead of being split by channel first.
 */
#include "sound/codecs/decode/opus_decoding.hpp"

#include <algorithm>

#include <opus.h>

namespace codec {
namespace {

// The longest Opus packet: 120 ms at 48000 Hz.
constexpr int MAX_PACKET_FRAMES = 5760;
// What a packet that cannot be decoded is replaced by: 20 ms of silence.
constexpr int LOST_PACKET_FRAMES = 960;

}  // namespace

void OpusTrack::Release::operator()(OpusDecoder* decoder) const {
    opus_decoder_destroy(decoder);
}

// The scratch is sized once for the longest packet, 11520 floats for stereo, so decoding never has
// to grow it.
OpusTrack::OpusTrack(std::unique_ptr<OpusDecoder, Release> decoder, int channels,
                     std::uint32_t pre_skip)
    : decoder_(std::move(decoder)),
      channels_(channels),
      pre_skip_left_(pre_skip),
      scratch_(static_cast<std::size_t>(channels) * MAX_PACKET_FRAMES, 0.0f) {}

std::expected<OpusTrack, AudioError> OpusTrack::create(int channels, std::uint32_t pre_skip) {
    int status = OPUS_OK;
    std::unique_ptr<OpusDecoder, Release> decoder(
        opus_decoder_create(static_cast<opus_int32>(OPUS_RATE), channels, &status));
    if (status != OPUS_OK || !decoder) {
        return std::unexpected(AudioError::damaged(opus_strerror(status)));
    }
    return OpusTrack(std::move(decoder), channels, pre_skip);
}

std::expected<void, AudioError> OpusTrack::decode_packet(DecodeState& state, const Packet& packet) {
    const bool lost = packet.data.empty();
    const int result = opus_decode_float(decoder_.get(), lost ? nullptr : packet.data.data(),
                                         lost ? 0 : static_cast<opus_int32>(packet.data.size()),
                                         scratch_.data(), MAX_PACKET_FRAMES, 0);
    // A negative result wraps to a huge number here, but the failure branch below replaces it
    // before it is used.
    std::uint64_t decoded = static_cast<std::uint64_t>(result);
    if (result >= 0) {
        state.count_good();
    } else {
        // The scratch may still hold an earlier packet's samples, so the frames passed on are
        // cleared.
        std::fill_n(scratch_.begin(), static_cast<std::size_t>(channels_) * LOST_PACKET_FRAMES,
                    0.0f);
        decoded = LOST_PACKET_FRAMES;
    }
    // Both trims are kept inside the packet, with the end never before the start: 960 frames
    // trimmed by 100 and 900 give start 100 and end 100, which is nothing.
    std::uint64_t start = std::min<std::uint64_t>(packet.trim_start, decoded);
    const std::uint64_t end =
        std::max(decoded > packet.trim_end ? decoded - packet.trim_end : 0, start);
    // A container that trims the start of an Opus stream is applying its
    // pre-skip already; counting its trim keeps the skip from happening twice.
    pre_skip_left_ -= static_cast<std::uint32_t>(std::min<std::uint64_t>(pre_skip_left_, start));
    // A pre-skip longer than this packet carries over to the next. With 312 left and no container
    // trim, 312 of 960 frames are skipped and 648 remain; a container trim of 312 leaves the same
    // 648.
    const std::uint64_t skip = std::min<std::uint64_t>(pre_skip_left_, end - start);
    pre_skip_left_ -= static_cast<std::uint32_t>(skip);
    start += skip;
    if (end - start < 1) {
        return {};
    }
    const auto channels = static_cast<std::size_t>(channels_);
    channel_starts_.resize(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        // For stereo starting at frame 312, the channels begin at floats 624 and 625, and the
        // stride of 2 steps over the other channel.
        channel_starts_[c] = scratch_.data() + start * channels + c;
    }
    return state.append_block(Block{.channels = channel_starts_,
                                    .frames = end - start,
                                    .sample_rate = OPUS_RATE,
                                    .stride = channels});
}

}  // namespace codec
