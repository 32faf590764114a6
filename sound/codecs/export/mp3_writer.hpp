#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "sound/buffer/audio_error.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/codecs/export/byte_sink.hpp"
#include "sound/codecs/export/export_meta.hpp"
#include "sound/codecs/export/lame_library.hpp"

namespace codec {

// The library's own text when the MP3 encoder is not installed.
inline constexpr std::string_view MP3_LIBRARY_MISSING =
    "MP3 export needs the LAME library (libmp3lame), which was not found";

// Finds and loads LAME for this one export, encodes, and unloads it.
std::expected<void, audio::AudioError> write_mp3(ByteSink& sink, const audio::AudioBuffer& audio,
                                                 std::uint32_t kbps, const ExportMeta& meta,
                                                 std::span<const Chapter> chapters);

namespace lame {

// The rate LAME is given: its own rates as they are, other rates converted to
// 44100 Hz when they are a whole multiple of it and to 48000 Hz otherwise.
std::uint32_t encoding_rate(std::uint32_t rate);

// Encodes the first one or two channels at the kbps value limited to 32 ...
// 320 (quality 2, joint stereo), keeps the stream in memory so that the final
// LAME tag frame can replace the library's placeholder at its start, and
// writes our ID3v2 tag followed by the stream.
std::expected<void, audio::AudioError> encode_mp3(ByteSink& sink, const Library& library,
                                                  const audio::AudioBuffer& audio,
                                                  std::uint32_t kbps, const ExportMeta& meta,
                                                  std::span<const Chapter> chapters);

}  // namespace lame
}  // namespace codec
