#include "sound/codecs/decode/general_decoder.hpp"

#include "base/expected.hpp"
#include "base/log.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "sound/codecs/decode/flac_spans.hpp"
#include "sound/codecs/decode/media_input.hpp"
#include "sound/codecs/decode/media_metadata.hpp"
#include "sound/codecs/decode/opus_decoding.hpp"
#include "sound/codecs/decode/packet_decoding.hpp"
#include "sound/codecs/decode/pcm_header.hpp"
#include "sound/codecs/decode/stated_length.hpp"
#include "sound/codecs/decode/wav_cue_cap.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace codec {
namespace {

// A float PCM source keeps "float" in its name, also where the library's
// name for it says only "f64", "f24" or "f16".
std::string codec_name(AVCodecID id) {
    std::string name = avcodec_get_name(id);
    const bool float_pcm = name.starts_with("pcm_f") && !name.contains("f32");
    return float_pcm ? "pcm_float" + name.substr(5) : name;
}

// Containers give lossy codecs a nominal sample size, which declares nothing.
std::optional<std::uint32_t> bits_per_sample(const AVCodecParameters& parameters) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters.codec_id);
    if (descriptor == nullptr || (descriptor->props & AV_CODEC_PROP_LOSSY)) {
        return std::nullopt;
    }
    const int bits = parameters.bits_per_raw_sample > 0 ? parameters.bits_per_raw_sample
                                                        : parameters.bits_per_coded_sample;
    return bits > 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(bits)) : std::nullopt;
}

void apply_tags(FileTags& tags, const AVDictionary* dictionary) {
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        tags.apply(entry->key, entry->value);
    }
}

bool is_front_cover(const AVStream& stream) {
    const AVDictionaryEntry* kind = av_dict_get(stream.metadata, "comment", nullptr, 0);
    return kind != nullptr && std::string_view(kind->value) == "Cover (front)";
}

// The file's tags first, then those of its audio tracks; pictures in track
// order. (A picture track's own tags describe the picture, not the sound.)
void read_tags(const AVFormatContext& context, DecodedAudio& decoded) {
    FileTags tags;
    PictureChoice picture;
    apply_tags(tags, context.metadata);
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream& stream = *context.streams[i];
        if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) {
            picture.offer(
                {stream.attached_pic.data, static_cast<std::size_t>(stream.attached_pic.size)},
                is_front_cover(stream));
        } else if (stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            apply_tags(tags, stream.metadata);
        }
    }
    decoded.title = std::move(tags.title);
    decoded.artist = std::move(tags.artist);
    decoded.album = std::move(tags.album);
    decoded.comment = std::move(tags.comment);
    decoded.picture = std::move(picture).take();
}

void read_chapters(const AVFormatContext& context, DecodedAudio& decoded) {
    ChapterList chapters;
    for (unsigned i = 0; i < context.nb_chapters; ++i) {
        const AVChapter& chapter = *context.chapters[i];
        if (chapter.time_base.den == 0) {
            continue;
        }
        const double seconds =
            static_cast<double>(chapter.start) * chapter.time_base.num / chapter.time_base.den;
        const AVDictionaryEntry* title = av_dict_get(chapter.metadata, "title", nullptr, 0);
        chapters.add(seconds, title ? std::optional<std::string_view>(title->value) : std::nullopt);
    }
    decoded.chapters_left_out = chapters.left_out();
    decoded.chapters = std::move(chapters).take();
}

std::expected<void, AudioError> decode_opus_track(const AVStream& track, MediaPackets& packets,
                                                  DecodeState& state) {
    const auto channels = described_channels(track.codecpar->ch_layout);
    if (!channels) {
        return std::unexpected(AudioError::damaged("Opus track without channels"));
    }
    if (*channels != 1 && *channels != 2) {
        return std::unexpected(AudioError::unsupported("Opus files with more than two channels"));
    }
    const int delay = track.codecpar->initial_padding;
    const std::uint32_t pre_skip = delay > 0 ? static_cast<std::uint32_t>(delay) : 0;
    auto opus = VANTRO_TRY(OpusTrack::create(static_cast<int>(*channels), pre_skip));
    // An Opus stream's granule positions count the pre-skip.
    state.set_granule_origin(pre_skip);
    return read_packets(packets, state,
                        [&](const Packet& packet) { return opus.decode_packet(state, packet); });
}

// A native FLAC file long enough is decoded in spans on the pool; the
// source is put back where the library stood where it is not.
std::optional<std::expected<void, AudioError>> decode_in_spans(ByteSource& source,
                                                               const MediaInput& input,
                                                               const AVStream& track,
                                                               DecodeState& state) {
    if (std::string_view(input.context()->iformat->name) != "flac" ||
        track.codecpar->codec_id != AV_CODEC_ID_FLAC) {
        return std::nullopt;
    }
    auto spans = decode_flac_spans(source, state);
    if (spans) {
        return spans;
    }
    if (auto back = source.seek(input.source_position()); !back) {
        return std::unexpected(AudioError::file(back.error()));
    }
    return std::nullopt;
}

std::expected<void, AudioError> decode_library_track(ByteSource& source, const MediaInput& input,
                                                     const AVStream& track, MediaPackets& packets,
                                                     DecodeState& state) {
    if (auto spans = decode_in_spans(source, input, track, state)) {
        return std::move(*spans);
    }
    auto decoder = MediaDecoder::open(*track.codecpar, packets);
    if (!decoder) {
        return std::unexpected(map_decode_error(decoder.error()));
    }
    auto read = read_packets(packets, state, [&](const Packet& packet) {
        return decode_packet(state, **decoder, &packet);
    });
    if (!read) {
        return read;
    }
    return decode_packet(state, **decoder, nullptr);
}

// The library's Ogg reader passes over damaged and missing pages in
// silence; our own walk of the pages tells the packet loop where they were
// and how much they held.
std::expected<void, AudioError> look_for_damaged_pages(ByteSource& source, const MediaInput& input,
                                                       const AVStream& track, MediaPackets& packets,
                                                       const DecodeLimits& limits) {
    if (std::string_view(input.context()->iformat->name) != "ogg") {
        return {};
    }
    // The reader numbers the streams in the order they begin.
    auto scan =
        scan_ogg_pages(source, static_cast<std::size_t>(track.index), limits.max_damaged_total);
    if (!scan) {
        return std::unexpected(AudioError::file(scan.error()));
    }
    if (auto back = source.seek(input.source_position()); !back) {
        return std::unexpected(AudioError::file(back.error()));
    }
    packets.tell_damage(std::move(*scan));
    return {};
}

// MPEG-4 files state the length that remains after the encoder's priming
// and padding; FFmpeg 5.1 drops the priming but decodes the padding of the
// last AAC packet, up to 1023 frames past the end.
AudioBuffer cut_to_stated_length(const AVFormatContext& context, const AVStream& track,
                                 AudioBuffer buffer) {
    const bool mpeg4 =
        std::string_view(context.iformat->name).find("mp4") != std::string_view::npos;
    if (!mpeg4 || track.codecpar->codec_id != AV_CODEC_ID_AAC) {
        return buffer;
    }
    const auto stated = declared_frames(context, track);
    if (!stated || *stated >= buffer.frames()) {
        return buffer;
    }
    return buffer.slice(0, *stated);
}

// Containers whose headers say exactly how much they hold, so that one
// without packets is an empty file rather than one whose audio is missing.
constexpr std::array<std::string_view, 6> EXACT_CONTAINERS = {"wav", "w64",  "aiff",
                                                              "caf", "flac", "ogg"};

// A well-formed file whose packets all decode to nothing, as the trims of an
// empty export's padding make them, or a file of such a container whose
// track states no length and has no packets, opens as empty audio of the
// track's format. Without a stated format, or in another container, there is
// nothing to open.
std::expected<void, AudioError> fix_empty_format(const AVFormatContext& context,
                                                 const AVStream& track, DecodeState& state) {
    if (state.has_format()) {
        return {};
    }
    const auto channels = described_channels(track.codecpar->ch_layout);
    const int rate = track.codecpar->sample_rate;
    if (auto form = state.unread_form()) {
        return std::unexpected(std::move(*form));
    }
    // Audio stated but not found is damage.
    if (state.saw_damage() ||
        (!state.saw_good_packets() && declared_frames(context, track).value_or(0) > 0)) {
        return std::unexpected(AudioError::damaged("no audio could be decoded"));
    }
    const bool exact =
        std::ranges::find(EXACT_CONTAINERS, std::string_view(context.iformat->name)) !=
        EXACT_CONTAINERS.end();
    if ((!exact && !state.saw_good_packets()) || !channels || rate <= 0) {
        return std::unexpected(AudioError::damaged("the file holds no audio"));
    }
    return state.accept_block(static_cast<std::uint32_t>(rate), *channels, 0);
}

std::expected<DecodedAudio, AudioError> decode_source(ByteSource& source,
                                                      std::optional<std::string_view> extension,
                                                      const DecodeLimits& limits);

// Where a small WAV or AIFF file ends early, if it does. The library's words
// for a file cut short vary with the place of the cut, and a cut before the
// first frame leaves no audio to speak of.
std::expected<PcmFileEnd, AudioError> small_file_end(ByteSource& source) {
    const auto size = source.size();
    if (!size || *size >= SNIFF_HEAD_BYTES) {
        return PcmFileEnd::Complete;
    }
    std::vector<std::uint8_t> file(*size);
    auto read = read_fully(source, file);
    if (!read) {
        return std::unexpected(AudioError::file(read.error()));
    }
    if (auto rewound = source.seek(0); !rewound) {
        return std::unexpected(AudioError::file(rewound.error()));
    }
    file.resize(*read);
    return pcm_file_end(file);
}

}  // namespace

std::expected<DecodedAudio, AudioError> decode_with_general_decoder(
    std::unique_ptr<ByteSource> source, std::optional<std::string_view> extension,
    const DecodeLimits& limits) {
    if (source->size() == 0) {
        return std::unexpected(AudioError::damaged("the file is empty"));
    }
    source = VANTRO_TRY(with_cue_counts_capped(std::move(source)));
    const auto end = VANTRO_TRY(small_file_end(*source));
    auto decoded = decode_source(*source, extension, limits);
    const bool cut_in_header = !decoded && decoded.error().kind() == AudioError::Kind::Damaged &&
                               end == PcmFileEnd::InHeader;
    const bool cut_before_sound = decoded && decoded->frames() == 0 && end == PcmFileEnd::InSound;
    if (cut_in_header || cut_before_sound) {
        return std::unexpected(AudioError::damaged("file ends early"));
    }
    return decoded;
}

namespace {

std::expected<DecodedAudio, AudioError> decode_source(ByteSource& source,
                                                      std::optional<std::string_view> extension,
                                                      const DecodeLimits& limits) {
    auto input = MediaInput::open(source, extension);
    if (!input) {
        return std::unexpected(map_decode_error(input.error()));
    }
    const AVFormatContext& context = *input->context();
    const int index = av_find_best_stream(input->context(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        return std::unexpected(AudioError::unsupported("no audio track"));
    }
    const AVStream& track = *context.streams[index];
    const auto stated = believable_frames(context, track, source.size());
    VANTRO_TRY(check_declared_format(track, stated, limits));

    const bool is_opus = track.codecpar->codec_id == AV_CODEC_ID_OPUS;
    MediaPackets packets(*input, index);
    VANTRO_TRY(look_for_damaged_pages(source, *input, track, packets, limits));
    DecodeState state(limits);
    if (stated) {
        state.expect_frames(frames_to_reserve(track, *stated, source.size(), limits));
    }
    VANTRO_TRY(is_opus ? decode_opus_track(track, packets, state)
                       : decode_library_track(source, *input, track, packets, state));
    VANTRO_TRY(fix_empty_format(context, track, state));
    auto buffer = cut_to_stated_length(context, track, VANTRO_TRY(std::move(state).finish()));
    log_short_length(context, track, buffer.frames());
    DecodedAudio result{
        .buffer = std::move(buffer),
        .codec = is_opus ? std::string("opus") : codec_name(track.codecpar->codec_id),
        .bits_per_sample = bits_per_sample(*track.codecpar)};
    read_tags(context, result);
    read_chapters(context, result);
    return result;
}

}  // namespace
}  // namespace codec
