#pragma once
// Opus tracks are decoded by libopus at 48000 Hz, with the stream's
// pre-skip and the container's trims applied here.

#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

#include "sound/codecs/decode/packet_decoding.hpp"

struct OpusDecoder;

namespace codec {

inline constexpr std::uint32_t OPUS_RATE = 48000;

class OpusTrack {
public:
    // One or two channels; `pre_skip` frames are dropped from the start.
    // Fails with libopus's own text when it refuses the decoder.
    static std::expected<OpusTrack, AudioError> create(int channels, std::uint32_t pre_skip);

    // Decodes one packet and appends what is left after trimming. A packet
    // libopus cannot decode becomes 20 ms of silence.
    std::expected<void, AudioError> decode_packet(DecodeState& state, const Packet& packet);

private:
    struct Release {
        void operator()(OpusDecoder* decoder) const;
    };

    OpusTrack(std::unique_ptr<OpusDecoder, Release> decoder, int channels, std::uint32_t pre_skip);

    std::unique_ptr<OpusDecoder, Release> decoder_;
    int channels_;
    std::uint32_t pre_skip_left_;
    // Interleaved frames.
    std::vector<float> scratch_;
    std::vector<const void*> channel_starts_;
};

}  // namespace codec
