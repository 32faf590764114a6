#pragma once
// A check of an Ogg file's pages on their own. The demuxing library passes
// over a page whose checksum fails without saying so; this walk finds those
// pages, so that they count as damage, and the last good page of each
// stream, so that a demuxer that stops early is noticed.

#include <cstdint>
#include <expected>
#include <map>
#include <system_error>
#include <vector>

#include "sound/codecs/decode/byte_source.hpp"

namespace codec {

struct OggPageScan {
    // Where each damaged page (or stretch of bytes that is no page) starts,
    // in file order.
    std::vector<std::uint64_t> damaged_at;
    // By stream serial number: where the last good page starts that holds
    // a whole packet of sound (its granule position past 0).
    std::map<std::uint32_t, std::uint64_t> last_sound_page;
};

// Walks the pages from the start of `source`. At most `max_damaged` damaged
// places are recorded; a file with more has failed its budget anyway. A
// page cut off by the end of the file is no damage: the file ends early.
std::expected<OggPageScan, std::error_code> scan_ogg_pages(ByteSource& source,
                                                           std::size_t max_damaged);

}  // namespace codec
