#pragma once

#include <array>
#include <cstdint>
#include <expected>

#include "sound/buffer/audio_error.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/codecs/export/byte_sink.hpp"
#include "sound/codecs/export/export_format.hpp"

namespace codec::aiff {

// Writes an AIFF file for the integer formats and an AIFF-C file with 32-bit
// float samples for `F32`, big-endian throughout. Sound only: markers, tags
// and pictures never go into AIFF files.
std::expected<void, audio::AudioError> write_aiff(ByteSink& sink, audio::FrameSource& audio,
                                                  PcmFormat pcm, Dithering dither);

// A sample rate as an IEEE 754 80-bit extended number, big-endian.
std::array<std::uint8_t, 10> extended_rate(std::uint32_t rate);

// The same for a buffer's frames.
inline std::expected<void, audio::AudioError> write_aiff(ByteSink& sink,
                                                         const audio::AudioBuffer& audio,
                                                         PcmFormat pcm, Dithering dither) {
    audio::FrameWindow frames(audio);
    return write_aiff(sink, frames, pcm, dither);
}

}  // namespace codec::aiff
