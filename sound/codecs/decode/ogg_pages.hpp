#pragma once
// A check of an Ogg file's pages on their own. The demuxing library passes
// over a page whose checksum fails, and over a page that is missing, without
// saying so; this walk finds the damaged pages, so that they count as
// damage, the stretches of the chosen stream that are lost, with the
// positions on either side that say how long they were, and the last good
// page of each stream, so that a demuxer that stops early is noticed.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "sound/codecs/decode/byte_source.hpp"

namespace codec {

// What one good page says about the packets it holds.
struct OggPageFacts {
    std::uint64_t offset = 0;
    // Frames from the start of the stream to the end of the last packet that
    // ends on the page; -1 where no packet ends on it.
    std::int64_t granule = -1;
    // Packets that begin on the page.
    std::uint32_t packet_starts = 0;
    // Whether its last packet goes on onto the next page.
    bool runs_on = false;

    bool operator==(const OggPageFacts&) const = default;
};

// Pages of the chosen stream that are lost, damaged or cut out: the page
// sequence numbers skip.
struct OggLoss {
    // The stream's last good page before the loss, and the granule position
    // reached by then (that of the last page before it that has one).
    OggPageFacts before;
    std::int64_t granule_before = 0;
    // Where the stream's pages go on.
    std::uint64_t resumes_at = 0;
    // The first good page from there on that states a granule position;
    // none when the stream never states one again.
    std::optional<OggPageFacts> after;

    bool operator==(const OggLoss&) const = default;
};

struct OggPageScan {
    // The serial number of the chosen stream, once its first page was seen.
    std::optional<std::uint32_t> serial;
    // Where each damaged page (or stretch of bytes that is no page) starts,
    // in file order, leaving out those inside a loss of the chosen stream.
    std::vector<std::uint64_t> damaged_at;
    // The chosen stream's losses, in file order.
    std::vector<OggLoss> losses;
    // By stream serial number: where the last good page starts that holds
    // a whole packet of sound (its granule position past 0).
    std::map<std::uint32_t, std::uint64_t> last_sound_page;
};

// Walks the pages from the start of `source`, following the stream that
// begins `stream_number`-th (from 0, as the demuxer numbers its streams) for
// losses. At most `max_damaged` damaged places
// and losses together are recorded; a file with more has failed its budget
// anyway. A page cut off by the end of the file is no damage: the file ends
// early.
std::expected<OggPageScan, std::error_code> scan_ogg_pages(ByteSource& source,
                                                           std::size_t stream_number,
                                                           std::size_t max_damaged);

}  // namespace codec
