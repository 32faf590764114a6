#include "sound/codecs/decode/packet_decoding.hpp"

#include "sound/codecs/decode/channel_writer.hpp"
#include "sound/codecs/decode/page_prefaulter.hpp"

#include <limits>

namespace codec {
namespace {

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

bool is_damage(const FacilityError& error, const DecodeState& state) {
    using Kind = FacilityError::Kind;
    return error.kind == Kind::Io || error.kind == Kind::EarlyEnd || error.kind == Kind::Decode ||
           (error.kind == Kind::Unsupported && state.has_decoded());
}

// From this many samples on a file is long: worth a thread that prepares
// its pages, or one that appends it.
constexpr std::uint64_t long_file_samples = 1 << 20;

}  // namespace

AudioError too_much_audio() {
    return AudioError::limit("too much audio to hold in memory");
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

DecodeState::DecodeState(const DecodeLimits& limits) : limits_(limits) {}

DecodeState::~DecodeState() = default;

void DecodeState::expect_frames(std::uint64_t frames) {
    expected_frames_ = frames;
    for (auto& channel : channels_) {
        channel.reserve(frames);
    }
}

std::expected<void, AudioError> DecodeState::accept_block(std::uint32_t sample_rate,
                                                          std::uint64_t channels,
                                                          std::uint64_t frames) {
    if (channels_.empty()) {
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
    if (auto accepted = accept_block(block.sample_rate, block.channels.size(), block.frames);
        !accepted) {
        return accepted;
    }
    if (!writer_ && channels_.front().size() + block.frames > channels_.front().capacity()) {
        // Growing moves the channels away from the pages being prepared; a
        // long file grows on the writer's thread.
        prefaulter_.reset();
        if (total_samples_ >= long_file_samples) {
            writer_ = std::make_unique<ChannelWriter>(channels_);
        }
    }
    if (writer_) {
        writer_->write(block);
        return {};
    }
    for (std::size_t c = 0; c < block.channels.size(); ++c) {
        append_channel(channels_[c], block, c);
    }
    prepare_room();
    return {};
}

void DecodeState::prepare_room() {
    const auto& first = channels_.front();
    if (!prefaulter_ && first.capacity() - first.size() >= long_file_samples / channels_.size()) {
        prefaulter_ = std::make_unique<PagePrefaulter>(channels_);
    }
    if (prefaulter_) {
        prefaulter_->written(first.size());
    }
}

std::expected<void, AudioError> DecodeState::count_damaged() {
    ++damaged_in_row_;
    ++damaged_in_all_;
    if (damaged_in_row_ > limits_.max_damaged_run || damaged_in_all_ > limits_.max_damaged_total) {
        return std::unexpected(AudioError::damaged("too many damaged packets"));
    }
    return {};
}

std::expected<AudioBuffer, AudioError> DecodeState::finish() && {
    writer_.reset();
    prefaulter_.reset();
    if (channels_.empty()) {
        return std::unexpected(AudioError::damaged("no audio could be decoded"));
    }
    for (auto& channel : channels_) {
        // A length stated too long leaves room that would stay held.
        if (channel.capacity() - channel.size() > channel.size() / 8) {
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
            if (kind == FacilityError::Kind::EarlyEnd ||
                kind == FacilityError::Kind::ResetRequired) {
                return {};
            }
            return std::unexpected(map_decode_error(packet.error()));
        }
        if (!*packet) {
            return {};
        }
        if (++packets > limits.max_packets) {
            return std::unexpected(AudioError::limit("too many packets"));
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

std::expected<void, AudioError> decode_packet(DecodeState& state, BlockDecoder& decoder,
                                              const Packet* packet) {
    auto sent = decoder.send(packet);
    while (sent) {
        auto block = decoder.receive();
        if (!block) {
            sent = std::unexpected(block.error());
            break;
        }
        if (!*block) {
            break;
        }
        if (auto appended = state.append_block(**block); !appended) {
            return appended;
        }
    }
    if (!sent) {
        if (!is_damage(sent.error(), state)) {
            return std::unexpected(map_decode_error(sent.error()));
        }
        return state.count_damaged();
    }
    state.count_good();
    return {};
}

}  // namespace codec
