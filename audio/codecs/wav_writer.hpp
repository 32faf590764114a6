#pragma once

#include <expected>
#include <span>

#include "audio/audio_error.hpp"
#include "audio/codecs/byte_sink.hpp"
#include "audio/codecs/export_format.hpp"
#include "audio/codecs/export_meta.hpp"
#include "audio/sample_buffer.hpp"

namespace codec::wav {

// Writes a complete RIFF/WAVE file: "fmt ", the kept chunks, "data", then the
// markers as "cue " and "LIST" "adtl" and the tags as "LIST" "INFO". Size
// limits are checked before the first byte is written.
std::expected<void, audio::AudioError> write_wav(ByteSink& sink, const audio::AudioBuffer& audio,
                                                 PcmFormat pcm, const ExportMeta& meta,
                                                 std::span<const CarriedChunk> kept);

}  // namespace codec::wav
