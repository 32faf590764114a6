#pragma once
// Stand-ins for the audio error, the sample buffer and the decoding limits
// until their own modules arrive; removed when they do.

#include <cstdint>
#include <expected>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace audio {

class AudioError {
public:
    enum class Kind : std::uint8_t {
        File,
        Unsupported,
        Damaged,
        Limit,
        Codec,
        Invalid,
        Device,
        NoDevice,
        MicrophoneDenied,
        Encoder,
        Cancelled,
    };
    static AudioError file(std::error_code code) { return {Kind::File, code.message(), code}; }
    static AudioError unsupported(std::string m) { return {Kind::Unsupported, std::move(m)}; }
    static AudioError damaged(std::string m) { return {Kind::Damaged, std::move(m)}; }
    static AudioError limit(std::string m) { return {Kind::Limit, std::move(m)}; }
    static AudioError codec(std::string m) { return {Kind::Codec, std::move(m)}; }
    static AudioError invalid(std::string m) { return {Kind::Invalid, std::move(m)}; }
    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    std::error_code code() const { return code_; }
    std::string fmt() const { return message_; }
    friend bool operator==(const AudioError&, const AudioError&) = default;

private:
    AudioError(Kind kind, std::string message, std::error_code code = {})
        : kind_(kind), message_(std::move(message)), code_(code) {}
    Kind kind_;
    std::string message_;
    std::error_code code_;
};

}  // namespace audio

namespace dsp {

using audio::AudioError;

class AudioBuffer {
public:
    using Channels = std::vector<std::vector<float>>;
    static std::expected<AudioBuffer, AudioError> create(std::uint32_t rate, Channels channels) {
        if (rate == 0) {
            return std::unexpected(AudioError::invalid("sample rate 0"));
        }
        for (const auto& c : channels) {
            if (c.size() != channels.front().size()) {
                return std::unexpected(AudioError::invalid("channels differ in length"));
            }
        }
        AudioBuffer b;
        b.channels_ = std::move(channels);
        b.sample_rate_ = rate;
        return b;
    }
    std::uint32_t sample_rate() const { return sample_rate_; }
    std::size_t channel_count() const { return channels_.size(); }
    std::uint64_t frames() const { return channels_.empty() ? 0 : channels_.front().size(); }
    const Channels& channels() const { return channels_; }

private:
    Channels channels_;
    std::uint32_t sample_rate_ = 0;
};

}  // namespace dsp

namespace session {

struct DecodeLimits {
    std::uint64_t max_channels;
    std::uint64_t max_samples;
    std::uint64_t max_packets;
    std::uint64_t limit_4;
    std::uint64_t limit_5;
    std::uint64_t limit_6;
    std::uint32_t min_sample_rate;
    std::uint32_t max_sample_rate;
    std::uint32_t max_damaged_run;
    std::uint32_t max_damaged_total;
    std::uint32_t limit_11;

    static const DecodeLimits STANDARD;

    std::expected<void, audio::AudioError> check_format(std::uint32_t rate,
                                                        std::uint64_t channels) const {
        if (channels == 0) {
            return std::unexpected(audio::AudioError::damaged("no channels"));
        }
        if (channels > max_channels) {
            return std::unexpected(audio::AudioError::limit(fmt::format("{} channels", channels)));
        }
        if (rate < min_sample_rate || rate > max_sample_rate) {
            return std::unexpected(audio::AudioError::limit(fmt::format("sample rate {} Hz", rate)));
        }
        return {};
    }
};

inline constexpr DecodeLimits DecodeLimits::STANDARD{
    32, 1500000000, 200000000, 16777216, 20000, 536870912, 1000, 768000, 64, 4096, 100000};

}  // namespace session
