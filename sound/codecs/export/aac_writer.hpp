#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "sound/buffer/audio_error.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/codecs/export/byte_sink.hpp"
#include "sound/codecs/export/export_meta.hpp"

// AAC-LC in an M4A file, through FFmpeg's own AAC encoder and its iPod (M4A)
// muxer.
namespace codec::aac {

// 44100 Hz for rates that are whole multiples of 11025, else 48000 Hz.
std::uint32_t encoding_rate(std::uint32_t rate);

// 16-bit samples: limited to -1 ... 1, scaled by 32767, rounded half away
// from zero; NaN gives 0. The encoder takes what a 16-bit PCM input holds.
std::int16_t pcm16(float sample);

// Encodes the first one or two channels at kbps kbit/s and writes the M4A
// file onto the sink, which must take `ByteSink::overwrite` (the muxer fills
// in sizes at the end). The encoder's priming samples are covered by the
// file's edit list and the last packet's duration ends where the audio ends,
// so decoders give back exactly the input's length. The tags that are set
// and the cover picture go into the file's iTunes item list; M4A files get
// no chapters.
std::expected<void, audio::AudioError> write_m4a(ByteSink& sink, const audio::AudioBuffer& audio,
                                                 std::uint32_t kbps, const ExportMeta& meta);

}  // namespace codec::aac
