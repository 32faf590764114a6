#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>

#include "sound/buffer/audio_error.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/codecs/export/byte_sink.hpp"
#include "sound/codecs/export/export_meta.hpp"

namespace codec {

// Every Opus file we write is one logical stream with this serial number.
inline constexpr std::uint32_t OPUS_STREAM_SERIAL = 0x61756469;

// The 19-byte identification header: version 1, the channel count, the
// pre-skip, the rate the audio had before it was brought to 48 kHz, no gain,
// mapping family 0.
std::array<std::uint8_t, 19> opus_head(std::uint8_t channels, std::uint16_t pre_skip,
                                       std::uint32_t input_rate);

// Writes the audio as Opus in Ogg (RFC 7845): one or two channels (the first
// two of a wider buffer) at 48 kHz in 20 ms packets at min(max(kbps, 6), 510)
// kbit/s, with the tags, picture and chapters in the comment header. The last
// granule position is the pre-skip plus the audio's length at 48 kHz, so a
// decoder gives back exactly the input's length.
std::expected<void, audio::AudioError> write_opus(ByteSink& sink, const audio::AudioBuffer& audio,
                                                  std::uint32_t kbps, const ExportMeta& meta,
                                                  std::span<const Chapter> chapters);

}  // namespace codec
