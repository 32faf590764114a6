/*
 * Encodes an audio buffer as an Ogg Opus stream. write_opus has the audio brought to 48 kHz,
 * creates the encoder, then sends the identification header, the comment header and the audio
 * packets through one PageWriter, in that order. The encoder comes before the headers because the
 * first header carries the pre-skip read from it. The same pre-skip also decides how many packets
 * are encoded and what the last granule position is. The first failure ends the export, and
 * nothing here takes back pages already handed to the sink.
 */
#include "sound/codecs/export/opus_writer.hpp"

#include "base/expected.hpp"

#include <opus.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "sound/codecs/export/encoder_input.hpp"
#include "sound/codecs/export/ogg_page_writer.hpp"
#include "sound/codecs/export/vorbis_comments.hpp"

namespace codec {
namespace {

using audio::AudioError;

constexpr std::uint32_t K_OPUS_RATE = 48000;
constexpr std::size_t PACKET_FRAMES = 960;  // 20 ms
// Room for one encoded packet: at the highest bitrate set here, 510 kbit/s, 20 ms comes to about
// 1275 bytes.
constexpr std::size_t PACKET_CAPACITY = 4000;

struct EncoderDeleter {
    void operator()(OpusEncoder* encoder) const { opus_encoder_destroy(encoder); }
};
using Encoder = std::unique_ptr<OpusEncoder, EncoderDeleter>;

AudioError opus_failure(std::string_view call, int code) {
    return AudioError::encoder(fmt::format("{}: {}", call, opus_strerror(code)));
}

AudioError sink_failure(std::error_code error) {
    return AudioError::file(error);
}

struct Setup {
    Encoder encoder;
    std::uint16_t pre_skip = 0;
};

std::expected<Setup, AudioError> create_encoder(int channels, std::uint32_t kbps) {
    int error = OPUS_OK;
    Encoder encoder(opus_encoder_create(static_cast<opus_int32>(K_OPUS_RATE), channels,
                                        OPUS_APPLICATION_AUDIO, &error));
    if (error != OPUS_OK || !encoder) {
        return std::unexpected(opus_failure("opus_encoder_create", error));
    }
    // Clamped before the multiplication, so a huge kbps cannot overflow: the result lies between
    // 6000 and 510000.
    const auto bits_per_second =
        static_cast<opus_int32>(std::clamp<std::uint32_t>(kbps, 6, 510) * 1000);
    if (const int set = opus_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(bits_per_second));
        set != OPUS_OK) {
        return std::unexpected(opus_failure("opus_encoder_ctl(OPUS_SET_BITRATE_REQUEST)", set));
    }
    // The lookahead is the encoder's delay in samples at its own rate. That rate is 48 kHz, the
    // unit the pre-skip is counted in, so the value needs no conversion.
    opus_int32 lookahead = 0;
    if (const int got = opus_encoder_ctl(encoder.get(), OPUS_GET_LOOKAHEAD(&lookahead));
        got != OPUS_OK) {
        return std::unexpected(opus_failure("opus_encoder_ctl(OPUS_GET_LOOKAHEAD_REQUEST)", got));
    }
    const auto pre_skip = static_cast<std::uint16_t>(std::max<opus_int32>(lookahead, 0));
    return Setup{std::move(encoder), pre_skip};
}

// The audio packets: frame 0 of the audio starts packet 0, and zeros follow
// the audio up to the end of the last packet, which covers the pre-skip too.
std::expected<void, AudioError> write_audio_packets(ogg::PageWriter& pages, OpusEncoder& encoder,
                                                    const audio::AudioBuffer& working,
                                                    std::uint16_t pre_skip) {
    const std::size_t channels = working.channel_count();
    const std::uint64_t frames = working.frames();
    const std::uint64_t total = frames + pre_skip;
    // Rounded up, so the delayed end of the audio still gets out of the encoder. With 48000 frames
    // and a pre-skip of 312, total is 48312 and 51 packets are made; the last starts at frame
    // 48000 and holds only zeros. At least one packet is made even when total is 0, so that a page
    // marked last is written.
    const std::uint64_t packets =
        std::max<std::uint64_t>((total + PACKET_FRAMES - 1) / PACKET_FRAMES, 1);
    std::vector<float> input(PACKET_FRAMES * channels);
    std::vector<std::uint8_t> output(PACKET_CAPACITY);
    audio::FrameWindow window(working);
    for (std::uint64_t j = 0; j < packets; ++j) {
        const std::uint64_t start = j * PACKET_FRAMES;
        // A packet starting at or past the end of the audio gets from == to == frames, an empty
        // range, and the copy below does nothing.
        const std::uint64_t from = std::min(start, frames);
        const std::uint64_t to = std::min(start + PACKET_FRAMES, frames);
        // The buffer is reused, so without this a short last packet would end in samples of the
        // packet before it.
        std::ranges::fill(input, 0.0f);
        const auto spans = window.at(from, to - from);
        for (std::size_t c = 0; c < channels; ++c) {
            for (std::uint64_t i = from; i < to; ++i) {
                input[(i - start) * channels + c] = spans[c][i - from];
            }
        }
        const opus_int32 length =
            opus_encode_float(&encoder, input.data(), static_cast<int>(PACKET_FRAMES),
                              output.data(), static_cast<opus_int32>(output.size()));
        if (length < 0) {
            return std::unexpected(opus_failure("opus_encode_float", length));
        }
        // Earlier packets count whole 960-frame steps. The last states total instead, which tells
        // the decoder to drop the zeros after it: 48312 rather than 48960 in the example above.
        const bool last = j + 1 == packets;
        const auto written =
            pages.write_packet(std::span(output.data(), static_cast<std::size_t>(length)),
                               last ? total : start + PACKET_FRAMES,
                               last ? ogg::PacketEnd::EndStream : ogg::PacketEnd::Normal);
        if (!written) {
            return std::unexpected(sink_failure(written.error()));
        }
    }
    return {};
}

}  // namespace

// Numbers of more than one byte go low byte first: a pre-skip of 312 (0x0138) is stored as 0x38,
// 0x01.
std::array<std::uint8_t, 19> opus_head(std::uint8_t channels, std::uint16_t pre_skip,
                                       std::uint32_t input_rate) {
    return {'O',
            'p',
            'u',
            's',
            'H',
            'e',
            'a',
            'd',
            1,
            channels,
            static_cast<std::uint8_t>(pre_skip),
            static_cast<std::uint8_t>(pre_skip >> 8),
            static_cast<std::uint8_t>(input_rate),
            static_cast<std::uint8_t>(input_rate >> 8),
            static_cast<std::uint8_t>(input_rate >> 16),
            static_cast<std::uint8_t>(input_rate >> 24),
            0,
            0,
            0};
}

std::expected<void, AudioError> write_opus(ByteSink& sink, const audio::AudioBuffer& audio,
                                           std::uint32_t kbps, const ExportMeta& meta,
                                           std::span<const Chapter> chapters) {
    const auto input = VANTRO_TRY(EncoderInput::prepare(audio, K_OPUS_RATE));
    const audio::AudioBuffer& working = input.audio();
    auto setup = VANTRO_TRY(create_encoder(static_cast<int>(working.channel_count()), kbps));
    ogg::PageWriter pages(sink, OPUS_STREAM_SERIAL);
    const auto head = opus_head(static_cast<std::uint8_t>(working.channel_count()), setup.pre_skip,
                                audio.sample_rate());
    // Each header ends its page, so the identification header stands alone on the first page and
    // the audio starts on a fresh one. Both have granule 0, as no audio is complete yet.
    if (auto written = pages.write_packet(head, 0, ogg::PacketEnd::EndPage); !written) {
        return std::unexpected(sink_failure(written.error()));
    }
    const auto tags = opus_tags(meta, chapters);
    if (auto written = pages.write_packet(tags, 0, ogg::PacketEnd::EndPage); !written) {
        return std::unexpected(sink_failure(written.error()));
    }
    return write_audio_packets(pages, *setup.encoder, working, setup.pre_skip);
}

}  // namespace codec
