#pragma once
// The audio of a single-file document: a shared, never-changed audio buffer
// held by every document state, undo step and job that has it.
//
// Its chunk form (blocks of interleaved little-endian samples, each named by
// its BLAKE3 hash) is remembered with it: the hashes are worked out the first
// time they are asked for and kept for as long as the audio lives, so saving
// or journaling a state whose audio is unchanged hashes nothing again.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "base/hash.hpp"
#include "sound/buffer/audio_error.hpp"
#include "sound/buffer/sample_buffer.hpp"

namespace session::document {

// Frames per audio chunk.
inline constexpr std::uint64_t BLOCK_FRAMES = 262144;

class AudioData;
using SharedAudio = std::shared_ptr<const AudioData>;
using SharedBuffer = std::shared_ptr<const audio::AudioBuffer>;

class AudioData {
    struct Private {};

public:
    using Channels = audio::AudioBuffer::Channels;

    // Fails with the invalid-request errors "sample rate 0" (tested first)
    // or "channels differ in length"; no channels at all is accepted.
    static std::expected<SharedAudio, audio::AudioError> create(std::uint32_t sample_rate,
                                                                Channels channels);
    // The document's audio for a buffer already shared elsewhere (a decoder's
    // or an edit's result); `buffer` is never null.
    static SharedAudio of(SharedBuffer buffer);

    AudioData(const AudioData&) = delete;
    AudioData& operator=(const AudioData&) = delete;

    const audio::AudioBuffer& buffer() const { return *buffer_; }
    const SharedBuffer& shared_buffer() const { return buffer_; }
    std::uint32_t sample_rate() const { return buffer_->sample_rate(); }
    std::size_t channel_count() const { return buffer_->channel_count(); }
    std::uint64_t frames() const { return buffer_->frames(); }
    // The buffer's serial, which caches key derived data by.
    std::uint64_t serial() const { return buffer_->serial(); }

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

    // Made only by `create` and `of`.
    AudioData(Private, SharedBuffer buffer);

private:
    std::uint64_t first_frame(std::size_t block) const { return block * BLOCK_FRAMES; }
    std::uint64_t block_frames(std::size_t block) const;

    SharedBuffer buffer_;
    mutable std::once_flag hashed_;
    mutable std::vector<base::hash::Hash> hashes_;
};

}  // namespace session::document
