/*
 * Encodes audio block by block into one reused buffer and hands each block to the sink before the
 * next overwrites it. The first sink error ends the run; the blocks before it have already been
 * handed over.
 */
#include "sound/codecs/export/sample_stream.hpp"

#include <algorithm>
#include <vector>

#include "sound/codecs/export/pcm.hpp"

namespace codec {
namespace {

constexpr std::size_t FLUSH_ABOVE = 61439;

}  // namespace

std::expected<void, audio::AudioError> write_bytes(ByteSink& sink,
                                                   std::span<const std::uint8_t> bytes) {
    if (auto written = sink.write_all(bytes); !written) {
        return std::unexpected(audio::AudioError::file(written.error()));
    }
    return {};
}

std::expected<void, audio::AudioError> write_samples(ByteSink& sink, audio::FrameSource& audio,
                                                     PcmFormat pcm, Dithering dither,
                                                     std::endian order) {
    auto state = pcm::Dither::start(pcm, dither);
    const std::size_t frame_bytes = audio.channel_count() * bytes_per_sample(pcm);
    // No channels means nothing to write, and the division below needs a nonzero divisor.
    if (frame_bytes == 0) {
        return {};
    }
    // Whole frames are added until the block holds more than kFlushAbove
    // bytes, then it is written.
    const std::size_t block_frames = FLUSH_ABOVE / frame_bytes + 1;
    // 16-bit stereo has 4-byte frames: 61439 / 4 + 1 = 15360 frames, a block of 61440 bytes.
    std::vector<std::uint8_t> block(block_frames * frame_bytes);
    const auto frames = static_cast<std::size_t>(audio.frames());
    for (std::size_t first = 0; first < frames; first += block_frames) {
        const std::size_t count = std::min(block_frames, frames - first);
        // The window from `at` already begins at `first`, so encoding starts at its frame 0.
        pcm::encode_frames(audio.at(first, count), 0, count, pcm, state, order, block.data());
        if (auto written = write_bytes(sink, std::span(block.data(), count * frame_bytes));
            !written) {
            return written;
        }
    }
    return {};
}

}  // namespace codec
