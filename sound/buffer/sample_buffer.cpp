#include "sound/buffer/sample_buffer.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

#include "base/par.hpp"

namespace audio {
namespace {

std::uint64_t next_serial() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Shrinks start..end to the frames that exist: end first, then start.
struct FrameRange {
    std::size_t start;
    std::size_t end;
};

FrameRange limit_range(std::uint64_t start, std::uint64_t end, std::uint64_t frames) {
    const std::uint64_t limited_end = std::min(end, frames);
    return {static_cast<std::size_t>(std::min(start, limited_end)),
            static_cast<std::size_t>(limited_end)};
}

}  // namespace

AudioBuffer::AudioBuffer(std::uint32_t sample_rate, Channels channels)
    : channels_(std::move(channels)), sample_rate_(sample_rate), serial_(next_serial()) {}

AudioBuffer::AudioBuffer() : serial_(next_serial()) {}

AudioBuffer::AudioBuffer(const AudioBuffer& other)
    : channels_(other.channels_), sample_rate_(other.sample_rate_), serial_(next_serial()) {}

AudioBuffer::AudioBuffer(AudioBuffer&& other) noexcept
    : channels_(std::move(other.channels_)),
      sample_rate_(other.sample_rate_),
      serial_(std::exchange(other.serial_, next_serial())) {
    other.channels_.clear();
}

AudioBuffer& AudioBuffer::operator=(const AudioBuffer& other) {
    if (this != &other) {
        channels_ = other.channels_;
        sample_rate_ = other.sample_rate_;
        serial_ = next_serial();
    }
    return *this;
}

AudioBuffer& AudioBuffer::operator=(AudioBuffer&& other) noexcept {
    if (this != &other) {
        channels_ = std::move(other.channels_);
        other.channels_.clear();
        sample_rate_ = other.sample_rate_;
        serial_ = std::exchange(other.serial_, next_serial());
    }
    return *this;
}

std::expected<AudioBuffer, AudioError> AudioBuffer::create(std::uint32_t sample_rate,
                                                           Channels channels) {
    if (sample_rate == 0) {
        return std::unexpected(AudioError::invalid("sample rate 0"));
    }
    const bool equal_lengths =
        std::ranges::all_of(channels, [&](const std::vector<float>& channel) {
            return channel.size() == channels.front().size();
        });
    if (!equal_lengths) {
        return std::unexpected(AudioError::invalid("channels differ in length"));
    }
    return AudioBuffer(sample_rate, std::move(channels));
}

AudioBuffer AudioBuffer::silent(std::uint32_t sample_rate, std::size_t channels,
                                std::uint64_t frames) {
    return AudioBuffer(sample_rate,
                       Channels(channels, std::vector<float>(static_cast<std::size_t>(frames))));
}

std::span<float> AudioBuffer::channel_mut(std::size_t index) {
    serial_ = next_serial();
    return channels_[index];
}

AudioBuffer::Channels AudioBuffer::take_channels() && {
    serial_ = next_serial();
    return std::exchange(channels_, {});
}

AudioBuffer AudioBuffer::slice(std::uint64_t start, std::uint64_t end) const {
    const auto range = limit_range(start, end, frames());
    Channels result;
    result.reserve(channels_.size());
    for (const auto& channel : channels_) {
        result.emplace_back(channel.begin() + range.start, channel.begin() + range.end);
    }
    return AudioBuffer(sample_rate_, std::move(result));
}

std::expected<void, AudioError> AudioBuffer::splice(std::uint64_t start, std::uint64_t end,
                                                    const AudioBuffer& other) {
    auto joined = spliced(start, end, other);
    if (!joined) {
        return std::unexpected(std::move(joined.error()));
    }
    channels_ = std::move(joined->channels_);
    serial_ = next_serial();
    return {};
}

std::expected<AudioBuffer, AudioError> AudioBuffer::spliced(std::uint64_t start, std::uint64_t end,
                                                            const AudioBuffer& other) const {
    if (other.channels_.size() != channels_.size()) {
        return std::unexpected(AudioError::invalid("channel counts differ"));
    }
    const auto range = limit_range(start, end, frames());
    Channels result(channels_.size());
    base::par::for_each(0, channels_.size(), [&](std::size_t c) {
        const auto& channel = channels_[c];
        const auto& insert = other.channels_[c];
        std::vector<float>& joined = result[c];
        joined.reserve(channel.size() - (range.end - range.start) + insert.size());
        joined.insert(joined.end(), channel.begin(), channel.begin() + range.start);
        joined.insert(joined.end(), insert.begin(), insert.end());
        joined.insert(joined.end(), channel.begin() + range.end, channel.end());
    });
    return AudioBuffer(sample_rate_, std::move(result));
}

std::expected<void, AudioError> AudioBuffer::insert_silence(std::uint64_t at, std::uint64_t count) {
    const std::uint64_t position = std::min(at, frames());
    return splice(position, position, silent(sample_rate_, channels_.size(), count));
}

std::expected<AudioBuffer, AudioError> AudioBuffer::from_interleaved(
    std::uint32_t sample_rate, std::size_t channels, std::span<const float> samples) {
    const std::size_t length = channels == 0 ? 0 : samples.size() / channels;
    Channels result(channels, std::vector<float>(length));
    for (std::size_t c = 0; c < channels; ++c) {
        std::vector<float>& channel = result[c];
        for (std::size_t i = 0; i < length; ++i) {
            channel[i] = samples[i * channels + c];
        }
    }
    return create(sample_rate, std::move(result));
}

std::vector<float> AudioBuffer::interleave() const {
    const std::size_t count = channels_.size();
    const auto length = static_cast<std::size_t>(frames());
    std::vector<float> result(length * count);
    for (std::size_t c = 0; c < count; ++c) {
        const auto& channel = channels_[c];
        for (std::size_t i = 0; i < length; ++i) {
            result[i * count + c] = channel[i];
        }
    }
    return result;
}

AudioBuffer AudioBuffer::stereo_pair() const {
    if (channels_.empty()) {
        return AudioBuffer(sample_rate_, Channels(2));
    }
    const auto& left = channels_[0];
    const auto& right = channels_.size() > 1 ? channels_[1] : channels_[0];
    return AudioBuffer(sample_rate_, Channels{left, right});
}

std::expected<AudioBuffer, AudioError> AudioBuffer::remix(std::size_t target_channels) const {
    if (target_channels == 2) {
        return stereo_pair();
    }
    if (target_channels != 1) {
        return std::unexpected(AudioError::invalid("mono or stereo only"));
    }
    std::vector<float> mono(static_cast<std::size_t>(frames()), 0.0f);
    const auto divisor = static_cast<float>(channels_.size());
    for (const auto& channel : channels_) {
        for (std::size_t i = 0; i < mono.size(); ++i) {
            mono[i] += channel[i] / divisor;
        }
    }
    return AudioBuffer(sample_rate_, Channels{std::move(mono)});
}

}  // namespace audio
