#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/codecs/decode/decoded_audio.hpp"
#include "sound/codecs/export/export_format.hpp"
#include "sound/codecs/export/riff.hpp"
#include "sound/document/session.hpp"

namespace codec {

using session::Marker;

// The metadata every audio writer receives.
struct ExportMeta {
    std::string title;  // empty means absent, as for the other tags
    std::string artist;
    std::string album;
    std::string comment;
    std::shared_ptr<const Picture> picture;
    std::vector<Marker> markers;
    Dithering dither = Dithering::Off;  // for integer PCM formats
    bool chapters = false;  // FLAC, Opus and MP3 files get chapters made from the markers

    bool has_tags() const {
        return !title.empty() || !artist.empty() || !album.empty() || !comment.empty();
    }
};

// A chapter made from a marker, for the writers that embed chapter lists.
struct Chapter {
    std::string title;
    std::uint64_t start_ms = 0;
    std::uint64_t end_ms = 0;

    bool operator==(const Chapter&) const = default;
};

// A chunk of a source WAV file kept with a single-file document and written
// back when the file is saved in its own format.
struct CarriedChunk {
    riff::ChunkId id{};
    std::vector<std::uint8_t> bytes;
};

}  // namespace codec
