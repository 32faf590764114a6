/*
 * Decodes a file into sound, then gathers tags, markers, carried chunks and a save format around
 * it. The decoder's tags and chapters are the starting point; for a name ending in wav or wave the
 * file is opened a second time, and what its own metadata gives takes their place. Markers are
 * fitted last, against the frame count of the sound that is handed out. media_decoder() shares the
 * decoding step but keeps the buffer alone and lets its caller set the limits.
 */
#include "sound/codecs/decode/open_audio_file.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/files.hpp"
#include "base/utf8.hpp"
#include "sound/codecs/decode/decode_file.hpp"
#include "sound/codecs/decode/wav_metadata.hpp"

namespace codec {

namespace {

// The part of the file name after its last dot, in lower case; none for a
// name whose only dot is its first character.
std::string extension_of(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    // A name that ends in a dot gives an empty string here as well: "take.WAV" gives "wav",
    // "take." gives nothing.
    return base::utf8::ascii_lowered(name.substr(dot + 1));
}

// Replaces the first "{n}" only. A pattern without one comes back unchanged, so unnamed chapters
// then all share the same name.
std::string fill_position(std::string_view pattern, std::size_t position) {
    std::string text(pattern);
    if (const auto at = text.find("{n}"); at != std::string::npos) {
        text.replace(at, 3, std::to_string(position));
    }
    return text;
}

// Seconds × rate, rounded half away from zero and limited to the u64 range;
// NaN gives 0.
std::uint64_t frame_at(double seconds, std::uint32_t sample_rate) {
    const double frames = std::round(seconds * sample_rate);
    // Written as a negated comparison so that NaN, which compares false with everything, takes
    // this branch along with zero and negative times.
    if (!(frames > 0.0)) {
        return 0;
    }
    // As a double this bound is 2^64, so whatever is below it fits the cast; converting a larger
    // value would be undefined behaviour.
    return frames >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                            : static_cast<std::uint64_t>(frames);
}

std::vector<session::Marker> markers_from_chapters(const DecodedAudio& decoded,
                                                   std::string_view chapter_pattern) {
    std::vector<session::Marker> markers;
    for (std::size_t i = 0; i < decoded.chapters.size(); ++i) {
        const auto& chapter = decoded.chapters[i];
        session::Marker marker;
        // The position counts named chapters too: if only the third chapter is unnamed, it is
        // filled with 3, not 1.
        marker.name = chapter.name.empty() ? fill_position(chapter_pattern, i + 1) : chapter.name;
        marker.start = frame_at(chapter.seconds, decoded.sample_rate());
        markers.push_back(std::move(marker));
    }
    return markers;
}

// A WAV file's own markers, tags and kept chunks; what cannot be read is
// left out without failing the opening.
void read_wav_extras(const std::filesystem::path& path, OpenedFile& opened,
                     std::optional<std::vector<session::Marker>>& wav_markers) {
    auto file = base::fs_util::open_regular_file(path);
    if (!file) {
        return;
    }
    if (auto metadata = wav::read_metadata(file->get())) {
        // A WAV file's own tags replace the decoder's, picture included.
        opened.tags = {metadata->tags.title, metadata->tags.artist, metadata->tags.album,
                       metadata->tags.comment, std::nullopt};
        // Once this is set, even to an empty list, the caller no longer falls back to the
        // decoder's chapters.
        wav_markers = std::move(metadata->markers);
        opened.markers_left_out = metadata->markers_left_out;
    }
    // Tried whether or not the metadata could be read, so a failure of one leaves the other's
    // result in place.
    if (auto kept = wav::read_kept_chunks(file->get())) {
        opened.kept_chunks = std::move(*kept);
    }
}

void fit_markers_to(std::vector<session::Marker>& markers, std::uint64_t frames) {
    // Late markers go first, because the subtraction below would wrap for them. With 1000 frames,
    // a marker at 1001 is removed, one at 1000 stays with length 0, and one at 900 with length 300
    // is cut to 100.
    std::erase_if(markers,
                  [frames](const session::Marker& marker) { return marker.start > frames; });
    for (auto& marker : markers) {
        marker.length = std::min(marker.length, frames - marker.start);
    }
}

}  // namespace

std::expected<OpenedFile, AudioError> open_audio_file(const std::filesystem::path& path,
                                                      std::string_view chapter_pattern) {
    auto decoded = VANTRO_TRY(decode_file(path, session::DecodeLimits::STANDARD));
    OpenedFile opened;
    opened.tags = {decoded.title, decoded.artist, decoded.album, decoded.comment, decoded.picture};
    const std::string extension = extension_of(path);
    std::optional<std::vector<session::Marker>> wav_markers;
    if (extension == "wav" || extension == "wave") {
        read_wav_extras(path, opened, wav_markers);
    }
    if (wav_markers) {
        opened.markers = std::move(*wav_markers);
    } else {
        opened.markers = markers_from_chapters(decoded, chapter_pattern);
        opened.markers_left_out = decoded.chapters_left_out;
    }

    const bool floating_point = decoded.codec.find("f32") != std::string::npos ||
                                decoded.codec.find("float") != std::string::npos;
    // A stated sample size is taken to mean integer PCM; without one the coding is Other and the
    // size is passed as 0.
    opened.save_format = ExportFormat::for_extension(
        extension, decoded.bits_per_sample ? SampleCoding::IntegerPcm : SampleCoding::Other,
        decoded.bits_per_sample.value_or(0), floating_point);

    // Everything else that reads `decoded` comes before this point, since its buffer may be moved
    // out on the next line.
    opened.reduced = decoded.buffer.channel_count() > 2;
    opened.audio = opened.reduced ? decoded.buffer.stereo_pair() : std::move(decoded.buffer);
    fit_markers_to(opened.markers, opened.audio.frames());
    return opened;
}

session::MediaDecoder media_decoder() {
    return [](const std::filesystem::path& path,
              const session::DecodeLimits& limits) -> std::expected<AudioBuffer, AudioError> {
        auto decoded = VANTRO_TRY(decode_file(path, limits));
        return std::move(decoded.buffer);
    };
}

}  // namespace codec
