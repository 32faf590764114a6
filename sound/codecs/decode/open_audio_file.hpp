#pragma once
// One audio file on disk turned into what a single-file document needs:
// the sound (at most two channels), its tags and picture, its markers, the
// chunks to carry back when it is saved, and the format it saves back in.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sound/codecs/decode/decoded_audio.hpp"
#include "sound/codecs/export/export_format.hpp"
#include "sound/codecs/export/export_meta.hpp"
#include "sound/document/media_loading.hpp"
#include "sound/document/session.hpp"

namespace codec {

using audio::AudioBuffer;
using audio::AudioError;

struct OpenedTags {
    std::string title;
    std::string artist;
    std::string album;
    std::string comment;
    std::optional<Picture> picture;
};

struct OpenedFile {
    AudioBuffer audio;
    OpenedTags tags;
    std::vector<CarriedChunk> kept_chunks;
    std::vector<session::Marker> markers;  // by start, within the sound
    std::optional<ExportFormat> save_format;
    bool reduced = false;  // the file had more than two channels
    // Markers past the limit a document holds, or chapters past the limit
    // the decoder reads, left out of `markers`.
    std::uint64_t markers_left_out = 0;
};

// `chapter_pattern` names unnamed chapters, "{n}" standing for the
// chapter's position from 1 (English "Chapter {n}").
std::expected<OpenedFile, AudioError> open_audio_file(const std::filesystem::path& path,
                                                      std::string_view chapter_pattern);

// The decoder the session model's media loading is given: the file's sound
// as decoded, its metadata dropped.
session::MediaDecoder media_decoder();

}  // namespace codec
