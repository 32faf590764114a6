/*
 * Streams planar audio to a sink as interleaved PCM, gathering whole frames in a memory block to
 * keep the number of writes low. The first failed write ends the work, and blocks written before
 * it stay in the sink.
 */
#include "audio/codecs/sample_stream.hpp"

#include <vector>

#include "audio/codecs/pcm.hpp"

namespace codec {
namespace {

constexpr std::size_t kBufferBytes = 65536;
// Below kBufferBytes by 4097, so a frame of up to that many bytes still fits without reallocation.
constexpr std::size_t kFlushAbove = 61439;

}  // namespace

std::expected<void, audio::AudioError> write_bytes(ByteSink& sink,
                                                   std::span<const std::uint8_t> bytes) {
    if (auto written = sink.write_all(bytes); !written) {
        return std::unexpected(audio::AudioError::file(written.error()));
    }
    return {};
}

std::expected<void, audio::AudioError> write_samples(ByteSink& sink, const dsp::AudioBuffer& audio,
                                                     PcmFormat pcm, bool dither, bool big_endian) {
    // One dither state serves all channels and blocks, so the noise continues across block
    // borders.
    auto state = pcm::Dither::start(pcm, dither);
    std::vector<std::uint8_t> block;
    block.reserve(kBufferBytes);
    const auto& channels = audio.channels();
    const std::uint64_t frames = audio.frames();
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        for (const auto& channel : channels) {
            pcm::write_sample(block, channel[frame], pcm, state, big_endian);
        }
        // Checked between frames: 16-bit stereo flushes at 61440 bytes, or 15360 frames.
        if (block.size() > kFlushAbove) {
            if (auto written = write_bytes(sink, block); !written) {
                return written;
            }
            block.clear();
        }
    }
    if (block.empty()) {
        return {};
    }
    return write_bytes(sink, block);
}

}  // namespace codec
