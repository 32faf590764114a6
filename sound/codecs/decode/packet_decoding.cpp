/*
 * Moves packets through a decoder into one float vector per channel, under limits on packets,
 * damage and samples. read_packets() sends loss edges and damaged stretches to the DecodeState and
 * the chosen track's packets to the step; decode_packet() drains the decoder after each packet and
 * reports the outcome to its sink. The first accepted block fixes the format. Between begin_loss()
 * and end_loss() decoded audio is held apart until its place is known. finish() comes last: it
 * closes an open loss and gives the channels away.
 */
#include "sound/codecs/decode/packet_decoding.hpp"

#include "sound/codecs/decode/channel_writer.hpp"
#include "sound/codecs/decode/page_prefaulter.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace codec {
namespace {

// Compares before adding so that the sum cannot wrap; a total stuck at the maximum still reads as
// over a limit, where a wrapped one would look small.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b
               ? std::numeric_limits<std::uint64_t>::max()
               : a * b;
}

// These kinds cost one packet of the damage budget. The remaining two, Limit and ResetRequired,
// end the decode when the decoder reports them.
bool is_damage(const FacilityError& error) {
    using Kind = FacilityError::Kind;
    return error.kind == Kind::Io || error.kind == Kind::EarlyEnd || error.kind == Kind::Decode ||
           error.kind == Kind::Unsupported;
}

// How many frames a lost packet stands for when no packet was decoded
// before it: 20 ms at 48000 Hz, the usual length of an Opus packet.
constexpr std::uint64_t NOMINAL_PACKET_FRAMES = 960;

// Silence written a piece at a time.
constexpr std::uint64_t SILENCE_PIECE_FRAMES = 4096;

// From this many samples on a file is long: worth a thread that prepares
// its pages, or one that appends it.
constexpr std::uint64_t LONG_FILE_SAMPLES = 1 << 20;

}  // namespace

AudioError too_much_audio() {
    return AudioError::limit("too much audio to hold in memory");
}

AudioError too_many_packets() {
    return AudioError::limit("too many packets");
}

AudioError map_decode_error(const FacilityError& error) {
    switch (error.kind) {
        case FacilityError::Kind::Io:
            return AudioError::file(error.io);
        case FacilityError::Kind::EarlyEnd:
            return AudioError::damaged("file ends early");
        case FacilityError::Kind::Decode:
            return AudioError::damaged(error.text);
        case FacilityError::Kind::Unsupported:
            return AudioError::unsupported(error.text);
        case FacilityError::Kind::Limit:
            return AudioError::limit(error.text);
        case FacilityError::Kind::ResetRequired:
            return AudioError::damaged("stream layout changed");
    }
    return AudioError::damaged(error.text);
}

// The limits are kept by reference, so the caller's object must outlive this state.
DecodeState::DecodeState(const DecodeLimits& limits) : limits_(limits) {}

// Defined here, where ChannelWriter and PagePrefaulter are complete types, as their unique_ptr
// members need for deletion.
DecodeState::~DecodeState() = default;

void DecodeState::expect_frames(std::uint64_t frames) {
    expected_frames_ = frames;
    // Before the format is known there are no channels to loop over; accept_block() then makes the
    // room from the stored number.
    for (auto& channel : channels_) {
        channel.reserve(frames);
    }
}

std::uint64_t DecodeState::take_expected_frames() {
    return std::exchange(expected_frames_, 0);
}

void DecodeState::adopt_channels(std::vector<std::vector<float>> channels) {
    // The sample total is left alone, since accept_block() has already counted what these channels
    // hold.
    if (channels.size() == channels_.size()) {
        channels_ = std::move(channels);
    }
}

std::expected<void, AudioError> DecodeState::accept_block(std::uint32_t sample_rate,
                                                          std::uint64_t channels,
                                                          std::uint64_t frames) {
    if (channels_.empty()) {
        // A refused format returns before the channels are made, so has_format() stays false.
        if (auto format = limits_.check_format(sample_rate, channels); !format) {
            return format;
        }
        sample_rate_ = sample_rate;
        channels_.resize(channels);
        for (auto& channel : channels_) {
            channel.reserve(expected_frames_);
        }
    } else if (channels != channels_.size() || sample_rate != sample_rate_) {
        return std::unexpected(
            AudioError::damaged("channel count or sample rate changes inside the file"));
    }
    // The total counts samples over all channels: 1000 stereo frames add 2000.
    total_samples_ = saturating_add(total_samples_, saturating_mul(channels, frames));
    if (total_samples_ > limits_.max_samples) {
        return std::unexpected(too_much_audio());
    }
    return {};
}

std::expected<void, AudioError> DecodeState::append_block(const Block& block) {
    if (block.channels.empty() || block.frames == 0) {
        return {};
    }
    VANTRO_TRY(accept_block(block.sample_rate, block.channels.size(), block.frames));
    // Held samples are already in the total, so the limit covers them and frames_out() includes
    // them while the loss is open; end_loss() relies on both.
    if (loss_) {
        loss_->held.resize(block.channels.size());
        for (std::size_t c = 0; c < block.channels.size(); ++c) {
            append_channel(loss_->held[c], block, c);
        }
        return {};
    }
    // Only audio outside a loss is measured. The silence written by end_loss() goes straight to
    // store(), so its pieces do not pass for long packets.
    packet_frames_ = std::max(packet_frames_, block.frames);
    store(block);
    return {};
}

void DecodeState::store(const Block& block) {
    // The writer is tested first: once there is one, every later block goes through it and the
    // channels' own sizes are not consulted here.
    if (!writer_ && channels_.front().size() + block.frames > channels_.front().capacity()) {
        // Growing moves the channels away from the pages being prepared; a
        // long file grows on the writer's thread.
        prefaulter_.reset();
        if (total_samples_ >= LONG_FILE_SAMPLES) {
            writer_ = std::make_unique<ChannelWriter>(channels_);
        }
    }
    if (writer_) {
        writer_->write(block);
        return;
    }
    for (std::size_t c = 0; c < block.channels.size(); ++c) {
        append_channel(channels_[c], block, c);
    }
    prepare_room();
}

std::uint64_t DecodeState::frames_out() const {
    // Derived from the total and not from a channel's size, which leaves out held audio and may
    // lag behind while a writer is appending.
    return channels_.empty() ? 0 : total_samples_ / channels_.size();
}

void DecodeState::begin_loss(std::optional<std::int64_t> granule_before) {
    // A second beginning before the first has ended keeps the first origin and goes on holding
    // audio.
    if (loss_) {
        return;
    }
    // Where the output stands against the track's granule positions: taken
    // from the audio before the loss, or, without any, the decoder's own.
    std::int64_t origin = static_cast<std::int64_t>(granule_origin_);
    const auto reached = static_cast<std::int64_t>(frames_out());
    if (has_decoded() && granule_before) {
        // With 48000 frames put out and the track at granule 48312, the origin is 312: later
        // granules less 312 are output frames.
        if (__builtin_sub_overflow(*granule_before, reached, &origin)) {
            origin = std::numeric_limits<std::int64_t>::max();
        }
    }
    loss_ = Loss{.origin = origin, .held = {}};
}

std::expected<void, AudioError> DecodeState::end_loss(std::optional<std::int64_t> granule_after) {
    if (!loss_) {
        return {};
    }
    // The loss is closed before anything below can fail, so an error does not leave it open.
    Loss loss = std::move(*loss_);
    loss_.reset();
    const std::uint64_t held = loss.held.empty() ? 0 : loss.held.front().size();
    const std::uint64_t reached = frames_out();
    std::uint64_t silence = 0;
    std::uint64_t dropped = 0;
    std::int64_t target = 0;
    // Without a position after the loss there is no silence and nothing is dropped; the held audio
    // simply follows what came before.
    if (granule_after && !__builtin_sub_overflow(*granule_after, loss.origin, &target)) {
        // With origin 312, 48000 frames before the loss and 960 held, 48960 are reached. A granule
        // of 51192 wants 50880, so 1920 frames of silence go in ahead of the held audio.
        const std::uint64_t wanted = static_cast<std::uint64_t>(std::max<std::int64_t>(target, 0));
        if (wanted > reached) {
            silence = wanted - reached;
        } else {
            // The decoder gave more than the track's positions leave room
            // for: what it gave right after the loss goes.
            dropped = std::min(reached - wanted, held);
        }
    }
    const std::uint64_t unit = packet_frames_ > 0 ? packet_frames_ : NOMINAL_PACKET_FRAMES;
    // Rounded up, and at least one even where no silence is needed: 1920 frames at 960 a packet
    // count as 2, 1921 as 3.
    const std::uint64_t lost = std::max<std::uint64_t>(1, silence / unit + (silence % unit != 0));
    // One more than the whole budget is enough to fail, so larger counts are cut there before they
    // are narrowed to 32 bits.
    VANTRO_TRY(count_damaged(
        static_cast<std::uint32_t>(std::min<std::uint64_t>(lost, limits_.max_damaged_total + 1))));
    // If nothing has been decoded yet, the channel count is unknown and no silence can be written.
    // Otherwise the silence is counted against the sample limit before any of it is stored.
    if (silence > 0 && has_format()) {
        VANTRO_TRY(accept_block(sample_rate_, channels_.size(), silence));
        // One run of zeros serves every channel; 10000 frames go out as 4096, 4096 and 1808.
        const std::vector<float> zeros(std::min(silence, SILENCE_PIECE_FRAMES), 0.0f);
        const std::vector<const void*> starts(channels_.size(), zeros.data());
        for (std::uint64_t done = 0; done < silence;) {
            const std::uint64_t count = std::min<std::uint64_t>(zeros.size(), silence - done);
            store(Block{.channels = starts, .frames = count, .sample_rate = sample_rate_});
            done += count;
        }
    }
    if (held > dropped) {
        // append_block() counted the held samples on arrival and store() does not count, so only
        // the dropped ones are taken back.
        total_samples_ -= dropped * channels_.size();
        std::vector<const void*> starts;
        for (const auto& channel : loss.held) {
            starts.push_back(channel.data() + dropped);
        }
        store(Block{.channels = starts, .frames = held - dropped, .sample_rate = sample_rate_});
    } else {
        total_samples_ -= held * channels_.size();
    }
    return {};
}

void DecodeState::prepare_room() {
    const auto& first = channels_.front();
    // The threshold is in frames per channel: with stereo, 524288 free frames are enough to start
    // the prefaulter.
    if (!prefaulter_ && first.capacity() - first.size() >= LONG_FILE_SAMPLES / channels_.size()) {
        prefaulter_ = std::make_unique<PagePrefaulter>(channels_);
    }
    if (prefaulter_) {
        prefaulter_->written(first.size());
    }
}

std::expected<void, AudioError> DecodeState::count_damaged(std::uint32_t packets) {
    // The sum is taken in 64 bits and capped, so a counter cannot wrap round to a value within the
    // budget.
    damaged_in_row_ = saturating_add(damaged_in_row_, packets) > UINT32_MAX
                          ? UINT32_MAX
                          : damaged_in_row_ + packets;
    damaged_in_all_ = saturating_add(damaged_in_all_, packets) > UINT32_MAX
                          ? UINT32_MAX
                          : damaged_in_all_ + packets;
    // The budgets are inclusive: with a run limit of 10, the eleventh damaged packet in a row
    // fails.
    if (damaged_in_row_ > limits_.max_damaged_run || damaged_in_all_ > limits_.max_damaged_total) {
        return std::unexpected(AudioError::damaged("too many damaged packets"));
    }
    return {};
}

std::expected<void, AudioError> DecodeState::count_decoder_failure(const FacilityError& error) {
    if (error.kind == FacilityError::Kind::Unsupported && !has_decoded()) {
        if (!unread_form_) {
            unread_form_ = map_decode_error(error);
        }
        ++unread_form_packets_;
    }
    auto counted = count_damaged();
    if (!counted) {
        // When the budget runs out on nothing but unread forms, the decoder's own reason is
        // returned in place of the general message.
        if (auto form = unread_form()) {
            return std::unexpected(std::move(*form));
        }
    }
    return counted;
}

std::optional<AudioError> DecodeState::unread_form() const {
    // A damaged page or a loss raises only the overall count, which breaks this equality. With no
    // damage at all both are 0, and the stored error returned below is empty.
    const bool only_unread_forms = unread_form_packets_ == damaged_in_all_;
    if (!only_unread_forms || has_decoded() || saw_good_packets()) {
        return std::nullopt;
    }
    return unread_form_;
}

std::expected<AudioBuffer, AudioError> DecodeState::finish() && {
    // This may still store through the writer or the prefaulter, so it comes before they are
    // destroyed; both must be gone before the channels are read and moved below.
    VANTRO_TRY(end_loss(std::nullopt));
    writer_.reset();
    prefaulter_.reset();
    if (auto form = unread_form()) {
        return std::unexpected(std::move(*form));
    }
    if (channels_.empty()) {
        return std::unexpected(AudioError::damaged("no audio could be decoded"));
    }
    for (auto& channel : channels_) {
        // A length stated too long leaves room that would stay held.
        if (channel.capacity() - channel.size() > channel.size() / 8) {
            // With 48000 samples and room for 60000, the spare 12000 exceeds an eighth, 6000, and
            // is given back; a spare 5000 would stay.
            channel.shrink_to_fit();
        }
    }
    return AudioBuffer::create(sample_rate_, std::move(channels_));
}

std::expected<void, AudioError> read_packets(PacketSource& source, DecodeState& state,
                                             const PacketStep& step) {
    const DecodeLimits& limits = state.limits();
    std::uint64_t packets = 0;
    while (true) {
        auto packet = source.next();
        if (!packet) {
            const auto kind = packet.error().kind;
            // A source that breaks off or changes layout ends the reading without an error, so
            // what was decoded up to there is kept.
            if (kind == FacilityError::Kind::EarlyEnd ||
                kind == FacilityError::Kind::ResetRequired) {
                return {};
            }
            return std::unexpected(map_decode_error(packet.error()));
        }
        if (!*packet) {
            return {};
        }
        // Counted before any sorting, so loss edges, damaged stretches and packets of other tracks
        // use up the limit too.
        if (++packets > limits.max_packets) {
            return std::unexpected(too_many_packets());
        }
        if (const auto& loss = (*packet)->loss) {
            if (loss->side == LossEdge::Side::Begins) {
                state.begin_loss(loss->granule);
            } else {
                VANTRO_TRY(state.end_loss(loss->granule));
            }
            continue;
        }
        if ((*packet)->damaged) {
            if (auto counted = state.count_damaged(); !counted) {
                return counted;
            }
            continue;
        }
        if (!(*packet)->of_chosen_track) {
            continue;
        }
        if (auto stepped = step(**packet); !stepped) {
            return stepped;
        }
    }
}

std::expected<void, AudioError> decode_packet(PacketSink& state, BlockDecoder& decoder,
                                              const Packet* packet) {
    auto sent = decoder.send(packet);
    while (sent) {
        auto block = decoder.receive();
        if (!block) {
            // A failure to receive joins the path of a failure to send. Blocks already appended
            // from this packet stay.
            sent = std::unexpected(block.error());
            break;
        }
        if (!*block) {
            break;
        }
        // An error from the sink, such as a changed format or too many samples, is returned as it
        // is and not counted as damage.
        if (auto appended = state.append_block(**block); !appended) {
            return appended;
        }
    }
    if (!sent) {
        if (!is_damage(sent.error())) {
            return std::unexpected(map_decode_error(sent.error()));
        }
        return state.count_decoder_failure(sent.error());
    }
    // The flush at the end of the stream is not a packet, so it neither counts as good nor resets
    // the run of damaged ones.
    if (packet != nullptr) {
        state.count_good();
    }
    return {};
}

}  // namespace codec
