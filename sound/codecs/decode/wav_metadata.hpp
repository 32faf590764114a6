#pragma once
// What a WAV file carries besides its samples, read the way our WAV writer
// writes it: markers ("cue ", "labl", "note", "ltxt"), the "LIST" "INFO"
// tags, and the "bext" and "iXML" chunks kept to be written back. Only
// chunk headers and the chunks used are read, never the samples.

#include <expected>
#include <string>
#include <vector>

#include "sound/buffer/audio_error.hpp"
#include "sound/codecs/export/export_meta.hpp"
#include "sound/document/session.hpp"

namespace codec::wav {

using audio::AudioError;

struct WavTags {
    std::string title;
    std::string artist;
    std::string album;
    std::string comment;
};

struct WavMetadata {
    WavTags tags;
    std::vector<session::Marker> markers;  // by start
    // Cue points past the marker limit, not read.
    std::uint64_t markers_left_out = 0;
};

// `fd` is an open WAV file; reads go by offset, so its position is left alone.
std::expected<WavMetadata, AudioError> read_metadata(int fd);
std::expected<std::vector<codec::CarriedChunk>, AudioError> read_kept_chunks(int fd);

}  // namespace codec::wav
