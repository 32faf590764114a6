#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "sound/buffer/audio_error.hpp"

namespace audio {

// Planar 32-bit float audio: one vector per channel, all of one length.
//
// Every buffer carries a serial number that no other buffer in the process
// has; caches key derived data by it. A copy gets a new serial, and so does
// a buffer whose samples are handed out for writing, so a serial always
// names one content.
class AudioBuffer {
public:
    using Channels = std::vector<std::vector<float>>;

    // Fails with "sample rate 0" or "channels differ in length"; an empty
    // channel list is accepted.
    static std::expected<AudioBuffer, AudioError> create(std::uint32_t sample_rate,
                                                         Channels channels);
    // Zeroed channels; the rate is taken as it is.
    static AudioBuffer silent(std::uint32_t sample_rate, std::size_t channels,
                              std::uint64_t frames);
    // The reverse of `interleave`: a trailing partial frame is left out, and
    // no channels give an empty buffer. Fails like `create`.
    static std::expected<AudioBuffer, AudioError> from_interleaved(std::uint32_t sample_rate,
                                                                   std::size_t channels,
                                                                   std::span<const float> samples);

    // No channels and no rate, like silent(0, 0, 0).
    AudioBuffer();
    AudioBuffer(const AudioBuffer& other);
    AudioBuffer(AudioBuffer&& other) noexcept;
    AudioBuffer& operator=(const AudioBuffer& other);
    AudioBuffer& operator=(AudioBuffer&& other) noexcept;
    ~AudioBuffer() = default;

    std::uint32_t sample_rate() const { return sample_rate_; }
    std::size_t channel_count() const { return channels_.size(); }
    std::uint64_t frames() const { return channels_.empty() ? 0 : channels_.front().size(); }
    std::uint64_t serial() const { return serial_; }

    const Channels& channels() const { return channels_; }
    std::span<const float> channel(std::size_t index) const { return channels_[index]; }
    // Writable samples of one channel (the length stays fixed); the buffer
    // takes a new serial.
    std::span<float> channel_mut(std::size_t index);
    // Hands the channel vectors over, leaving this buffer without channels.
    Channels take_channels() &&;

    // Copies of frames start..end, the range shrunk to what exists.
    AudioBuffer slice(std::uint64_t start, std::uint64_t end) const;
    // Replaces frames start..end (shrunk like `slice`) by all of `other`'s
    // frames, channel by channel. The rates are not compared.
    std::expected<void, AudioError> splice(std::uint64_t start, std::uint64_t end,
                                           const AudioBuffer& other);
    // The buffer `splice` would leave, built without changing this one: each
    // result channel is written once, from the kept frames and `other`, the
    // channels side by side on the pool. Edits of audio that undo steps
    // still hold use it, so nothing is copied twice.
    std::expected<AudioBuffer, AudioError> spliced(std::uint64_t start, std::uint64_t end,
                                                   const AudioBuffer& other) const;
    std::expected<void, AudioError> insert_silence(std::uint64_t at, std::uint64_t count);
    // Frame order: frame 0 of every channel, then frame 1, and so on.
    std::vector<float> interleave() const;
    // Exactly two channels: mono doubled, channels beyond the second left out.
    AudioBuffer stereo_pair() const;
    // To one channel (each sample divided by the channel count, then added)
    // or to two (`stereo_pair`); other counts fail with "mono or stereo only".
    std::expected<AudioBuffer, AudioError> remix(std::size_t target_channels) const;

    // Same rate and samples; the serial is not compared.
    friend bool operator==(const AudioBuffer& a, const AudioBuffer& b) {
        return a.sample_rate_ == b.sample_rate_ && a.channels_ == b.channels_;
    }

private:
    AudioBuffer(std::uint32_t sample_rate, Channels channels);

    Channels channels_;
    std::uint32_t sample_rate_ = 0;
    std::uint64_t serial_;
};

}  // namespace audio
