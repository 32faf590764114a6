/*
 * Opens a byte source through FFmpeg, hands out its packets and decodes them into blocks of
 * samples. MediaInput::open joins the source to the library's callbacks, probes the bytes and lets
 * just the listed containers be parsed. MediaPackets then gives the demuxer's packets in file
 * order, with the damage and losses of an Ogg page scan told between them. MediaDecoder sends the
 * packet MediaPackets currently holds, so a packet must be sent before the next is asked for, and
 * FrameBlocks shows the decoded frame in place or converts it to float. Source, input, packets and
 * decoder lean on one another in that order, so the earlier ones must live longer.
 */
#include "sound/codecs/decode/media_input.hpp"

#include "base/expected.hpp"
#include "base/log.hpp"
#include "sound/codecs/decode/caf_chunks.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/intreadwrite.h>
#include <libswresample/swresample.h>
}

namespace codec {
namespace {

using Kind = FacilityError::Kind;

// The containers of the audio formats the program reads, by the names the
// library gives its readers and by ours. Anything else (playlists, image
// sequences, network formats) is refused before it can reach further files.
struct Container {
    // Compared whole with the reader's name, so MP4 needs the library's entire comma list; "mp4"
    // alone would match nothing.
    std::string_view library_name;
    std::string_view name;
};
constexpr std::array<Container, 10> AUDIO_CONTAINERS{{{"wav", "WAV"},
                                                      {"w64", "Wave64"},
                                                      {"aiff", "AIFF"},
                                                      {"caf", "CAF"},
                                                      {"flac", "FLAC"},
                                                      {"mp3", "MP3"},
                                                      {"ogg", "Ogg"},
                                                      {"mov,mp4,m4a,3gp,3g2,mj2", "MP4"},
                                                      {"aac", "AAC"},
                                                      {"matroska,webm", "Matroska"}}};

// The pointer leads into the static table, so it may be kept; null means the reader is not on the
// list.
const Container* audio_container(std::string_view library_name) {
    const auto found = std::ranges::find(AUDIO_CONTAINERS, library_name, &Container::library_name);
    return found == AUDIO_CONTAINERS.end() ? nullptr : &*found;
}

// The library's readers of text and of pictures, which a file given to the
// program for its sound may well be.
constexpr std::array<std::string_view, 12> TEXT_READERS = {
    "tty",       "srt",  "ass", "webvtt", "lrc",      "microdvd",
    "subviewer", "sami", "stl", "mpl2",   "realtext", "jacosub"};

std::string not_audio_text(std::string_view library_name) {
    if (std::ranges::find(TEXT_READERS, library_name) != TEXT_READERS.end()) {
        return "the file holds text, not sound";
    }
    // The library has one reader per picture format for piped data, such as "png_pipe", so the
    // ending covers them together.
    if (library_name == "image2" || library_name.ends_with("_pipe") || library_name == "gif" ||
        library_name == "apng") {
        return "the file holds a picture, not sound";
    }
    return "the file is in a format the program does not read";
}

constexpr int IO_BUFFER_BYTES = 1 << 16;

constexpr std::string_view LOG_TARGET = "codec::decode";

constexpr std::string_view UNRECOGNISED = "the container format was not recognised";

std::string error_text(int code) {
    // Zeroed, and av_strerror writes a generic text for codes it does not know, so the result is a
    // terminated string for any code.
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

void silence_library_log() {
    // The log level is one setting for the whole process, so a single call serves every input,
    // also when threads open files at the same time.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Installed as the context's io_open, so a header that names a further file gets EPERM instead of
// that file's contents.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// Sorts codes by what the caller can do about them. A code not named here counts as damage, so
// failures of the source itself have to be taken out first, as MediaInput::failure does.
Kind error_kind(int code) {
    if (code == AVERROR_EOF) {
        return Kind::EarlyEnd;
    }
    if (code == AVERROR_INPUT_CHANGED) {
        return Kind::ResetRequired;
    }
    if (code == AVERROR(ENOMEM)) {
        return Kind::Limit;
    }
    if (code == AVERROR_PATCHWELCOME || code == AVERROR_DECODER_NOT_FOUND ||
        code == AVERROR_DEMUXER_NOT_FOUND || code == AVERROR_STREAM_NOT_FOUND ||
        code == AVERROR(ENOSYS)) {
        return Kind::Unsupported;
    }
    return Kind::Decode;
}

// How a block holds samples of the format, none where the library converts
// them.
std::optional<SampleType> sample_type(AVSampleFormat format) {
    // The packed form stands for both layouts, so S16 and planar S16 both give Int16; view()
    // expresses the difference through the channel pointers and the stride.
    switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_FLT:
            return SampleType::Float;
        case AV_SAMPLE_FMT_S16:
            return SampleType::Int16;
        case AV_SAMPLE_FMT_S32:
            return SampleType::Int32;
        // Unsigned 8-bit, double and 64-bit samples end up here, and view() passes them to
        // convert().
        default:
            return std::nullopt;
    }
}

// What a track whose codec has no decoder here is called. A codec the
// library does not know at all is named by the container's tag for it.
std::string unknown_codec_text(const AVCodecParameters& parameters) {
    if (parameters.codec_id != AV_CODEC_ID_NONE) {
        return fmt::format("no decoder for {}", avcodec_get_name(parameters.codec_id));
    }
    // A zero tag says nothing, so it is left out; a tag of 0x1234 would read "(tag 0x1234)".
    if (parameters.codec_tag == 0) {
        return "the audio is in an unknown codec";
    }
    return fmt::format("the audio is in an unknown codec (tag {:#x})", parameters.codec_tag);
}

FacilityError unsupported(std::string_view text, int code) {
    return {Kind::Unsupported, std::string(text), {}, code};
}

}  // namespace

// The library's own words go to the log alone, and the returned text is built around `what`, which
// must therefore read as the subject of a sentence: "the MP4 file's header" becomes "the MP4
// file's header is damaged".
FacilityError facility_error(int code, std::string_view what) {
    const Kind kind = error_kind(code);
    const std::string text = error_text(code);
    base::log::info(LOG_TARGET, "{}: the decoding library says: {}", what, text);
    switch (kind) {
        case Kind::Decode:
            return {kind, fmt::format("{} is damaged", what), {}, code};
        case Kind::Unsupported:
            return {kind, fmt::format("{} uses a form the program does not read", what), {}, code};
        case Kind::Limit:
            return {kind, fmt::format("{} needs more memory than there is", what), {}, code};
        case Kind::EarlyEnd:
            return {kind, "file ends early", {}, code};
        case Kind::ResetRequired:
            return {kind, "stream layout changed", {}, code};
        // error_kind does not give this kind; failure() builds it directly from the source's
        // error.
        case Kind::Io:
            break;
    }
    return {Kind::Decode, fmt::format("{} is damaged", what), {}, code};
}

// What the library's reading callbacks need: the source and where it stands.
struct MediaInput::Bridge {
    // Borrowed: the source has to outlive the input, since the library may call back for as long
    // as the contexts exist.
    ByteSource* source;
    // Follows the successful reads and seeks made through the callbacks. Code that moves the
    // source directly does not change it, which is what lets such code put the source back
    // afterwards.
    std::uint64_t position = 0;
    AVIOContext* io = nullptr;
    // The source's own failure, which the library reports only as a number.
    std::error_code source_error{};

    static int read(void* opaque, std::uint8_t* into, int size) {
        auto& self = *static_cast<Bridge*>(opaque);
        auto count = self.source->read({into, static_cast<std::size_t>(size)});
        if (!count) {
            // Kept because the code returned below may reach the caller altered or not at all.
            // Nothing here clears it, so failure() goes on reporting the source's error from then
            // on.
            self.source_error = count.error();
            return AVERROR(count.error().value());
        }
        // The library does not accept 0 from a read callback, so an empty read has to be turned
        // into its end-of-file code.
        if (*count == 0) {
            return AVERROR_EOF;
        }
        self.position += *count;
        return static_cast<int>(*count);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto& self = *static_cast<Bridge*>(opaque);
        const auto size = self.source->size();
        // The force flag may be mixed into `whence` and would make the comparisons below miss.
        whence &= ~AVSEEK_FORCE;
        // A question about the size, not a move: the position stays as it is, and an unknown size
        // is answered with ENOSYS.
        if (whence == AVSEEK_SIZE) {
            return size ? static_cast<std::int64_t>(*size) : AVERROR(ENOSYS);
        }
        std::int64_t base = 0;
        if (whence == SEEK_CUR) {
            base = static_cast<std::int64_t>(self.position);
        } else if (whence == SEEK_END) {
            if (!size) {
                return AVERROR(ENOSYS);
            }
            base = static_cast<std::int64_t>(*size);
        } else if (whence != SEEK_SET) {
            return AVERROR(EINVAL);
        }
        // Checked before adding, as signed overflow is undefined. With base 100, an offset of -100
        // leads to 0 and -101 is refused; the second half keeps the sum within INT64_MAX.
        if (offset < -base || (offset > 0 && base > INT64_MAX - offset)) {
            return AVERROR(EINVAL);
        }
        const auto target = static_cast<std::uint64_t>(base + offset);
        // A place past the end is one a damaged header names, no fault of
        // the disk.
        if (size && target > *size) {
            // source_error stays unset, so failure() judges by the code and calls this damage
            // rather than a disk failure. A target equal to the size is let through, and a read
            // there finds the end.
            return AVERROR(EINVAL);
        }
        if (auto moved = self.source->seek(target); !moved) {
            self.source_error = moved.error();
            return AVERROR(moved.error().value());
        }
        // Set after the source has moved, so a refused seek leaves the recorded place as it was.
        self.position = target;
        return static_cast<std::int64_t>(target);
    }
};

MediaInput::MediaInput(std::unique_ptr<Bridge> bridge, AVFormatContext* context)
    : bridge_(std::move(bridge)), context_(context) {}

// The Bridge keeps its heap address, which the reading context holds as its opaque pointer, so the
// callbacks still find it. Emptying the other's context_ keeps it from being closed twice.
MediaInput::MediaInput(MediaInput&& other) noexcept
    : bridge_(std::move(other.bridge_)), context_(std::exchange(other.context_, nullptr)) {}

MediaInput::~MediaInput() {
    if (context_ != nullptr) {
        // Goes first, as the format context still refers to the reading context freed below. With
        // custom I/O the library does not free that one itself.
        avformat_close_input(&context_);
    }
    if (bridge_ && bridge_->io != nullptr) {
        // The library may have replaced the buffer given to it in open(), so the one the context
        // holds now is freed, not the first pointer.
        av_freep(&bridge_->io->buffer);
        avio_context_free(&bridge_->io);
    }
}

// Usually ahead of the packet last handed out, because the library reads through its buffer.
// Whoever reads the source directly has to seek back here before the library goes on reading.
std::uint64_t MediaInput::source_position() const {
    return bridge_->position;
}

FacilityError MediaInput::failure(int code, std::string_view what) const {
    // The source's error comes before the library's code, so a failing disk is not reported as a
    // damaged file.
    if (bridge_ && bridge_->source_error) {
        return {Kind::Io, bridge_->source_error.message(), bridge_->source_error, code};
    }
    return facility_error(code, what);
}

std::string MediaInput::file_name() const {
    // Before open() has set the context there is no container to name, and the result is "the
    // audio file".
    const Container* container = context_ ? audio_container(context_->iformat->name) : nullptr;
    return fmt::format("the {} file", container ? container->name : "audio");
}

namespace {

// A failure while the header is read: damage named in our words.
FacilityError header_failure(const MediaInput& input, int code, const Container& container,
                             ByteSource& source) {
    FacilityError error = input.failure(code, fmt::format("the {} file's header", container.name));
    // The library asking for memory while it reads a header is a count in
    // it that no file holds.
    if (error.kind == Kind::Limit) {
        error = {
            Kind::Decode, fmt::format("the {} file's header is damaged", container.name), {}, code};
    }
    // Comes after the change from Limit to Decode, so an absurd count in a CAF header reaches the
    // chunk check too. A found fault replaces the text alone; kind and code stay.
    if (error.kind == Kind::Decode && container.library_name == "caf") {
        if (auto fault = caf_chunk_fault(source)) {
            error.text = std::move(*fault);
        }
    }
    return error;
}

}  // namespace

std::expected<MediaInput, FacilityError> MediaInput::open(ByteSource& source,
                                                          std::optional<std::string_view> hint) {
    silence_library_log();
    // On the heap because its address goes to the library, and must hold while the input itself is
    // moved.
    auto bridge = std::make_unique<Bridge>(Bridge{&source});
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(IO_BUFFER_BYTES));
    if (buffer != nullptr) {
        bridge->io = avio_alloc_context(buffer, IO_BUFFER_BYTES, 0, bridge.get(), &Bridge::read,
                                        nullptr, &Bridge::seek);
    }
    if (bridge->io == nullptr) {
        // Reached when either allocation failed; freeing null is harmless. Once the reading
        // context exists the buffer belongs to it, and the destructor frees both.
        av_free(buffer);
        return std::unexpected(facility_error(AVERROR(ENOMEM), "the decoder"));
    }
    // From here on the input owns the reading context and frees it.
    MediaInput input(std::move(bridge), nullptr);

    // The name only carries the extension hint into the probe.
    const std::string name = hint ? fmt::format("input.{}", *hint) : std::string("input");
    const AVInputFormat* format = nullptr;
    // Gives a score or a negative error, and rewinds the reading context so that
    // avformat_open_input starts at the first byte again.
    const int score =
        av_probe_input_buffer2(input.bridge_->io, &format, name.c_str(), nullptr, 0, 0);
    if (score == AVERROR_INVALIDDATA) {
        return std::unexpected(unsupported(UNRECOGNISED, score));
    }
    if (score < 0) {
        return std::unexpected(input.failure(score, "the file"));
    }
    // Decided between probing and opening, so the reader of an unlisted format does not get to
    // parse the file.
    const Container* container = audio_container(format->name);
    if (container == nullptr) {
        base::log::info(LOG_TARGET, "the decoding library reads the file as {}", format->name);
        return std::unexpected(
            unsupported(not_audio_text(format->name), AVERROR_DEMUXER_NOT_FOUND));
    }

    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        return std::unexpected(facility_error(AVERROR(ENOMEM), "the decoder"));
    }
    context->pb = input.bridge_->io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = &refuse_nested_open;
    // On failure the library frees the context and nulls the local pointer. That is why
    // input.context_ is set after success: until then the destructor has just the reading context
    // to free.
    if (const int opened = avformat_open_input(&context, name.c_str(), format, nullptr);
        opened < 0) {
        FacilityError error = header_failure(input, opened, *container, source);
        // Bytes that matched the format only by their extension are no
        // damaged file of that format.
        if (error.kind == Kind::Decode && score <= AVPROBE_SCORE_EXTENSION) {
            return std::unexpected(unsupported(UNRECOGNISED, opened));
        }
        return std::unexpected(std::move(error));
    }
    input.context_ = context;
    // Reads packets ahead to learn the tracks' formats and keeps them for av_read_frame, so none
    // is lost, but the source already stands beyond them when open() returns.
    if (const int found = avformat_find_stream_info(context, nullptr); found < 0) {
        return std::unexpected(header_failure(input, found, *container, source));
    }
    return input;
}

// A failed packet allocation cannot be reported from here; next() checks for it.
MediaPackets::MediaPackets(const MediaInput& input, int track)
    : input_(input), track_(track), packet_(av_packet_alloc()) {}

MediaPackets::~MediaPackets() {
    av_packet_free(&packet_);
}

// Belongs before the first next(), since the lists are gone through once from the front, side by
// side with the packets, and so have to be in file order.
void MediaPackets::tell_damage(OggPageScan scan) {
    damaged_at_ = std::move(scan.damaged_at);
    losses_ = std::move(scan.losses);
    // Without a serial, or a sound page under it, last_sound_page_ stays empty and next() ends
    // without checking that the audio reached it.
    if (const auto last =
            scan.serial ? scan.last_sound_page.find(*scan.serial) : scan.last_sound_page.end();
        last != scan.last_sound_page.end()) {
        last_sound_page_ = last->second;
    }
}

// Keeps one packet in packet_ until next() gives it out, because damage and loss edges lying
// before it are told first, over several calls. Reading anew releases the old packet, and with it
// the data the last Packet pointed to.
std::expected<void, FacilityError> MediaPackets::read_ahead() {
    if (held_ || ended_) {
        return {};
    }
    av_packet_unref(packet_);
    const int read = av_read_frame(input_.context(), packet_);
    if (read == AVERROR_EOF) {
        // The end is just noted here, so that next() can first tell the damage and losses that lie
        // after the last packet.
        ended_ = true;
        return {};
    }
    if (read < 0) {
        return std::unexpected(input_.failure(read, input_.file_name()));
    }
    held_ = true;
    return {};
}

// Tells whether the waiting packet is the last to start on a page whose last packet continues on
// the next one. With three starts on the page and two packets already counted from it, 2 + 1 == 3
// picks the third.
bool MediaPackets::runs_on_from(const OggPageFacts& page, std::uint64_t place) const {
    return page.runs_on && place == page.offset && last_chosen_position_ == place &&
           packets_on_page_ + 1 == page.packet_starts;
}

// Gives at most one edge per call and uses up no packet, so next() comes back with the same place
// until nothing is due. A loss goes through two steps, Begins and then Ends, before the next one
// is looked at.
std::optional<LossEdge> MediaPackets::loss_edge(std::uint64_t place) {
    if (loss_told_ >= losses_.size()) {
        return std::nullopt;
    }
    const OggLoss& loss = losses_[loss_told_];
    if (!in_loss_) {
        // Packets of the page before the loss still count as sound. With that page at 8192, a
        // packet placed at 8192 passes and one at 16384 opens the loss, as does the packet that
        // runs on into it.
        if (ended_ || place > loss.before.offset || runs_on_from(loss.before, place)) {
            in_loss_ = true;
            return LossEdge{LossEdge::Side::Begins, loss.granule_before};
        }
        return std::nullopt;
    }
    // An Ogg granule position counts up to the last packet completed on its page, so the edge
    // waits until the packets completed on the page after the loss have gone by. With no page
    // after it, the loss ends at once and without a granule.
    const bool past =
        !loss.after || ended_ || place > loss.after->offset || runs_on_from(*loss.after, place);
    if (!past) {
        return std::nullopt;
    }
    in_loss_ = false;
    ++loss_told_;
    return LossEdge{LossEdge::Side::Ends,
                    loss.after ? std::optional(loss.after->granule) : std::nullopt};
}

std::expected<std::optional<Packet>, FacilityError> MediaPackets::next() {
    if (packet_ == nullptr) {
        return std::unexpected(facility_error(AVERROR(ENOMEM), "the decoder"));
    }
    VANTRO_TRY(read_ahead());
    // A packet's place is that of the page it starts on.
    const std::uint64_t place =
        ended_ ? UINT64_MAX : static_cast<std::uint64_t>(std::max<std::int64_t>(packet_->pos, 0));
    // One damaged place per call, while the packet stays held. With damage at 5000 and 9000 and a
    // packet at 10000, two damaged packets come first and the real one on the third call.
    if (damage_told_ < damaged_at_.size() && damaged_at_[damage_told_] < place) {
        ++damage_told_;
        return Packet{.damaged = true};
    }
    const bool chosen = !ended_ && packet_->stream_index == track_;
    // Packets of other tracks bring up no edges, as runs_on_from counts the chosen track's
    // packets.
    if (chosen || ended_) {
        if (const auto edge = loss_edge(place)) {
            return Packet{.loss = edge};
        }
    }
    if (chosen && in_loss_ && loss_told_ < losses_.size() &&
        runs_on_from(losses_[loss_told_].before, place)) {
        // The packet that ran on into the lost pages is one of the packets
        // lost.
        held_ = false;
        // The dropped packet is counted so that the page's tally stays right. The tally then no
        // longer matches the page's starts, so the call below does not drop another for this loss.
        ++packets_on_page_;
        return next();
    }
    if (ended_) {
        // Catches a reader that stopped short without an error. If the last sound page is at 90000
        // and the last chosen packet came from 60000, the audio is incomplete, and a plain end
        // would hide that.
        if (last_sound_page_ &&
            (!last_chosen_position_ || *last_chosen_position_ < *last_sound_page_)) {
            return std::unexpected(FacilityError{
                Kind::Decode, "the audio stops at a damaged page before the end of the file"});
        }
        return std::nullopt;
    }
    // The packet is given out but not released: its bytes hold until the next read_ahead(), which
    // gives the decoder time to take them.
    held_ = false;
    if (chosen) {
        // The first packet from a new page starts the tally at 1, and further ones from the same
        // place raise it, as runs_on_from needs.
        packets_on_page_ = last_chosen_position_ == place ? packets_on_page_ + 1 : 1;
        last_chosen_position_ = place;
    }
    Packet packet{.of_chosen_track = packet_->stream_index == track_,
                  .data = {packet_->data, static_cast<std::size_t>(packet_->size)}};
    std::size_t skip_bytes = 0;
    // The side data opens with two little-endian 32-bit counts, samples to drop at the start and
    // at the end, hence at least 8 bytes. The bytes 38 01 00 00 mean 312 samples.
    if (const std::uint8_t* skip =
            av_packet_get_side_data(packet_, AV_PKT_DATA_SKIP_SAMPLES, &skip_bytes);
        skip != nullptr && skip_bytes >= 8) {
        packet.trim_start = AV_RL32(skip);
        packet.trim_end = AV_RL32(skip + 4);
    }
    return packet;
}

FrameBlocks::FrameBlocks() = default;

FrameBlocks::~FrameBlocks() {
    swr_free(&converter_);
}

std::expected<void, FacilityError> FrameBlocks::prepare_converter(int format, int channel_count,
                                                                  int rate) {
    // Building a converter for every frame would be wasteful, so it is kept until format, channel
    // count or rate changes.
    if (converter_ != nullptr && format == converter_format_ &&
        channel_count == converter_channels_ && rate == converter_rate_) {
        return {};
    }
    swr_free(&converter_);
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channel_count);
    // Layout and rate are the same on both sides, so nothing is mixed or resampled: just the
    // sample format changes, and as many frames come out as went in.
    const int made = swr_alloc_set_opts2(&converter_, &layout, AV_SAMPLE_FMT_FLTP, rate, &layout,
                                         static_cast<AVSampleFormat>(format), rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (made < 0) {
        return std::unexpected(facility_error(made, "the decoded samples"));
    }
    if (const int ready = swr_init(converter_); ready < 0) {
        // Must not be left half made: the remembered settings are still the earlier converter's,
        // and a later frame with those would otherwise take this one for ready.
        swr_free(&converter_);
        return std::unexpected(facility_error(ready, "the decoded samples"));
    }
    converter_format_ = format;
    converter_channels_ = channel_count;
    converter_rate_ = rate;
    return {};
}

// The block points into the frame, or into scratch_ after a conversion, and holds until the next
// frame is received.
std::expected<Block, FacilityError> FrameBlocks::view(const AVFrame& frame) {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const auto type = sample_type(format);
    if (!type) {
        return convert(frame);
    }
    // A negative count would turn huge as an unsigned number, so it becomes 0, as do the frames
    // and rate below.
    const auto channel_count = static_cast<std::size_t>(std::max(frame.ch_layout.nb_channels, 0));
    const bool planar = av_sample_fmt_is_planar(format);
    const auto bytes = static_cast<std::size_t>(av_get_bytes_per_sample(format));
    channels_.resize(channel_count);
    for (std::size_t c = 0; c < channel_count; ++c) {
        // Interleaved channels start one sample apart in a single plane: in 16-bit stereo, channel
        // 1 begins at byte 2 and its samples follow at a stride of 2. Planar data goes through
        // extended_data, because the frame's data array has room for 8 channels only.
        channels_[c] = planar ? frame.extended_data[c] : frame.extended_data[0] + c * bytes;
    }
    return Block{.channels = channels_,
                 .frames = static_cast<std::uint64_t>(std::max(frame.nb_samples, 0)),
                 .sample_rate = static_cast<std::uint32_t>(std::max(frame.sample_rate, 0)),
                 .type = *type,
                 .stride = planar ? 1 : std::max<std::size_t>(channel_count, 1)};
}

std::expected<Block, FacilityError> FrameBlocks::convert(const AVFrame& frame) {
    const int channel_count = frame.ch_layout.nb_channels;
    int frames = frame.nb_samples;
    channels_.resize(static_cast<std::size_t>(std::max(channel_count, 0)));
    // An empty frame needs no converter and becomes a block of 0 frames, not an error.
    if (channel_count > 0 && frames > 0) {
        VANTRO_TRY(prepare_converter(frame.format, channel_count, frame.sample_rate));
        scratch_.resize(static_cast<std::size_t>(channel_count) * frames);
        converted_channels_.resize(static_cast<std::size_t>(channel_count));
        for (int c = 0; c < channel_count; ++c) {
            // One run per channel: for 2 channels of 1024 frames, scratch_ holds 2048 floats and
            // channel 1 starts at 1024. scratch_ is sized before this, since resizing it later
            // could move the runs.
            float* start = scratch_.data() + static_cast<std::size_t>(c) * frames;
            converted_channels_[c] = reinterpret_cast<std::uint8_t*>(start);
            channels_[c] = start;
        }
        frames = swr_convert(converter_, converted_channels_.data(), frames,
                             const_cast<const std::uint8_t**>(frame.extended_data), frames);
        if (frames < 0) {
            return std::unexpected(facility_error(frames, "the decoded samples"));
        }
    }
    // Type and stride stay at Block's defaults, so these have to describe planar float.
    return Block{.channels = channels_,
                 .frames = static_cast<std::uint64_t>(std::max(frames, 0)),
                 .sample_rate = static_cast<std::uint32_t>(std::max(frame.sample_rate, 0))};
}

struct MediaDecoder::State {
    // A reference, so the packets must outlive the decoder; send() takes the current packet from
    // here.
    const MediaPackets& packets;
    // What the decoder reads, in our words.
    std::string audio;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    FrameBlocks blocks{};

    // Both calls accept null, so a state that open() gives up halfway is freed just as a finished
    // one.
    ~State() {
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

MediaDecoder::MediaDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}

MediaDecoder::~MediaDecoder() = default;

std::expected<std::unique_ptr<MediaDecoder>, FacilityError> MediaDecoder::open(
    const AVCodecParameters& parameters, const MediaPackets& packets) {
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (codec == nullptr) {
        return std::unexpected(
            unsupported(unknown_codec_text(parameters), AVERROR_DECODER_NOT_FOUND));
    }
    std::unique_ptr<State> state(
        new State{.packets = packets,
                  .audio = fmt::format("the {} audio", avcodec_get_name(parameters.codec_id))});
    state->context = avcodec_alloc_context3(codec);
    state->frame = av_frame_alloc();
    if (state->context == nullptr || state->frame == nullptr) {
        return std::unexpected(facility_error(AVERROR(ENOMEM), "the decoder"));
    }
    // Brings over what the container knows, such as rate, channels and the codec's setup bytes,
    // which many decoders need before they open.
    if (const int copied = avcodec_parameters_to_context(state->context, &parameters); copied < 0) {
        return std::unexpected(facility_error(copied, state->audio));
    }
    // Decoders that can give float give it planar. FLAC gives integers, in
    // the smallest size that holds them, and interleaves them fastest.
    state->context->request_sample_fmt =
        parameters.codec_id == AV_CODEC_ID_FLAC ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
    // The sample format has to be requested before this call, and it is just a wish: a decoder may
    // give another, so view() goes by the format of each frame.
    if (const int opened = avcodec_open2(state->context, codec, nullptr); opened < 0) {
        return std::unexpected(facility_error(opened, state->audio));
    }
    return std::unique_ptr<MediaDecoder>(new MediaDecoder(std::move(state)));
}

// The argument only tells whether there is a packet; the bytes come from packets.current(). Null
// starts the draining, after which receive() gives the frames still held back.
std::expected<void, FacilityError> MediaDecoder::send(const Packet* packet) {
    const int sent =
        avcodec_send_packet(state_->context, packet ? &state_->packets.current() : nullptr);
    // Draining a second time gives EOF, which does no harm. A full decoder answers EAGAIN, which
    // counts as a failure here, so the caller must call receive() until it gives none before
    // sending again.
    if (sent < 0 && sent != AVERROR_EOF) {
        return std::unexpected(facility_error(sent, state_->audio));
    }
    return {};
}

std::expected<std::optional<Block>, FacilityError> MediaDecoder::receive() {
    const int received = avcodec_receive_frame(state_->context, state_->frame);
    // None means either that more input is needed or that the drained decoder is empty; the caller
    // knows which by what it sent last.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
        return std::nullopt;
    }
    if (received < 0) {
        return std::unexpected(facility_error(received, state_->audio));
    }
    // The same frame is reused for each call, so the block must be used up before the next
    // receive().
    return state_->blocks.view(*state_->frame);
}

}  // namespace codec
