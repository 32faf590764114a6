#pragma once

#include <cstdint>
#include <expected>

#include "sound/buffer/audio_error.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/codecs/export/byte_sink.hpp"
#include "sound/codecs/export/export_format.hpp"

namespace codec {

// Hands the bytes to the sink; a failure is `AudioError` File.
std::expected<void, audio::AudioError> write_bytes(ByteSink& sink,
                                                   std::span<const std::uint8_t> bytes);

// Writes the samples interleaved frame by frame, channels in buffer order,
// through one reused 64 KiB buffer handed to the sink in blocks of about
// 60 KiB. One dither state, seeded afresh, serves the whole file.
std::expected<void, audio::AudioError> write_samples(ByteSink& sink, audio::FrameSource& audio,
                                                     PcmFormat pcm, Dithering dither,
                                                     std::endian order);

}  // namespace codec
