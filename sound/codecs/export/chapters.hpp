#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sound/codecs/export/export_meta.hpp"

namespace codec {

// The chapter list that FLAC, Opus and MP3 files embed: markers inside the
// sound, by start (the first of equal starts kept), at most 999, each running
// to the next one's start or to the end.
std::vector<Chapter> chapters_from_markers(std::span<const Marker> markers,
                                           std::uint32_t sample_rate, std::uint64_t total_frames);

}  // namespace codec
