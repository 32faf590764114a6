/*
 * Encodes an audio buffer to AAC and muxes it into an M4A file that goes out through a byte sink.
 * write_m4a prepares the sound for the encoding rate, opens the encoder, then the muxer, whose
 * header needs the opened encoder's parameters, and then writes the cover packet, the sound and
 * the trailer. Encoded packets pass through PacketFeed to the muxer, whose output reaches the sink
 * through SinkOutput's callbacks. Session owns the FFmpeg objects throughout. Failures return as
 * AudioError, and a sink's own error takes precedence over the code FFmpeg reports for it.
 */
#include "sound/codecs/export/aac_writer.hpp"

#include "base/expected.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "sound/codecs/export/encoder_input.hpp"

namespace codec::aac {
namespace {

using audio::AudioError;

constexpr int IO_BUFFER_SIZE = 1 << 16;

// `step` is a verb phrase that completes "could not ...". av_strerror fills the text with a
// generic message even for codes it does not know, so its result needs no check.
AudioError ffmpeg_failure(std::string_view step, int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return AudioError::codec(fmt::format("the AAC encoder could not {}: {}", step, text.data()));
}

// Muxer output onto a byte sink. A write at the end of what the sink holds
// appends; a write after a seek backwards overwrites in place.
class SinkOutput {
public:
    explicit SinkOutput(ByteSink& sink) : sink_(sink) {}

    // FFmpeg's C callbacks carry only an opaque pointer; open_muxer passes the SinkOutput's
    // address there, so the object must stay in place as long as the AVIOContext is used.
    static int write(void* opaque, std::uint8_t* bytes, int count) {
        return static_cast<SinkOutput*>(opaque)->write(
            std::span(bytes, static_cast<std::size_t>(count)));
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        return static_cast<SinkOutput*>(opaque)->seek(offset, whence);
    }
    // Why the sink refused bytes, when it did.
    std::error_code failure() const { return failure_; }

private:
    int write(std::span<const std::uint8_t> bytes) {
        // seek keeps position_ at or below size_, so the subtraction cannot wrap. With 100 bytes
        // in the sink and the position at 90, a write of 30 overwrites 10 and appends 20, leaving
        // both position and size at 120.
        const std::size_t inside = std::min<std::uint64_t>(bytes.size(), size_ - position_);
        if (inside > 0) {
            if (auto done = sink_.overwrite(position_, bytes.first(inside)); !done) {
                return fail(done.error());
            }
        }
        if (inside < bytes.size()) {
            if (auto done = sink_.write_all(bytes.subspan(inside)); !done) {
                return fail(done.error());
            }
        }
        // Reached only when both parts were taken; after a failure the position and size stay as
        // they were.
        position_ += bytes.size();
        size_ = std::max(size_, position_);
        return static_cast<int>(bytes.size());
    }

    std::int64_t seek(std::int64_t offset, int whence) {
        const auto size = static_cast<std::int64_t>(size_);
        std::int64_t target = 0;
        // AVSEEK_FORCE is a flag that may be combined with the seek mode, so it is masked off
        // before the modes are compared.
        switch (whence & ~AVSEEK_FORCE) {
            // A question about the size, not a move: position_ stays unchanged.
            case AVSEEK_SIZE:
                return size;
            case SEEK_SET:
                target = offset;
                break;
            case SEEK_CUR:
                target = static_cast<std::int64_t>(position_) + offset;
                break;
            case SEEK_END:
                target = size + offset;
                break;
            default:
                return AVERROR(EINVAL);
        }
        if (target < 0 || target > size) {
            return AVERROR(EINVAL);  // the sink cannot hold gaps
        }
        position_ = static_cast<std::uint64_t>(target);
        return target;
    }

    // The callback can hand FFmpeg only an integer, so the sink's real error is kept here for
    // write_failure to report.
    int fail(std::error_code error) {
        failure_ = error;
        return AVERROR(EIO);
    }

    ByteSink& sink_;
    std::uint64_t position_ = 0;
    std::uint64_t size_ = 0;
    std::error_code failure_;
};

// Frees the streams along with the context, but not the AVIOContext in `pb`, which Session::io
// owns.
struct FormatDeleter {
    void operator()(AVFormatContext* format) const { avformat_free_context(format); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
// The buffer is taken from the context, not from the pointer first allocated, because FFmpeg may
// replace it meanwhile. Freeing the context does not free the buffer. Bytes still in the buffer
// are not written, so write_m4a flushes before this runs.
struct IoDeleter {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// Everything one encoding owns; freed in reverse order on every path.
struct Session {
    // Declared before `format` so that it is destroyed after it: the format context points to it
    // through `pb`.
    std::unique_ptr<AVIOContext, IoDeleter> io;
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    std::unique_ptr<AVCodecContext, CodecDeleter> codec;
    // Owned by `format`, as is `cover`; neither is freed separately.
    AVStream* stream = nullptr;
    std::unique_ptr<AVFrame, FrameDeleter> frame;
    AVStream* cover = nullptr;  // with a cover picture
};

// Must run before open_muxer, which copies the codec parameters, and before encode_frames, which
// reads the frame size that avcodec_open2 sets.
std::expected<void, AudioError> open_encoder(Session& session, int channels, int rate,
                                             std::uint32_t kbps) {
    const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
    if (encoder == nullptr) {
        return std::unexpected(AudioError::codec("FFmpeg has no AAC encoder"));
    }
    session.codec.reset(avcodec_alloc_context3(encoder));
    if (!session.codec) {
        return std::unexpected(ffmpeg_failure("start", AVERROR(ENOMEM)));
    }
    AVCodecContext& codec = *session.codec;
    // Planar float: encode_frames fills one separate plane for each channel.
    codec.sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec.sample_rate = rate;
    av_channel_layout_default(&codec.ch_layout, channels);
    codec.bit_rate = static_cast<std::int64_t>(kbps) * 1000;
    codec.profile = FF_PROFILE_AAC_LOW;
    // One tick is one sample, so timestamps and durations on the encoder's side are plain sample
    // counts.
    codec.time_base = AVRational{1, rate};
    codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // the M4A file carries the decoder setup
    if (const int opened = avcodec_open2(&codec, encoder, nullptr); opened < 0) {
        return std::unexpected(ffmpeg_failure("accept the settings", opened));
    }
    return {};
}

// The set tags as the muxer's metadata, which it writes as the item list's
// ©nam, ©ART, ©alb and ©cmt atoms.
std::expected<void, AudioError> set_tags(AVFormatContext& format, const ExportMeta& meta) {
    const std::pair<const char*, const std::string*> tags[] = {
        {"title", &meta.title},
        {"artist", &meta.artist},
        {"album", &meta.album},
        {"comment", &meta.comment},
    };
    for (const auto& [key, value] : tags) {
        if (value->empty()) {
            continue;
        }
        if (const int set = av_dict_set(&format.metadata, key, value->c_str(), 0); set < 0) {
            return std::unexpected(ffmpeg_failure("write the tags", set));
        }
    }
    return {};
}

// A stream of its own marked as an attached picture: the muxer keeps its one
// packet for the item list's "covr" atom instead of a track.
std::expected<AVStream*, AudioError> add_cover_stream(AVFormatContext& format,
                                                      const Picture& picture) {
    AVStream* cover = avformat_new_stream(&format, nullptr);
    if (cover == nullptr) {
        return std::unexpected(ffmpeg_failure("add the cover picture", AVERROR(ENOMEM)));
    }
    // Every format other than Png is declared as MJPEG, so the picture's format must match its
    // bytes. The stream returned belongs to the format context.
    cover->disposition = AV_DISPOSITION_ATTACHED_PIC;
    cover->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    cover->codecpar->codec_id =
        picture.format == PictureFormat::Png ? AV_CODEC_ID_PNG : AV_CODEC_ID_MJPEG;
    // The muxer refuses a picture stream without a size, though the "covr"
    // atom holds only the encoded bytes: any size does.
    cover->codecpar->width = 1;
    cover->codecpar->height = 1;
    cover->time_base = AVRational{1, 1};
    return cover;
}

std::expected<void, AudioError> open_muxer(Session& session, SinkOutput& output,
                                           const ExportMeta& meta) {
    AVFormatContext* format = nullptr;
    if (const int made = avformat_alloc_output_context2(&format, nullptr, "ipod", nullptr);
        made < 0) {
        return std::unexpected(ffmpeg_failure("create the M4A file", made));
    }
    // Handed to the session at once, so that each later early return frees it.
    session.format.reset(format);
    auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER_SIZE));
    AVIOContext* io = buffer == nullptr
                          ? nullptr
                          : avio_alloc_context(buffer, IO_BUFFER_SIZE, 1, &output, nullptr,
                                               SinkOutput::write, SinkOutput::seek);
    // Either allocation may have failed. If only the context did, the buffer still belongs to this
    // function; av_free accepts null in the other case.
    if (io == nullptr) {
        av_free(buffer);
        return std::unexpected(ffmpeg_failure("create the M4A file", AVERROR(ENOMEM)));
    }
    session.io.reset(io);
    format->pb = io;
    // CUSTOM_IO tells FFmpeg that `pb` belongs to the caller. BITEXACT asks the muxer to leave out
    // volatile data, so that equal input can give equal files.
    format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    session.stream = avformat_new_stream(format, nullptr);
    if (session.stream == nullptr) {
        return std::unexpected(ffmpeg_failure("create the M4A file", AVERROR(ENOMEM)));
    }
    // Only a request: avformat_write_header may choose another time base, which is why PacketFeed
    // rescales each packet.
    session.stream->time_base = session.codec->time_base;
    if (const int copied =
            avcodec_parameters_from_context(session.stream->codecpar, session.codec.get());
        copied < 0) {
        return std::unexpected(ffmpeg_failure("describe the sound", copied));
    }
    // Tags and the cover stream have to be in place before avformat_write_header, which fixes the
    // set of streams.
    VANTRO_TRY(set_tags(*format, meta));
    if (meta.picture) {
        session.cover = VANTRO_TRY(add_cover_stream(*format, *meta.picture));
    }
    // The edit list states the audio's length in the movie's time scale; at
    // the sample rate it is exact, at the default of 1000 it is cut to whole
    // milliseconds.
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "movie_timescale", session.codec->sample_rate, 0);
    const int started = avformat_write_header(format, &options);
    // The muxer takes out the options it used and leaves the rest, so the dictionary is freed
    // before the result is looked at, on success and failure alike.
    av_dict_free(&options);
    if (started < 0) {
        return std::unexpected(ffmpeg_failure("start writing", started));
    }
    return {};
}

// When the sink refused bytes, FFmpeg knows only the EIO that SinkOutput::fail returned; the
// stored error says what really happened.
AudioError write_failure(const SinkOutput& output, std::string_view step, int code) {
    if (output.failure()) {
        return AudioError::file(output.failure());
    }
    return ffmpeg_failure(step, code);
}

// The picture's bytes as the cover stream's one packet.
std::expected<void, AudioError> write_cover(Session& session, const SinkOutput& output,
                                            const Picture& picture) {
    const std::vector<std::byte>& bytes = *picture.bytes;
    // av_new_packet takes its size as an int, so a larger picture is refused before the cast could
    // change the number.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::unexpected(AudioError::invalid("the cover picture is too large"));
    }
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0) {
        return std::unexpected(ffmpeg_failure("add the cover picture", AVERROR(ENOMEM)));
    }
    std::memcpy(packet->data, bytes.data(), bytes.size());
    packet->stream_index = session.cover->index;
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->pts = 0;
    packet->dts = 0;
    if (const int written = av_write_frame(session.format.get(), packet.get()); written < 0) {
        return std::unexpected(write_failure(output, "add the cover picture", written));
    }
    return {};
}

// Hands the encoder's packets to the muxer one behind, so that the last one
// can be cut to end where the audio ends: the encoder rounds the length of its
// last packet, and the track's length, which the edit list states, is the sum
// of the packet durations.
class PacketFeed {
public:
    PacketFeed(Session& session, const SinkOutput& output, std::uint64_t frames)
        : session_(session), output_(output), frames_(static_cast<std::int64_t>(frames)) {}

    // The packets are allocated in member initializers, which cannot return an error, so this must
    // be checked before drain or finish.
    bool ready() const { return held_ && next_; }

    // Takes packets until the encoder wants more input (EAGAIN) or has been flushed empty (EOF).
    // Of packets A, B and C, A is only held, B's arrival writes A, and C's arrival writes B; C
    // waits for the next call or for finish.
    std::expected<void, AudioError> drain() {
        while (true) {
            const int received = avcodec_receive_packet(session_.codec.get(), next_.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return {};
            }
            if (received < 0) {
                return std::unexpected(ffmpeg_failure("encode AAC", received));
            }
            if (auto written = write_held(); !written) {
                return written;
            }
            // write_held has emptied held_, so the swap makes the new packet the held one and
            // leaves a blank packet for the next receive.
            std::swap(held_, next_);
        }
    }

    // Call once, after the flushed encoder has been drained, when the held packet is known to be
    // the last.
    std::expected<void, AudioError> finish() {
        if (held_->data != nullptr && held_->pts != AV_NOPTS_VALUE && held_->pts >= frames_) {
            // A last packet from where the audio ends on holds none of it
            // (only an empty track's does); the priming packet alone keeps
            // the track in the file.
            av_packet_unref(held_.get());
        }
        // For 1500 frames and a last packet starting at 1024, the duration becomes 476. Both
        // values are still in samples here; write_held rescales afterwards.
        if (held_->data != nullptr && held_->pts != AV_NOPTS_VALUE && held_->pts < frames_) {
            held_->duration = frames_ - held_->pts;
        }
        return write_held();
    }

private:
    std::expected<void, AudioError> write_held() {
        // Nothing is held before the first packet arrives, or after finish has dropped one.
        if (held_->data == nullptr) {
            return {};
        }
        held_->stream_index = session_.stream->index;
        av_packet_rescale_ts(held_.get(), session_.codec->time_base, session_.stream->time_base);
        const int written = av_write_frame(session_.format.get(), held_.get());
        // av_write_frame leaves the packet with the caller, so it is released here whether or not
        // the write succeeded.
        av_packet_unref(held_.get());
        if (written < 0) {
            return std::unexpected(write_failure(output_, "write the M4A file", written));
        }
        return {};
    }

    Session& session_;
    const SinkOutput& output_;
    std::int64_t frames_;
    std::unique_ptr<AVPacket, PacketDeleter> held_{av_packet_alloc()};
    std::unique_ptr<AVPacket, PacketDeleter> next_{av_packet_alloc()};
};

// Cuts the sound into encoder frames. With a frame size of 1024, 2500 frames go in as 1024, 1024
// and 452; only the last may be shorter. `working` must have the channel count the encoder was
// opened with.
std::expected<void, AudioError> encode_frames(Session& session, const SinkOutput& output,
                                              const audio::AudioBuffer& working) {
    AVCodecContext& codec = *session.codec;
    AVFrame& frame = *session.frame;
    const auto frame_size = static_cast<std::uint64_t>(codec.frame_size);
    const std::size_t channels = working.channel_count();
    PacketFeed feed(session, output, working.frames());
    if (!feed.ready()) {
        return std::unexpected(ffmpeg_failure("start", AVERROR(ENOMEM)));
    }
    audio::FrameWindow window(working);
    // A track without packets is left out of the file; an empty one gets a
    // frame of silence, of which its length keeps nothing.
    const std::uint64_t encoded = std::max<std::uint64_t>(working.frames(), 1);
    for (std::uint64_t start = 0; start < encoded; start += frame_size) {
        const std::uint64_t count = std::min(frame_size, encoded - start);
        // av_frame_unref below resets these fields, and av_frame_get_buffer needs the sample
        // count, format and layout to size the planes, so they are set anew on each round.
        frame.nb_samples = static_cast<int>(count);
        frame.format = codec.sample_fmt;
        frame.sample_rate = codec.sample_rate;
        if (const int copied = av_channel_layout_copy(&frame.ch_layout, &codec.ch_layout);
            copied < 0) {
            return std::unexpected(ffmpeg_failure("encode AAC", copied));
        }
        if (const int made = av_frame_get_buffer(&frame, 0); made < 0) {
            return std::unexpected(ffmpeg_failure("encode AAC", made));
        }
        const auto spans = working.frames() > 0 ? window.at(start, count)
                                                : std::span<const std::span<const float>>{};
        for (std::size_t c = 0; c < channels; ++c) {
            auto* to = reinterpret_cast<float*>(frame.extended_data[c]);
            if (spans.empty()) {
                std::fill_n(to, count, 0.0f);
                continue;
            }
            // Going through 16 bits gives the encoder the values a 16-bit file would hold: 0.5
            // becomes 16384 and then 0.5 again, while 1.0 becomes 32767 / 32768.
            std::ranges::transform(spans[c], to, [](float sample) {
                return static_cast<float>(pcm16(sample)) / 32768.0f;
            });
        }
        frame.pts = static_cast<std::int64_t>(start);
        const int sent = avcodec_send_frame(&codec, &frame);
        av_frame_unref(&frame);
        if (sent < 0) {
            return std::unexpected(ffmpeg_failure("encode AAC", sent));
        }
        // Draining after each frame makes room in the encoder, so that the next send is not turned
        // away with EAGAIN.
        if (auto drained = feed.drain(); !drained) {
            return drained;
        }
    }
    // A null frame marks the end of input; the encoder then gives out the packets it still holds
    // back.
    if (const int flushed = avcodec_send_frame(&codec, nullptr); flushed < 0) {
        return std::unexpected(ffmpeg_failure("encode AAC", flushed));
    }
    if (auto drained = feed.drain(); !drained) {
        return drained;
    }
    return feed.finish();
}

}  // namespace

std::uint32_t encoding_rate(std::uint32_t rate) {
    // 22050 and 88200 go to 44100, while 32000 and 96000 go to 48000.
    return rate % 11025 == 0 ? 44100 : 48000;
}

std::int16_t pcm16(float sample) {
    // std::clamp passes NaN through, and converting NaN to an integer is undefined, so it is
    // caught first.
    if (std::isnan(sample)) {
        return 0;
    }
    const float scaled = std::round(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

std::expected<void, AudioError> write_m4a(ByteSink& sink, const audio::AudioBuffer& audio,
                                          std::uint32_t kbps, const ExportMeta& meta) {
    // FFmpeg's notes go to standard error; failures come back as values.
    static std::once_flag quiet;
    // The log level holds for the whole process, so setting it once is enough, and other FFmpeg
    // use in the process falls silent too.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    // `working` is a reference obtained from `input`, which therefore has to live until encoding
    // ends. Rate and channel count are read from `working` from here on, not from `audio`.
    const auto input = VANTRO_TRY(EncoderInput::prepare(audio, encoding_rate(audio.sample_rate())));
    const audio::AudioBuffer& working = input.audio();
    // Declared before the session so that it outlives the AVIOContext that holds its address.
    SinkOutput output(sink);
    Session session;
    session.frame.reset(av_frame_alloc());
    if (!session.frame) {
        return std::unexpected(ffmpeg_failure("start", AVERROR(ENOMEM)));
    }
    if (auto opened = open_encoder(session, static_cast<int>(working.channel_count()),
                                   static_cast<int>(working.sample_rate()), kbps);
        !opened) {
        return opened;
    }
    if (auto opened = open_muxer(session, output, meta); !opened) {
        return opened;
    }
    if (meta.picture) {
        VANTRO_TRY(write_cover(session, output, *meta.picture));
    }
    if (auto encoded = encode_frames(session, output, working); !encoded) {
        return encoded;
    }
    // Comes after the last packet, whose corrected duration counts towards the track length
    // written here.
    if (const int finished = av_write_trailer(session.format.get()); finished < 0) {
        return std::unexpected(write_failure(output, "finish the M4A file", finished));
    }
    // avio_flush returns nothing, so a refused write shows only in `error`, which the comma
    // expression reads after the flush.
    if (const int flushed = (avio_flush(session.io.get()), session.io->error); flushed < 0) {
        return std::unexpected(write_failure(output, "finish the M4A file", flushed));
    }
    return {};
}

}  // namespace codec::aac
