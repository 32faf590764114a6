#pragma once

#include <expected>
#include <span>

#include "sound/buffer/audio_error.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/codecs/export/byte_sink.hpp"
#include "sound/codecs/export/export_format.hpp"
#include "sound/codecs/export/export_meta.hpp"

namespace codec::wav {

// Writes a complete RIFF/WAVE file: "fmt " ("fact" after it for float
// samples and the extensible format), the kept chunks, "data", then the markers as "cue " and
// "LIST" "adtl" and the tags as "LIST" "INFO". Without samples the markers and tags come before
// "data", which then ends the file. Size limits are checked before the first byte is written.
std::expected<void, audio::AudioError> write_wav(ByteSink& sink, audio::FrameSource& audio,
                                                 PcmFormat pcm, const ExportMeta& meta,
                                                 std::span<const CarriedChunk> kept);

// The same for a buffer's frames.
inline std::expected<void, audio::AudioError> write_wav(ByteSink& sink,
                                                        const audio::AudioBuffer& audio,
                                                        PcmFormat pcm, const ExportMeta& meta,
                                                        std::span<const CarriedChunk> kept) {
    audio::FrameWindow frames(audio);
    return write_wav(sink, frames, pcm, meta, kept);
}

}  // namespace codec::wav
