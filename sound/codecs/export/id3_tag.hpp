#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sound/codecs/export/export_meta.hpp"

// The ID3v2.3 tag in front of our MP3 files.
namespace codec::id3 {

// Chapter frames beyond this many are not written; the last one written then
// runs to the end of the whole list.
inline constexpr std::size_t MAX_CHAPTERS = 255;
// The most frame bytes the tag's 28-bit synchsafe size can count.
inline constexpr std::size_t MAX_FRAMES_SIZE = (std::size_t{1} << 28) - 1;

// The tag: "ID3", version 3.0, no flags, the synchsafe size of the frames,
// then TIT2, TPE1, TALB, COMM (UTF-16 with a byte order mark), APIC (front
// cover), CTOC and one CHAP per chapter, each only when it has content. Empty
// when there is no frame at all, so the file starts with the MP3 stream.
// Frames longer than `max_frames_size` in all are the caller's to refuse.
std::vector<std::uint8_t> tag(const ExportMeta& meta, std::span<const Chapter> chapters);

}  // namespace codec::id3
