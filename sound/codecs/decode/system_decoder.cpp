/*
 * Opens a file through the media library, picks its first audio stream and decodes that stream
 * into one buffer. decode_with_system_decoder settles format, limits and expected length on a
 * DecodeState before any packet is decoded; decode_stream then feeds the packets in, and finishing
 * the state yields the audio. The first failing step ends the work and its error goes to the
 * caller.
 */
#include "sound/codecs/decode/system_decoder.hpp"

#include "base/expected.hpp"

#include <fmt/format.h>

#include "sound/codecs/decode/byte_source.hpp"
#include "sound/codecs/decode/file_types.hpp"
#include "sound/codecs/decode/media_input.hpp"
#include "sound/codecs/decode/packet_decoding.hpp"
#include "sound/codecs/decode/stated_length.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace codec {
namespace {

// Cover pictures are streams too, so the attached-picture flag is tested besides the type. -1
// stands for no match.
int first_audio_stream(const AVFormatContext& context) {
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream& stream = *context.streams[i];
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Damaged packets count against the same budget as in the general decoder.
std::expected<void, AudioError> decode_stream(MediaPackets& packets, MediaDecoder& decoder,
                                              DecodeState& state) {
    while (true) {
        auto packet = packets.next();
        if (!packet) {
            return std::unexpected(system_codec_error("decode", packet.error().text));
        }
        if (!*packet) {
            // The end of the file passes on a null packet, in libavcodec the sign to give out
            // frames still held back, and its result becomes that of the whole stream.
            return decode_packet(state, decoder, nullptr);
        }
        if (!(*packet)->of_chosen_track) {
            continue;
        }
        if (auto decoded = decode_packet(state, decoder, &**packet); !decoded) {
            return decoded;
        }
    }
}

}  // namespace

AudioError system_codec_error(std::string_view step, std::string_view reason) {
    return AudioError::unsupported(fmt::format("system codec could not {}: {}", step, reason));
}

std::expected<DecodedAudio, AudioError> decode_with_system_decoder(
    const std::filesystem::path& path, const DecodeLimits& limits) {
    // Declared before the input that reads from it, and so destroyed after it.
    auto file = VANTRO_TRY(FileSource::open(path));
    const auto extension = file_extension(path);
    auto input = MediaInput::open(*file, extension);
    if (!input) {
        return std::unexpected(system_codec_error("open the file", input.error().text));
    }
    const AVFormatContext& context = *input->context();
    const int index = first_audio_stream(context);
    if (index < 0) {
        return std::unexpected(
            AudioError::unsupported("the file has no sound the system can read"));
    }
    const AVStream& track = *context.streams[index];
    const AVCodecParameters& parameters = *track.codecpar;
    // Negative values become 0 before the cast; -1 would otherwise turn into a rate of 4294967295.
    const auto rate = static_cast<std::uint32_t>(std::max(parameters.sample_rate, 0));
    const auto channels = static_cast<std::uint64_t>(std::max(parameters.ch_layout.nb_channels, 0));

    // Fixing the stream's own format first checks it, and a stream that
    // decodes to nothing still gives its channels.
    DecodeState state(limits);
    VANTRO_TRY(state.accept_block(rate, channels, 0));
    MediaPackets packets(*input, index);
    auto decoder = MediaDecoder::open(parameters, packets);
    if (!decoder) {
        return std::unexpected(AudioError::codec("the system has no decoder for this sound"));
    }
    const auto stated = believable_frames(context, track, file->size());
    // Comes before any room is asked for, so a file refused for its stated length costs no memory
    // for samples.
    VANTRO_TRY(check_declared_format(track, stated, limits));
    if (stated) {
        // With no stated length nothing is announced, and decoding goes ahead without it.
        state.expect_frames(frames_to_reserve(track, *stated, file->size(), limits));
    }
    VANTRO_TRY(decode_stream(packets, **decoder, state));
    auto buffer = VANTRO_TRY(std::move(state).finish());
    // The codec name tells AAC apart; whatever else was decoded here is labelled "system".
    return DecodedAudio{.buffer = std::move(buffer),
                        .codec = parameters.codec_id == AV_CODEC_ID_AAC ? "aac" : "system"};
}

}  // namespace codec
