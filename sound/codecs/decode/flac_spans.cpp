#include "sound/codecs/decode/flac_spans.hpp"

#include "base/expected.hpp"
#include "base/par.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <limits>
#include <string_view>

#include "sound/codecs/decode/block.hpp"
#include "sound/codecs/decode/media_input.hpp"

extern "C" {
#include <libavformat/avformat.h>
}

namespace codec {
namespace {

constexpr std::array<std::uint8_t, 4> FLAC_MARK = {'f', 'L', 'a', 'C'};
constexpr std::uint8_t STREAM_INFO_TYPE = 0;
constexpr std::size_t STREAM_INFO_BYTES = 34;
constexpr std::uint8_t LAST_BLOCK = 0x80;

// A span is never shorter than this: each one opens a demuxer and a decoder
// of its own. Nor longer than the most, so that the spans in flight at once
// (two pools' worth) hold little of the file's bytes and of its decoded
// samples: some 7 MB each of 16-bit stereo.
constexpr std::uint64_t LEAST_SPAN_BYTES = std::uint64_t{1} << 20;
constexpr std::uint64_t MOST_SPAN_BYTES = std::uint64_t{2} << 20;
// How far past a span's nominal start its first frame is looked for: many
// frames long, as a frame of common block sizes takes a few KiB.
constexpr std::size_t SEARCH_BYTES = std::size_t{128} << 10;
// The most frames of a FLAC block, and the most frames per byte that room
// is made for in advance (16-bit stereo takes some 2.5 bytes a frame).
constexpr std::uint64_t MOST_BLOCK_FRAMES = 65535;
constexpr std::uint64_t MOST_EXPECTED_FRAMES_PER_BYTE = 4;
// How many bytes, in all, a search may step over while checking candidate
// frames, per byte of its window. An honest stream's first candidate checks
// out within one frame; a window packed with headers whose frames never do
// would otherwise cost the square of its length.
constexpr std::size_t SEARCH_STEPS_PER_BYTE = 4;

std::uint8_t crc8(std::span<const std::uint8_t> bytes) {
    std::uint8_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        }
    }
    return crc;
}

std::uint16_t crc16_add(std::uint16_t crc, std::uint8_t byte) {
    crc ^= static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
        crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// The length of the coded frame or sample number that begins with `first`;
// none for a byte no such number begins with.
std::optional<std::size_t> coded_number_length(std::uint8_t first) {
    const int ones = std::countl_one(first);
    if (ones == 0) {
        return 1;
    }
    if (ones == 1 || ones == 8) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(ones);
}

// The bytes the block size and sample rate codes add after the number.
std::size_t extra_header_bytes(std::uint8_t sizes) {
    const int block_size = sizes >> 4;
    const int rate = sizes & 0x0f;
    const std::size_t size_bytes = block_size == 6 ? 1 : block_size == 7 ? 2 : 0;
    const std::size_t rate_bytes = rate == 12 ? 1 : (rate == 13 || rate == 14) ? 2 : 0;
    return size_bytes + rate_bytes;
}

// The length of the frame header at `at`, its CRC-8 byte included, where a
// valid one with the stream's sync bytes begins there.
std::optional<std::size_t> header_length(std::span<const std::uint8_t> bytes, std::size_t at,
                                         std::uint16_t sync) {
    if (at + 5 > bytes.size() || bytes[at] != (sync >> 8) || bytes[at + 1] != (sync & 0xff)) {
        return std::nullopt;
    }
    const std::uint8_t sizes = bytes[at + 2];
    const std::uint8_t layout = bytes[at + 3];
    const bool reserved = (sizes >> 4) == 0 || (sizes & 0x0f) == 15 || (layout >> 4) >= 11 ||
                          ((layout >> 1) & 7) == 3 || (layout & 1) != 0;
    const auto number = coded_number_length(bytes[at + 4]);
    if (reserved || !number) {
        return std::nullopt;
    }
    const std::size_t crc_at = at + 4 + *number + extra_header_bytes(sizes);
    if (crc_at >= bytes.size()) {
        return std::nullopt;
    }
    for (std::size_t i = at + 5; i < at + 4 + *number; ++i) {
        if ((bytes[i] & 0xc0) != 0x80) {
            return std::nullopt;
        }
    }
    if (crc8(bytes.subspan(at, crc_at - at)) != bytes[crc_at]) {
        return std::nullopt;
    }
    return crc_at + 1 - at;
}

// Whether the frame at `at`, with a header of `header` bytes, ends where a
// valid header follows and its CRC-16 holds over it.
// Each byte looked at is taken from `steps_left`; none left, it does not.
bool frame_checks(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t header,
                  std::uint16_t sync, std::size_t& steps_left) {
    std::uint16_t crc = 0;
    std::size_t covered = at;
    for (std::size_t next = at + header + 2; next < bytes.size() && steps_left > 0;
         ++next, --steps_left) {
        if (bytes[next] != (sync >> 8) || !header_length(bytes, next, sync)) {
            continue;
        }
        for (; covered < next - 2; ++covered) {
            crc = crc16_add(crc, bytes[covered]);
        }
        if (crc == (bytes[next - 2] << 8 | bytes[next - 1])) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::size_t> verified_frame_start(std::span<const std::uint8_t> bytes,
                                                std::size_t from, std::uint16_t sync) {
    std::size_t steps_left = SEARCH_STEPS_PER_BYTE * bytes.size();
    for (std::size_t at = from; at < bytes.size() && steps_left > 0; ++at) {
        if (bytes[at] != (sync >> 8)) {
            continue;
        }
        if (const auto header = header_length(bytes, at, sync);
            header && frame_checks(bytes, at, *header, sync, steps_left)) {
            return at;
        }
    }
    return std::nullopt;
}

namespace {

std::expected<std::vector<std::uint8_t>, AudioError> read_at(ByteSource& source,
                                                             std::uint64_t offset,
                                                             std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    if (auto moved = source.seek(offset); !moved) {
        return std::unexpected(AudioError::file(moved.error()));
    }
    auto read = read_fully(source, bytes);
    if (!read) {
        return std::unexpected(AudioError::file(read.error()));
    }
    bytes.resize(*read);
    return bytes;
}

}  // namespace

std::expected<std::optional<FlacLayout>, AudioError> read_flac_layout(ByteSource& source) {
    const auto size = source.size();
    const auto mark = VANTRO_TRY(read_at(source, 0, FLAC_MARK.size() + 4));
    if (!size || mark.size() < FLAC_MARK.size() + 4 ||
        !std::equal(FLAC_MARK.begin(), FLAC_MARK.end(), mark.begin()) ||
        (mark[4] & ~LAST_BLOCK) != STREAM_INFO_TYPE) {
        return std::nullopt;
    }
    FlacLayout layout;
    std::uint64_t at = FLAC_MARK.size();
    for (bool last = false; !last;) {
        const auto header = VANTRO_TRY(read_at(source, at, 4));
        if (header.size() < 4) {
            return std::nullopt;
        }
        last = (header[0] & LAST_BLOCK) != 0;
        const std::uint64_t length = header[1] << 16 | header[2] << 8 | header[3];
        if ((header[0] & ~LAST_BLOCK) == STREAM_INFO_TYPE && layout.stream_info.empty()) {
            layout.stream_info = VANTRO_TRY(read_at(source, at + 4, STREAM_INFO_BYTES));
        }
        at += 4 + length;
        if (at > *size) {
            return std::nullopt;
        }
    }
    if (layout.stream_info.size() != STREAM_INFO_BYTES) {
        return std::nullopt;
    }
    layout.frames_start = at;
    return layout;
}

namespace {

// The sample limit the spans share: each counts what it decodes against the
// whole decode's limit, so that the spans together hold no more than one
// pass could.
struct SharedLimit {
    std::uint64_t most_samples;
    std::atomic<std::uint64_t> decoded{0};

    bool take(std::uint64_t samples) {
        const std::uint64_t before = decoded.fetch_add(samples, std::memory_order_relaxed);
        return before <= most_samples && samples <= most_samples - before;
    }
};

// What one span's packets did, in order, to be done again to the file's
// decode state.
struct SpanStep {
    enum class Kind : std::uint8_t {
        Packet,   // a packet read: counts against the packet limit
        Damaged,  // a stretch the container could not read
        Block,    // decoded samples, kept in the span's channels
        Foreign,  // a block of another format than the span's first
        Good,     // a packet that decoded
        Failure,  // a packet the decoder failed on
    };
    Kind kind;
    std::uint32_t sample_rate = 0;
    std::uint64_t channels = 0;
    std::uint64_t frames = 0;
};

// One span: its bytes behind a stream header of their own, and what
// decoding them did.
class Span final : public PacketSink {
public:
    Span(std::vector<std::uint8_t> bytes, std::uint64_t expected_frames, SharedLimit& limit)
        : bytes_(std::move(bytes)), expected_frames_(expected_frames), limit_(&limit) {}

    void decode(const DecodeLimits& limits);
    // Does to `state` what decoding the span did, and lets go of its samples.
    std::expected<void, AudioError> hand_over(DecodeState& state, std::uint64_t& packets);

    std::expected<void, AudioError> append_block(const Block& block) override;
    void count_good() override { steps_.push_back({.kind = SpanStep::Kind::Good}); }
    std::expected<void, AudioError> count_decoder_failure(const FacilityError& error) override {
        steps_.push_back({.kind = SpanStep::Kind::Failure});
        failures_.push_back(error);
        return {};
    }

private:
    std::expected<void, AudioError> decode_packets(const DecodeLimits& limits);
    std::expected<void, AudioError> hand_over_block(const SpanStep& step, DecodeState& state,
                                                    std::uint64_t& offset);

    std::vector<std::uint8_t> bytes_;
    // Room made in each channel at once: growing them on every thread at
    // the same time would make the threads wait on each other's page faults.
    std::uint64_t expected_frames_;
    SharedLimit* limit_;
    std::vector<SpanStep> steps_;
    std::vector<FacilityError> failures_;
    std::vector<std::vector<float>> channels_;
    std::uint32_t sample_rate_ = 0;
    // Where decoding the span stopped short: the step after the last one.
    std::optional<AudioError> failed_;
};

std::expected<void, AudioError> Span::append_block(const Block& block) {
    if (block.channels.empty() || block.frames == 0) {
        return {};
    }
    const std::uint64_t channels = block.channels.size();
    if (!limit_->take(channels > std::numeric_limits<std::uint64_t>::max() / block.frames
                          ? std::numeric_limits<std::uint64_t>::max()
                          : channels * block.frames)) {
        return std::unexpected(too_much_audio());
    }
    if (channels_.empty()) {
        channels_.resize(channels);
        for (auto& channel : channels_) {
            channel.reserve(expected_frames_);
        }
        sample_rate_ = block.sample_rate;
    }
    const bool foreign = channels != channels_.size() || block.sample_rate != sample_rate_;
    steps_.push_back({.kind = foreign ? SpanStep::Kind::Foreign : SpanStep::Kind::Block,
                      .sample_rate = block.sample_rate,
                      .channels = channels,
                      .frames = block.frames});
    if (foreign) {
        // The file's state refuses it: nothing after it is needed.
        return std::unexpected(AudioError::damaged("a block of another format"));
    }
    for (std::size_t c = 0; c < channels; ++c) {
        append_channel(channels_[c], block, c);
    }
    return {};
}

void Span::decode(const DecodeLimits& limits) {
    if (auto decoded = decode_packets(limits); !decoded) {
        failed_ = std::move(decoded.error());
    }
    bytes_ = {};
}

std::expected<void, AudioError> Span::decode_packets(const DecodeLimits& limits) {
    MemorySource source(bytes_);
    auto input = MediaInput::open(source, "flac");
    if (!input) {
        return std::unexpected(map_decode_error(input.error()));
    }
    const int index = av_find_best_stream(input->context(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        return std::unexpected(AudioError::damaged("a span without audio"));
    }
    MediaPackets packets(*input, index);
    auto decoder = MediaDecoder::open(*input->context()->streams[index]->codecpar, packets);
    if (!decoder) {
        return std::unexpected(map_decode_error(decoder.error()));
    }
    for (std::uint64_t read = 0; read <= limits.max_packets; ++read) {
        auto packet = packets.next();
        if (!packet && (packet.error().kind == FacilityError::Kind::EarlyEnd ||
                        packet.error().kind == FacilityError::Kind::ResetRequired)) {
            break;
        }
        if (!packet) {
            return std::unexpected(map_decode_error(packet.error()));
        }
        if (!*packet) {
            break;
        }
        steps_.push_back({.kind = SpanStep::Kind::Packet});
        if ((*packet)->damaged) {
            steps_.push_back({.kind = SpanStep::Kind::Damaged});
        } else if ((*packet)->of_chosen_track) {
            VANTRO_TRY(decode_packet(*this, **decoder, &**packet));
        }
    }
    return decode_packet(*this, **decoder, nullptr);
}

std::expected<void, AudioError> Span::hand_over_block(const SpanStep& step, DecodeState& state,
                                                      std::uint64_t& offset) {
    if (step.kind == SpanStep::Kind::Foreign) {
        // Of another format than the span's first block, which the state
        // took: the state refuses it in its own words.
        return state.accept_block(step.sample_rate, step.channels, step.frames);
    }
    std::vector<const void*> starts;
    starts.reserve(channels_.size());
    for (const auto& channel : channels_) {
        starts.push_back(channel.data() + offset);
    }
    offset += step.frames;
    return state.append_block(
        Block{.channels = starts, .frames = step.frames, .sample_rate = step.sample_rate});
}

std::expected<void, AudioError> Span::hand_over(DecodeState& state, std::uint64_t& packets) {
    std::uint64_t offset = 0;
    std::size_t failure = 0;
    for (const SpanStep& step : steps_) {
        switch (step.kind) {
            case SpanStep::Kind::Packet:
                if (++packets > state.limits().max_packets) {
                    return std::unexpected(too_many_packets());
                }
                break;
            case SpanStep::Kind::Damaged:
                VANTRO_TRY(state.count_damaged());
                break;
            case SpanStep::Kind::Block:
            case SpanStep::Kind::Foreign:
                VANTRO_TRY(hand_over_block(step, state, offset));
                break;
            case SpanStep::Kind::Good:
                state.count_good();
                break;
            case SpanStep::Kind::Failure:
                VANTRO_TRY(state.count_decoder_failure(failures_[failure++]));
                break;
        }
    }
    channels_ = {};
    if (failed_) {
        return std::unexpected(std::move(*failed_));
    }
    return {};
}

// The sync bytes of the stream's first frame, which every frame repeats.
std::expected<std::optional<std::uint16_t>, AudioError> first_sync(ByteSource& source,
                                                                   const FlacLayout& layout) {
    const auto head = VANTRO_TRY(read_at(source, layout.frames_start, 2));
    if (head.size() < 2 || head[0] != 0xff || (head[1] & 0xfe) != 0xf8) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(head[0] << 8 | head[1]);
}

// Where each span begins: the first frame, then the first verified frame
// past each nominal start. The last span ends at the file's end.
std::expected<std::vector<std::uint64_t>, AudioError> span_starts(ByteSource& source,
                                                                  const FlacLayout& layout,
                                                                  std::uint64_t file_size,
                                                                  std::uint16_t sync) {
    const std::uint64_t audio_bytes = file_size - layout.frames_start;
    const std::uint64_t span_bytes = std::clamp<std::uint64_t>(
        audio_bytes / (2 * base::par::thread_count()), LEAST_SPAN_BYTES, MOST_SPAN_BYTES);
    std::vector<std::uint64_t> starts = {layout.frames_start};
    for (std::uint64_t nominal = layout.frames_start + span_bytes;
         nominal + LEAST_SPAN_BYTES / 2 < file_size; nominal += span_bytes) {
        const auto window = VANTRO_TRY(read_at(source, nominal, SEARCH_BYTES));
        if (const auto found = verified_frame_start(window, 0, sync)) {
            starts.push_back(nominal + *found);
        }
    }
    return starts;
}

// The frames a span of `bytes` holds by the stream's stated length, with
// room to spare; never more than a span of the most compact frames could
// hold, so that a lying header takes no memory.
std::uint64_t expected_frames(const FlacLayout& layout, std::uint64_t file_size,
                              std::uint64_t bytes) {
    const auto& info = layout.stream_info;
    const std::uint64_t stated = std::uint64_t{info[13] & 0x0fu} << 32 |
                                 std::uint64_t{info[14]} << 24 | std::uint64_t{info[15]} << 16 |
                                 std::uint64_t{info[16]} << 8 | info[17];
    const long double share =
        static_cast<long double>(bytes) / static_cast<long double>(file_size - layout.frames_start);
    const auto expected =
        static_cast<std::uint64_t>(static_cast<long double>(stated) * share * 1.125L);
    return std::min(expected + MOST_BLOCK_FRAMES, bytes * MOST_EXPECTED_FRAMES_PER_BYTE);
}

// A span's bytes behind a header that says only what the stream is.
std::expected<std::vector<std::uint8_t>, AudioError> span_bytes(ByteSource& source,
                                                                const FlacLayout& layout,
                                                                std::uint64_t from,
                                                                std::uint64_t to) {
    std::vector<std::uint8_t> bytes(FLAC_MARK.begin(), FLAC_MARK.end());
    const std::array<std::uint8_t, 4> header = {LAST_BLOCK | STREAM_INFO_TYPE, 0, 0,
                                                STREAM_INFO_BYTES};
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), layout.stream_info.begin(), layout.stream_info.end());
    const std::size_t frames_at = bytes.size();
    bytes.resize(frames_at + (to - from));
    if (auto moved = source.seek(from); !moved) {
        return std::unexpected(AudioError::file(moved.error()));
    }
    auto read = read_fully(source, std::span(bytes).subspan(frames_at));
    if (!read) {
        return std::unexpected(AudioError::file(read.error()));
    }
    if (*read != to - from) {
        return std::unexpected(AudioError::damaged("file ends early"));
    }
    return bytes;
}

// The spans from `first` on, a pool's worth, read from the source.
std::expected<std::vector<Span>, AudioError> read_spans(ByteSource& source,
                                                        const FlacLayout& layout,
                                                        const std::vector<std::uint64_t>& starts,
                                                        std::size_t first, std::uint64_t file_size,
                                                        SharedLimit& limit) {
    const std::size_t last = std::min(starts.size(), first + base::par::thread_count());
    std::vector<Span> spans;
    spans.reserve(last - first);
    for (std::size_t s = first; s < last; ++s) {
        const std::uint64_t end = s + 1 < starts.size() ? starts[s + 1] : file_size;
        spans.emplace_back(VANTRO_TRY(span_bytes(source, layout, starts[s], end)),
                           expected_frames(layout, file_size, end - starts[s]), limit);
    }
    return spans;
}

void decode_all(std::vector<Span>& spans, const DecodeLimits& limits) {
    base::par::for_each(0, spans.size(), [&](std::size_t s) { spans[s].decode(limits); });
}

// Decodes the spans a pool's worth at a time, and hands each batch over in
// file order while the pool decodes the next, so that the samples decoded
// but not yet handed over stay within two batches.
std::expected<void, AudioError> decode_in_turn(ByteSource& source, const FlacLayout& layout,
                                               const std::vector<std::uint64_t>& starts,
                                               std::uint64_t file_size, DecodeState& state) {
    SharedLimit limit{.most_samples = state.limits().max_samples};
    std::uint64_t packets = 0;
    auto current = VANTRO_TRY(read_spans(source, layout, starts, 0, file_size, limit));
    decode_all(current, state.limits());
    for (std::size_t next = current.size(); !current.empty(); next += current.size()) {
        auto following = VANTRO_TRY(read_spans(source, layout, starts, next, file_size, limit));
        std::expected<void, AudioError> handed = {};
        base::par::join(
            [&] {
                for (Span& span : current) {
                    if (handed) {
                        handed = span.hand_over(state, packets);
                    }
                }
            },
            [&] { decode_all(following, state.limits()); });
        VANTRO_TRY(std::move(handed));
        current = std::move(following);
    }
    return {};
}

}  // namespace

std::optional<std::expected<void, AudioError>> decode_flac_spans(ByteSource& source,
                                                                 DecodeState& state) {
    const auto size = source.size();
    auto layout = read_flac_layout(source);
    if (!layout) {
        return std::unexpected(std::move(layout.error()));
    }
    if (!*layout || !size || *size < (*layout)->frames_start + 2 * LEAST_SPAN_BYTES) {
        return std::nullopt;
    }
    auto sync = first_sync(source, **layout);
    if (!sync) {
        return std::unexpected(std::move(sync.error()));
    }
    if (!*sync) {
        return std::nullopt;
    }
    auto starts = span_starts(source, **layout, *size, **sync);
    if (!starts) {
        return std::unexpected(std::move(starts.error()));
    }
    if (starts->size() < 2) {
        return std::nullopt;
    }
    return decode_in_turn(source, **layout, *starts, *size, state);
}

}  // namespace codec
