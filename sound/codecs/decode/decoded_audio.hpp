#pragma once
// What decoding an audio file gives: the samples and the metadata that
// travels with them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sound/buffer/sample_buffer.hpp"
#include "sound/document/picture.hpp"

namespace codec {

using audio::AudioBuffer;
using session::document::Picture;
using session::document::PictureFormat;

// The chapter lists of files, as they are read and written.
inline constexpr std::size_t MAX_CHAPTERS = 999;
inline constexpr std::size_t MAX_CHAPTER_NAME_CHARS = 200;

// A chapter of the container, as a marker.
struct ChapterMark {
    double seconds;
    std::string name;

    friend bool operator==(const ChapterMark&, const ChapterMark&) = default;
};

struct DecodedAudio {
    AudioBuffer buffer;
    // The codec's short name; a floating-point PCM source's has "f32" or
    // "float" in it, which tells savers to keep a float format.
    std::string codec{};
    std::string title{};
    std::string artist{};
    std::string album{};
    std::string comment{};
    std::optional<Picture> picture{};
    // Sorted by time.
    std::vector<ChapterMark> chapters{};
    // The chapters past `MAX_CHAPTERS`, left out of `chapters`.
    std::uint64_t chapters_left_out = 0;
    // The source's bits per sample, when its codec parameters declare them.
    std::optional<std::uint32_t> bits_per_sample{};

    std::uint64_t channels() const { return buffer.channel_count(); }
    std::uint64_t frames() const { return buffer.frames(); }
    std::uint32_t sample_rate() const { return buffer.sample_rate(); }
};

}  // namespace codec
