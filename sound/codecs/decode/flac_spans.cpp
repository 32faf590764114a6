#include "sound/codecs/decode/flac_spans.hpp"

#include "base/expected.hpp"
#include "base/par.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>

#include "sound/codecs/decode/block.hpp"
#include "sound/codecs/decode/media_input.hpp"
#include "sound/codecs/decode/page_prefaulter.hpp"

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
// A frame header's bytes up to the end of its coded number, at the most.
constexpr std::size_t HEADER_NUMBER_BYTES = 11;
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
        Block,    // decoded samples
        Foreign,  // a block of another format than the span's first
        Good,     // a packet that decoded
        Failure,  // a packet the decoder failed on
    };
    Kind kind;
    std::uint32_t sample_rate = 0;
    std::uint64_t channels = 0;
    std::uint64_t frames = 0;
};

// The frames of the output channels that a span decodes straight into, in
// the place its first frame's number gives it.
struct Room {
    // The output frame the span's first sample goes to.
    std::uint64_t first = 0;
    std::uint64_t frames = 0;
    // Where that frame is in each channel.
    std::vector<float*> channels;
};

// One span: what decoding its bytes did, and the samples it decoded, in its
// room as far as they fit there and in channels of its own past that.
class Span final : public PacketSink {
public:
    Span(std::uint64_t expected_frames, SharedLimit& limit, std::optional<Room> room)
        : expected_frames_(expected_frames), limit_(&limit), room_(std::move(room)) {}

    // Decodes the span's bytes, behind a stream header of their own.
    void decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
    void fail(AudioError error) { failed_ = std::move(error); }
    // Does to `state` what decoding the span did, in order, its samples
    // counted but not handed over.
    std::expected<void, AudioError> count_in(DecodeState& state, std::uint64_t& packets) const;

    bool has_room() const { return room_.has_value(); }
    // Whether all the samples are in the room, and it begins at `frame`.
    bool in_place(std::uint64_t frame) const {
        return room_ && room_->first == frame && own_.empty();
    }
    std::uint64_t frames() const { return placed_ + (own_.empty() ? 0 : own_.front().size()); }
    // Moves the samples in the room into the span's own channels, before
    // the room is given to others.
    void leave_room();
    // Appends the span's own samples to `out`, and lets go of them.
    void append_to(std::vector<std::vector<float>>& out);

    std::expected<void, AudioError> append_block(const Block& block) override;
    void count_good() override { steps_.push_back({.kind = SpanStep::Kind::Good}); }
    std::expected<void, AudioError> count_decoder_failure(const FacilityError& error) override {
        steps_.push_back({.kind = SpanStep::Kind::Failure});
        failures_.push_back(error);
        return {};
    }

private:
    std::expected<void, AudioError> decode_packets(std::span<const std::uint8_t> bytes,
                                                   const DecodeLimits& limits);
    bool fits_in_room(const Block& block) const {
        return room_ && own_.empty() && block.channels.size() == room_->channels.size() &&
               block.frames <= room_->frames - placed_;
    }

    // Room made in each of its own channels at once: growing them on every
    // thread at the same time would make the threads wait on each other's
    // page faults.
    std::uint64_t expected_frames_;
    SharedLimit* limit_;
    std::optional<Room> room_;
    std::uint64_t placed_ = 0;
    std::vector<SpanStep> steps_;
    std::vector<FacilityError> failures_;
    std::vector<std::vector<float>> own_;
    std::uint64_t channel_count_ = 0;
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
    if (channel_count_ == 0) {
        channel_count_ = channels;
        sample_rate_ = block.sample_rate;
    }
    const bool foreign = channels != channel_count_ || block.sample_rate != sample_rate_;
    steps_.push_back({.kind = foreign ? SpanStep::Kind::Foreign : SpanStep::Kind::Block,
                      .sample_rate = block.sample_rate,
                      .channels = channels,
                      .frames = block.frames});
    if (foreign) {
        // The file's state refuses it: nothing after it is needed.
        return std::unexpected(AudioError::damaged("a block of another format"));
    }
    if (fits_in_room(block)) {
        for (std::size_t c = 0; c < channels; ++c) {
            read_channel(block, c, 0, block.frames, room_->channels[c] + placed_);
        }
        placed_ += block.frames;
        return {};
    }
    if (own_.empty()) {
        own_.resize(channels);
        for (auto& channel : own_) {
            channel.reserve(expected_frames_);
        }
    }
    for (std::size_t c = 0; c < channels; ++c) {
        append_channel(own_[c], block, c);
    }
    return {};
}

void Span::decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    if (failed_) {
        return;
    }
    if (auto decoded = decode_packets(bytes, limits); !decoded) {
        failed_ = std::move(decoded.error());
    }
}

std::expected<void, AudioError> Span::decode_packets(std::span<const std::uint8_t> bytes,
                                                     const DecodeLimits& limits) {
    MemorySource source(bytes);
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

std::expected<void, AudioError> Span::count_in(DecodeState& state, std::uint64_t& packets) const {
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
                // A foreign block is of another format than the span's
                // first, which the state took: the state refuses it in its
                // own words.
                VANTRO_TRY(state.accept_block(step.sample_rate, step.channels, step.frames));
                break;
            case SpanStep::Kind::Good:
                state.count_good();
                break;
            case SpanStep::Kind::Failure:
                VANTRO_TRY(state.count_decoder_failure(failures_[failure++]));
                break;
        }
    }
    if (failed_) {
        return std::unexpected(*failed_);
    }
    return {};
}

void Span::leave_room() {
    if (room_ && placed_ > 0) {
        std::vector<std::vector<float>> own(room_->channels.size());
        for (std::size_t c = 0; c < own.size(); ++c) {
            const float* start = room_->channels[c];
            own[c].reserve(frames());
            own[c].assign(start, start + placed_);
            if (!own_.empty()) {
                own[c].insert(own[c].end(), own_[c].begin(), own_[c].end());
            }
        }
        own_ = std::move(own);
    }
    placed_ = 0;
    room_.reset();
}

void Span::append_to(std::vector<std::vector<float>>& out) {
    if (own_.empty()) {
        return;
    }
    if (out.size() != own_.size()) {
        // The stream said another channel count than it holds, and nothing
        // came before: the state has taken this span's.
        out.assign(own_.size(), {});
    }
    for (std::size_t c = 0; c < own_.size(); ++c) {
        out[c].insert(out[c].end(), own_[c].begin(), own_[c].end());
    }
    own_ = {};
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

// Where a span begins in the file, and the stream's sample its first frame
// says it begins with.
struct SpanStart {
    std::uint64_t offset;
    std::optional<std::uint64_t> first_sample;
};

// The sample the frame whose header begins `header` says it begins with:
// its number is a sample's in a stream of blocks of varying size, a block's
// in one of a fixed size, the size the stream information states.
std::optional<std::uint64_t> first_sample(std::span<const std::uint8_t> header, std::uint16_t sync,
                                          const FlacLayout& layout) {
    if (header.size() < 5) {
        return std::nullopt;
    }
    const auto length = coded_number_length(header[4]);
    if (!length || header.size() < 4 + *length) {
        return std::nullopt;
    }
    const auto lead_bits = static_cast<unsigned>(*length == 1 ? 7 : 7 - *length);
    std::uint64_t number = header[4] & ((1u << lead_bits) - 1);
    for (std::size_t i = 5; i < 4 + *length; ++i) {
        number = number << 6 | (header[i] & 0x3f);
    }
    if ((sync & 1) != 0) {
        return number;
    }
    const auto& info = layout.stream_info;
    const std::uint64_t least_block = info[0] << 8 | info[1];
    const std::uint64_t most_block = info[2] << 8 | info[3];
    if (least_block != most_block) {
        return std::nullopt;
    }
    return number * least_block;
}

// Where each span begins: the first frame, then the first verified frame
// past each nominal start. The last span ends at the file's end.
std::expected<std::vector<SpanStart>, AudioError> span_starts(ByteSource& source,
                                                              const FlacLayout& layout,
                                                              std::uint64_t file_size,
                                                              std::uint16_t sync) {
    const std::uint64_t audio_bytes = file_size - layout.frames_start;
    const std::uint64_t span_bytes = std::clamp<std::uint64_t>(
        audio_bytes / (2 * base::par::thread_count()), LEAST_SPAN_BYTES, MOST_SPAN_BYTES);
    const auto head = VANTRO_TRY(read_at(source, layout.frames_start, HEADER_NUMBER_BYTES));
    std::vector<SpanStart> starts = {{layout.frames_start, first_sample(head, sync, layout)}};
    for (std::uint64_t nominal = layout.frames_start + span_bytes;
         nominal + LEAST_SPAN_BYTES / 2 < file_size; nominal += span_bytes) {
        const auto window = VANTRO_TRY(read_at(source, nominal, SEARCH_BYTES));
        if (const auto found = verified_frame_start(window, 0, sync)) {
            starts.push_back(
                {nominal + *found, first_sample(std::span(window).subspan(*found), sync, layout)});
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

// A span's bytes behind a header that says only what the stream is, read
// into `bytes`.
std::expected<void, AudioError> read_span_bytes(ByteSource& source, const FlacLayout& layout,
                                                std::uint64_t from, std::uint64_t to,
                                                std::vector<std::uint8_t>& bytes) {
    bytes.assign(FLAC_MARK.begin(), FLAC_MARK.end());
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
    return {};
}

// Output frames first..end.
struct Region {
    std::uint64_t first;
    std::uint64_t end;
};

// The output frames each span's samples go to, from the sample its first
// frame says it begins with to the next span's, where every span's numbers
// follow on from the one before, within the frames its bytes can hold and
// the room the output has; none where they do not.
std::vector<Region> plan_regions(const std::vector<SpanStart>& starts, const FlacLayout& layout,
                                 std::uint64_t file_size, std::uint64_t room) {
    std::vector<Region> regions;
    const auto origin = starts.front().first_sample;
    for (std::size_t s = 0; s < starts.size(); ++s) {
        const std::uint64_t end_byte = s + 1 < starts.size() ? starts[s + 1].offset : file_size;
        const std::uint64_t most = expected_frames(layout, file_size, end_byte - starts[s].offset);
        const auto& next = s + 1 < starts.size() ? starts[s + 1].first_sample : origin;
        if (!origin || !starts[s].first_sample || !next || *starts[s].first_sample < *origin) {
            return {};
        }
        const std::uint64_t first = *starts[s].first_sample - *origin;
        const std::uint64_t end =
            s + 1 < starts.size() ? *next - std::min(*next, *origin) : std::min(first + most, room);
        if (end <= first || end - first > most || end > room) {
            return {};
        }
        regions.push_back({first, end});
    }
    return regions;
}

// Decodes the spans on the pool, each thread taking the next in file order,
// and hands each over in file order as soon as it and those before it are
// done, with no more than two pools' worth decoded but not handed over.
// Where the frame numbers lay the spans end to end, each is decoded straight
// into its place in the output; from the first span that did not fill its
// place exactly, the spans are decoded into channels of their own and
// appended, as they were all along where the numbers do not.
class SpanDecode {
public:
    SpanDecode(ByteSource& source, const FlacLayout& layout, std::vector<SpanStart> starts,
               std::uint64_t file_size, DecodeState& state);
    std::expected<void, AudioError> run();

private:
    void work();
    // The next span in file order with its bytes read, or none.
    std::optional<std::size_t> claim(std::vector<std::uint8_t>& bytes);
    std::optional<Room> make_room(std::size_t s);
    void prepare_room(std::size_t s) const;
    // Marks the span decoded and hands over what can be.
    void finish(std::size_t s);
    std::expected<void, AudioError> hand_over(std::size_t s);
    // Gives up the spans' places once every span decoding into one is done.
    void stop_placing();

    ByteSource& source_;
    const FlacLayout& layout_;
    const std::vector<SpanStart> starts_;
    const std::uint64_t file_size_;
    DecodeState& state_;
    const std::size_t window_;
    SharedLimit limit_;
    std::vector<std::vector<float>> out_;
    // Where each channel's room begins; it never moves while spans are
    // placed.
    std::vector<float*> out_starts_;
    std::vector<Region> regions_;
    std::vector<std::unique_ptr<Span>> spans_;

    // Reading the source, claiming spans and growing the output.
    std::mutex claiming_;
    std::size_t claimed_ = 0;
    std::atomic<bool> placing_{false};

    // Marking spans decoded and handing them over.
    std::mutex order_;
    std::condition_variable changed_;
    std::vector<bool> decoded_;
    std::size_t handed_ = 0;
    bool handing_ = false;
    std::atomic<bool> stopped_{false};
    // Only the thread handing over touches these.
    std::optional<AudioError> failure_;
    std::uint64_t packets_ = 0;
    std::uint64_t frames_ = 0;
};

SpanDecode::SpanDecode(ByteSource& source, const FlacLayout& layout, std::vector<SpanStart> starts,
                       std::uint64_t file_size, DecodeState& state)
    : source_(source),
      layout_(layout),
      starts_(std::move(starts)),
      file_size_(file_size),
      state_(state),
      window_(2 * base::par::thread_count()),
      limit_{.most_samples = state.limits().max_samples},
      spans_(starts_.size()),
      decoded_(starts_.size(), false) {
    const std::uint64_t room = state.take_expected_frames();
    out_.resize(((layout.stream_info[12] >> 1) & 7) + 1);
    for (auto& channel : out_) {
        channel.reserve(room);
        out_starts_.push_back(channel.data());
    }
    if (room > 0) {
        regions_ = plan_regions(starts_, layout, file_size, room);
    }
    placing_ = !regions_.empty();
}

std::expected<void, AudioError> SpanDecode::run() {
    base::par::for_each(0, std::min(window_ / 2, starts_.size()), [&](std::size_t) { work(); });
    if (failure_) {
        return std::unexpected(std::move(*failure_));
    }
    if (placing_) {
        for (auto& channel : out_) {
            channel.resize(frames_);
        }
    }
    state_.adopt_channels(std::move(out_));
    return {};
}

void SpanDecode::work() {
    std::vector<std::uint8_t> bytes;
    while (const auto s = claim(bytes)) {
        spans_[*s]->decode(bytes, state_.limits());
        finish(*s);
    }
}

std::optional<std::size_t> SpanDecode::claim(std::vector<std::uint8_t>& bytes) {
    std::size_t s = 0;
    {
        std::lock_guard lock(claiming_);
        if (stopped_ || claimed_ == starts_.size()) {
            return std::nullopt;
        }
        s = claimed_++;
    }
    {
        std::unique_lock lock(order_);
        changed_.wait(lock, [&] { return stopped_ || s < handed_ + window_; });
    }
    if (stopped_) {
        return std::nullopt;
    }
    prepare_room(s);
    std::lock_guard lock(claiming_);
    const std::uint64_t end = s + 1 < starts_.size() ? starts_[s + 1].offset : file_size_;
    spans_[s] = std::make_unique<Span>(
        expected_frames(layout_, file_size_, end - starts_[s].offset), limit_, make_room(s));
    if (auto read = read_span_bytes(source_, layout_, starts_[s].offset, end, bytes); !read) {
        spans_[s]->fail(std::move(read.error()));
    }
    return s;
}

void SpanDecode::prepare_room(std::size_t s) const {
    // The system's part of the first touch, on each thread for its own
    // span; where the places were given up meanwhile, it only costs time.
    if (placing_) {
        for (const float* start : out_starts_) {
            if (!prepare_pages(start + regions_[s].first, regions_[s].end - regions_[s].first)) {
                return;
            }
        }
    }
}

std::optional<Room> SpanDecode::make_room(std::size_t s) {
    if (!placing_) {
        return std::nullopt;
    }
    const Region& region = regions_[s];
    if (out_.front().size() < region.end) {
        for (auto& channel : out_) {
            channel.resize(region.end);
        }
    }
    Room room{.first = region.first, .frames = region.end - region.first, .channels = {}};
    for (auto& channel : out_) {
        room.channels.push_back(channel.data() + region.first);
    }
    return room;
}

void SpanDecode::finish(std::size_t s) {
    std::unique_lock lock(order_);
    decoded_[s] = true;
    changed_.notify_all();
    if (handing_) {
        return;
    }
    handing_ = true;
    while (!stopped_ && handed_ < spans_.size() && decoded_[handed_]) {
        const std::size_t next = handed_;
        lock.unlock();
        auto handed = hand_over(next);
        spans_[next].reset();
        lock.lock();
        if (!handed) {
            failure_ = std::move(handed.error());
            stopped_ = true;
        }
        ++handed_;
        changed_.notify_all();
    }
    handing_ = false;
}

std::expected<void, AudioError> SpanDecode::hand_over(std::size_t s) {
    Span& span = *spans_[s];
    VANTRO_TRY(span.count_in(state_, packets_));
    if (placing_ && span.in_place(frames_)) {
        frames_ += span.frames();
        return {};
    }
    if (placing_) {
        stop_placing();
    }
    frames_ += span.frames();
    span.append_to(out_);
    return {};
}

void SpanDecode::stop_placing() {
    std::vector<std::size_t> placed;
    {
        std::lock_guard lock(claiming_);
        placing_ = false;
        for (std::size_t s = handed_; s < claimed_; ++s) {
            if (spans_[s] && spans_[s]->has_room()) {
                placed.push_back(s);
            }
        }
    }
    {
        std::unique_lock lock(order_);
        changed_.wait(lock, [&] {
            return std::ranges::all_of(placed, [&](std::size_t s) { return decoded_[s]; });
        });
    }
    for (const std::size_t s : placed) {
        spans_[s]->leave_room();
    }
    for (auto& channel : out_) {
        channel.resize(frames_);
    }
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
    return SpanDecode(source, **layout, std::move(*starts), *size, state).run();
}

}  // namespace codec
