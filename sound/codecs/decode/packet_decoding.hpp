#pragma once
// The packet loop of the general decoder, written against a small seam so
// that the damaged-packet budget, format changes and limits do not depend on
// any one container library.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "sound/buffer/audio_error.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/codecs/decode/block.hpp"
#include "sound/document/validate.hpp"

namespace codec {

using audio::AudioBuffer;
using audio::AudioError;
using session::DecodeLimits;

// A failure of the demuxing and decoding library, sorted by kind.
struct FacilityError {
    enum class Kind {
        Io,             // an input/output failure; `io` says which
        EarlyEnd,       // the input ended in the middle of something
        Decode,         // malformed data
        Unsupported,    // a format or codec the library does not read
        Limit,          // a bound of the library itself
        ResetRequired,  // the stream's layout changed
    };
    Kind kind;
    std::string text{};
    std::error_code io{};
    // The library's own error number, 0 where the failure is ours.
    int code = 0;
};

AudioError map_decode_error(const FacilityError& error);

// More samples than the limits let a decode hold.
AudioError too_much_audio();

// More packets than the limits let a decode read.
AudioError too_many_packets();

// One edge of a stretch of the chosen track that was lost, told with the
// track's granule position there: the frames from the start of the stream
// (in the track's own rate) that the track had reached before the loss, or
// has reached again after it (none where it never says so again).
struct LossEdge {
    enum class Side : std::uint8_t { Begins, Ends };
    Side side;
    std::optional<std::int64_t> granule;
};

// One packet read from the container.
struct Packet {
    bool of_chosen_track = true;
    std::span<const std::uint8_t> data{};
    // Frames the container asks to drop at the start and at the end of what
    // this packet decodes to.
    std::uint32_t trim_start = 0;
    std::uint32_t trim_end = 0;
    // A stretch of the container that could not be read in place of a
    // packet (a damaged page): it counts against the damaged-packet budget.
    bool damaged = false;
    // In place of a packet: where pages of the chosen track were lost.
    std::optional<LossEdge> loss{};
};

class PacketSource {
public:
    virtual ~PacketSource() = default;
    // The next packet in file order; none at the end of the stream. The
    // packet's bytes stay valid until the next call.
    virtual std::expected<std::optional<Packet>, FacilityError> next() = 0;
};

class BlockDecoder {
public:
    virtual ~BlockDecoder() = default;
    // Hands a packet to the decoder; none means the stream has ended and the
    // decoder gives up what it still holds.
    virtual std::expected<void, FacilityError> send(const Packet* packet) = 0;
    // The next decoded block, or none when the decoder needs more input. The
    // block stays valid until the next call.
    virtual std::expected<std::optional<Block>, FacilityError> receive() = 0;
};

// Where decode_packet() puts what a packet decodes to, and how it went.
class PacketSink {
public:
    virtual ~PacketSink() = default;
    virtual std::expected<void, AudioError> append_block(const Block& block) = 0;
    virtual void count_good() = 0;
    virtual std::expected<void, AudioError> count_decoder_failure(const FacilityError& error) = 0;
};

// What the per-packet steps share while one file is decoded.
class ChannelWriter;
class PagePrefaulter;

class DecodeState final : public PacketSink {
public:
    explicit DecodeState(const DecodeLimits& limits);
    ~DecodeState() override;
    DecodeState(const DecodeState&) = delete;
    DecodeState& operator=(const DecodeState&) = delete;

    const DecodeLimits& limits() const { return limits_; }
    // Room to make in each channel for the length the container states;
    // called before the first block is appended.
    void expect_frames(std::uint64_t frames);

    // For a decoder that puts the samples in their places itself: the room
    // `expect_frames` asked for, which the state then no longer makes.
    std::uint64_t take_expected_frames();
    // Takes such a decoder's channels in place of the state's own, which
    // hold no samples: they hold exactly the samples accepted since
    // (`accept_block`), in the accepted format.
    void adopt_channels(std::vector<std::vector<float>> channels);

    // Fixes the format with the first block and refuses later blocks of
    // another format, and any block that takes the total over the limit.
    std::expected<void, AudioError> accept_block(std::uint32_t sample_rate, std::uint64_t channels,
                                                 std::uint64_t frames);
    // Accepts a block (one without channels or frames adds nothing) and
    // appends its samples.
    std::expected<void, AudioError> append_block(const Block& block) override;
    // Counts damaged packets; fails once the budget is spent.
    std::expected<void, AudioError> count_damaged(std::uint32_t packets = 1);
    // Counts a packet the decoder failed on as damaged. A decoder that
    // calls a packet a form it does not read may be misreading damage: its
    // word is the result only where nothing else went wrong and nothing
    // decoded (`unread_form`).
    std::expected<void, AudioError> count_decoder_failure(const FacilityError& error) override;
    // The decoder's "form it does not read" when every damaged packet was
    // one and none decoded.
    std::optional<AudioError> unread_form() const;
    // Where the track's granule position 0 is in the output: the frames the
    // decoder drops from the start of the stream.
    void set_granule_origin(std::uint64_t frames) { granule_origin_ = frames; }
    // A stretch of lost packets: the audio decoded after it is held back
    // until the track says where it stands again, then the lost frames are
    // filled with silence in their place, so that the audio after them keeps
    // its time, and every packet they held counts as damaged.
    void begin_loss(std::optional<std::int64_t> granule_before);
    std::expected<void, AudioError> end_loss(std::optional<std::int64_t> granule_after);
    // Counts a packet that decoded.
    void count_good() override {
        damaged_in_row_ = 0;
        ++good_packets_;
    }
    bool has_format() const { return !channels_.empty(); }
    // Whether any samples were appended.
    bool has_decoded() const { return total_samples_ != 0; }
    bool saw_damage() const { return damaged_in_all_ != 0; }
    bool saw_good_packets() const { return good_packets_ != 0; }

    // The decoded audio; samples that are not finite were silenced on the way.
    std::expected<AudioBuffer, AudioError> finish() &&;

private:
    void prepare_room();
    // Appends an accepted block's samples to the channels.
    void store(const Block& block);
    std::uint64_t frames_out() const;

    // A stretch of lost packets not yet filled.
    struct Loss {
        // The output frame that stands for the track's granule position 0.
        std::int64_t origin = 0;
        std::vector<std::vector<float>> held;
    };

    std::vector<std::vector<float>> channels_;
    const DecodeLimits& limits_;
    std::uint64_t total_samples_ = 0;
    std::uint32_t damaged_in_row_ = 0;
    std::uint32_t damaged_in_all_ = 0;
    std::uint64_t good_packets_ = 0;
    // The first packet the decoder called a form it does not read, and how
    // many it called so.
    std::optional<AudioError> unread_form_;
    std::uint32_t unread_form_packets_ = 0;
    std::uint32_t sample_rate_ = 0;
    std::uint64_t expected_frames_ = 0;
    std::uint64_t granule_origin_ = 0;
    // The frames of the longest block so far, the measure of how many
    // packets a loss held: counted by it, a loss never counts more packets
    // than it held.
    std::uint64_t packet_frames_ = 0;
    std::optional<Loss> loss_;
    // Both work on `channels_`, so they are declared after them and go
    // first. The prefaulter prepares the pages of a long file's reserved
    // room; the writer takes over appending once a long file outgrows it.
    std::unique_ptr<PagePrefaulter> prefaulter_;
    std::unique_ptr<ChannelWriter> writer_;
};

using PacketStep = std::function<std::expected<void, AudioError>(const Packet&)>;

// Reads packets until the end of the stream, counting every packet against
// the packet limit, damaged stretches against the damaged-packet budget, and
// handing the packets of the chosen track to `step`.
std::expected<void, AudioError> read_packets(PacketSource& source, DecodeState& state,
                                             const PacketStep& step);

// Decodes one packet (none: the end of the stream) and appends its blocks;
// a damaged packet is skipped while the budget lasts. Any failure of the
// decoder's own short of a limit is a damaged packet: some decoders call
// corrupt data a feature they lack.
std::expected<void, AudioError> decode_packet(PacketSink& state, BlockDecoder& decoder,
                                              const Packet* packet);

}  // namespace codec
