/*
 * Serves a shared audio buffer as blocks of 262144 frames, turning its separate channels into
 * interleaved little-endian floats. Writing a block and hashing it go through the same
 * interleaving, which is why a block's hash matches the bytes stored under it. The buffer does not
 * change after construction, so hashes worked out once stay right for as long as the object lives.
 */
#include "sound/document/audio_data.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/expected.hpp"

namespace session::document {

namespace {

// Frames interleaved at a time while hashing: small enough to stay in the
// processor's cache, large enough for BLAKE3's wide kernels.
constexpr std::uint64_t HASH_PIECE_FRAMES = 8192;

// Copies by memcpy because a byte position need not be aligned for a float. The swap on big-endian
// machines keeps the stored bytes, and so the hashes, the same everywhere.
void put_sample(std::byte* at, float sample) {
    auto bits = std::bit_cast<std::uint32_t>(sample);
    if constexpr (std::endian::native == std::endian::big) {
        bits = std::byteswap(bits);
    }
    std::memcpy(at, &bits, sizeof bits);
}

// Fills `out` with `count` frames from `first` on, so it must hold count * channels * 4 bytes. The
// buffer may hand the range over in several runs, each placed by its own position.
void interleave(const audio::AudioBuffer& buffer, std::uint64_t first, std::uint64_t count,
                std::span<std::byte> out) {
    const std::size_t width = buffer.channel_count();
    buffer.for_each_run(first, first + count, [&](const audio::AudioBuffer::Run& run) {
        // A run's position counts from the start of the audio, so `first` is taken off: a stereo
        // run 100 frames past `first` starts at byte 100 * 2 * 4 = 800.
        std::byte* frame = out.data() + (run.first - first) * width * sizeof(float);
        for (std::size_t c = 0; c < width; ++c) {
            const auto samples = run.channel(c);
            std::byte* target = frame + c * sizeof(float);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                // Sample i of channel c lands at (i * width + c) * 4: in stereo, sample 3 of
                // channel 1 goes to byte 28 of the run.
                put_sample(target + i * width * sizeof(float), samples[i]);
            }
        }
    });
}

// Compares bits, not values, so a NaN equals the same NaN, and 0.0 differs from -0.0. Empty spans
// are settled first, since their pointers may be null and memcmp must not be given those.
bool same_bits(std::span<const float> a, std::span<const float> b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

}  // namespace

std::expected<SharedAudio, audio::AudioError> AudioData::create(std::uint32_t sample_rate,
                                                                Channels channels) {
    return of(std::make_shared<const audio::AudioBuffer>(
        VANTRO_TRY(audio::AudioBuffer::create(sample_rate, std::move(channels)))));
}

SharedAudio AudioData::of(SharedBuffer buffer) {
    // make_shared needs a public constructor. Its Private argument, a type that code outside the
    // class cannot name, keeps creation to the factories.
    return std::make_shared<const AudioData>(Private{}, std::move(buffer));
}

AudioData::AudioData(Private, SharedBuffer buffer) : buffer_(std::move(buffer)) {}

std::size_t AudioData::block_count() const {
    // Rounds up: 300000 frames give (300000 + 262143) / 262144 = 2 blocks.
    return channel_count() == 0
               ? 0
               : static_cast<std::size_t>((frames() + BLOCK_FRAMES - 1) / BLOCK_FRAMES);
}

std::uint64_t AudioData::block_frames(std::size_t block) const {
    // The last block may be short: of 300000 frames, block 1 holds 37856. The index must be below
    // block_count(), or the unsigned subtraction wraps.
    return std::min(BLOCK_FRAMES, frames() - first_frame(block));
}

std::uint64_t AudioData::block_size(std::size_t index) const {
    return block_frames(index) * channel_count() * sizeof(float);
}

void AudioData::write_block(std::size_t index, std::span<std::byte> out) const {
    interleave(*buffer_, first_frame(index), block_frames(index), out);
}

std::span<const base::hash::Hash> AudioData::block_hashes() const {
    // Callers that arrive together wait here until one of them has done the work, so the vector is
    // not read while it is being filled.
    std::call_once(hashed_, [this] {
        const std::uint64_t piece_bytes = HASH_PIECE_FRAMES * channel_count() * sizeof(float);
        // One piece of memory serves all blocks: 65536 bytes in stereo, filled 32 times for a full
        // block.
        std::vector<std::byte> piece(piece_bytes);
        hashes_.reserve(block_count());
        for (std::size_t block = 0; block < block_count(); ++block) {
            base::hash::Hasher hasher;
            const std::uint64_t end = first_frame(block) + block_frames(block);
            for (std::uint64_t at = first_frame(block); at < end; at += HASH_PIECE_FRAMES) {
                const std::uint64_t count = std::min(HASH_PIECE_FRAMES, end - at);
                const std::span<std::byte> bytes(piece.data(),
                                                 count * channel_count() * sizeof(float));
                interleave(*buffer_, at, count, bytes);
                // Hashing piece by piece gives the same result as hashing the whole block at once,
                // so the hash fits what write_block puts out.
                hasher.update(bytes);
            }
            hashes_.push_back(hasher.finalize());
        }
    });
    return hashes_;
}

bool operator==(const AudioData& a, const AudioData& b) {
    // Two objects on the same buffer are equal without a look at the samples. Otherwise the cheap
    // rate test comes before the comparison of all samples.
    return a.buffer_ == b.buffer_ ||
           (a.sample_rate() == b.sample_rate() &&
            audio::AudioBuffer::same_samples(*a.buffer_, *b.buffer_, same_bits));
}

}  // namespace session::document
