#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "sound/buffer/audio_error.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/codecs/export/byte_sink.hpp"
#include "sound/codecs/export/export_meta.hpp"

namespace codec {

// Writes the audio as a FLAC stream at 16 or 24 bits: "fLaC", STREAMINFO,
// the tags and chapters as VORBIS_COMMENT, the picture as PICTURE, then one
// frame per 4096 frames of audio. The frames are encoded on the work-stealing
// pool a window at a time and written in order as each window completes;
// STREAMINFO, whose frame sizes and MD5 are known only at the end, is written
// first and filled in last through `ByteSink::overwrite`. Samples are
// quantized as the PCM writers do, one dither state per file.
std::expected<void, audio::AudioError> write_flac(ByteSink& sink, audio::FrameSource& audio,
                                                  std::uint16_t bits, const ExportMeta& meta,
                                                  std::span<const Chapter> chapters);

// The same for a buffer's frames.
inline std::expected<void, audio::AudioError> write_flac(ByteSink& sink,
                                                         const audio::AudioBuffer& audio,
                                                         std::uint16_t bits, const ExportMeta& meta,
                                                         std::span<const Chapter> chapters) {
    audio::FrameWindow frames(audio);
    return write_flac(sink, frames, bits, meta, chapters);
}

}  // namespace codec
