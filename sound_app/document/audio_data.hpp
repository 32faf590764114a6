#pragma once
// The audio of a single-file document: planar 32-bit float channels of equal
// length and a sample rate, never changed once made and shared by every
// document state, undo step and job that holds it.
//
// Its chunk form (blocks of interleaved little-endian samples, each named by
// its BLAKE3 hash) is remembered with it: the hashes are worked out the first
// time they are asked for and kept for as long as the audio lives, so saving
// or journaling a state whose audio is unchanged hashes nothing again.
//
// The audio library's buffers convert to and from this record without
// copying samples in one direction: `create` takes their channel vectors.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "base/hash.hpp"
#include "sound_app/document/audio_error.hpp"

namespace document {

// Frames per audio chunk.
inline constexpr std::uint64_t BLOCK_FRAMES = 262144;

class AudioData;
using SharedAudio = std::shared_ptr<const AudioData>;

// A serial number no other audio record of the process has, for caches that
// key derived data (peaks, tiles, processed copies) by the audio they came
// from. Every audio buffer type of the program draws from this one counter.
std::uint64_t new_audio_serial();

class AudioData {
    struct Private {};

public:
    using Channels = std::vector<std::vector<float>>;

    // Fails with the invalid-request errors "sample rate 0" (tested first)
    // or "channels differ in length"; no channels at all is accepted.
    static std::expected<SharedAudio, audio::AudioError> create(std::uint32_t sample_rate,
                                                                Channels channels);

    AudioData(const AudioData&) = delete;
    AudioData& operator=(const AudioData&) = delete;

    std::uint32_t sample_rate() const { return sample_rate_; }
    std::size_t channel_count() const { return channels_.size(); }
    // The length of channel 0; 0 without channels.
    std::uint64_t frames() const { return channels_.empty() ? 0 : channels_.front().size(); }
    std::uint64_t serial() const { return serial_; }
    const Channels& channels() const { return channels_; }
    std::span<const float> channel(std::size_t index) const { return channels_[index]; }

    // ceil(frames / BLOCK_FRAMES); none without channels.
    std::size_t block_count() const;
    // Bytes of block `index`: its frames times the channel count times 4.
    std::uint64_t block_size(std::size_t index) const;
    // Block `index` interleaved frame by frame, each sample a little-endian
    // IEEE 754 float; `out` holds exactly `block_size(index)` bytes.
    void write_block(std::size_t index, std::span<std::byte> out) const;
    // The BLAKE3 hash of every block's bytes, in block order; worked out on
    // the first call (from any thread) and remembered.
    std::span<const base::hash::Hash> block_hashes() const;

    // The same rate and the same sample bits.
    friend bool operator==(const AudioData& a, const AudioData& b);

    // Made only by `create`.
    AudioData(Private, std::uint32_t sample_rate, Channels channels);

private:
    std::uint64_t first_frame(std::size_t block) const { return block * BLOCK_FRAMES; }
    std::uint64_t block_frames(std::size_t block) const;

    Channels channels_;
    std::uint32_t sample_rate_;
    std::uint64_t serial_;
    mutable std::once_flag hashed_;
    mutable std::vector<base::hash::Hash> hashes_;
};

}  // namespace document
