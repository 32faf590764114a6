/*
 * Walks an Ogg file page by page and records damaged places, gaps in one chosen stream, and the
 * last page with whole sound for each stream. `scan_ogg_pages` takes bytes from a `Window`, judges
 * them with `check_page`, and passes good pages of the chosen stream to a `LossFinder`, which
 * writes into the same `OggPageScan`. Offsets only move forward, by a page's size after a good
 * page and to the next possible page start after a bad one.
 */
#include "sound/codecs/decode/ogg_pages.hpp"

#include "base/endian.hpp"
#include "base/expected.hpp"
#include "sound/codecs/ogg_crc.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

namespace codec {
namespace {

constexpr std::size_t HEADER_BYTES = 27;
// Header, a full table of 255 segment lengths, and 255 segments of 255 bytes: 27 + 255 + 65025 =
// 65307. Asking the window for this much guarantees that a page running short is cut off by the
// end of the file.
constexpr std::size_t LARGEST_PAGE = HEADER_BYTES + 255 + 255 * 255;
constexpr std::size_t READ_BYTES = 1 << 20;

// The page checksum, computed with its own field taken as zero.
std::uint32_t page_crc(std::span<const std::uint8_t> page) {
    constexpr std::array<std::uint8_t, 4> zero_field{};
    std::uint32_t crc = ogg::page_crc(page.first(22));
    crc = ogg::page_crc(zero_field, crc);
    return ogg::page_crc(page.subspan(26), crc);
}

bool is_capture(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
}

enum class PageCheck { Good, Damaged, CutOff };

// `size` is set only where the whole page was at hand. For a damaged page it comes from bytes that
// failed the check, so the walk does not step by it.
struct Page {
    PageCheck check;
    std::size_t size = 0;
};

// The page at the start of `bytes`, which run to the end of the file when
// `at_end` is set.
Page check_page(std::span<const std::uint8_t> bytes, bool at_end) {
    if (!is_capture(bytes)) {
        return {PageCheck::Damaged};
    }
    if (bytes.size() < HEADER_BYTES + 1) {
        return {at_end ? PageCheck::CutOff : PageCheck::Damaged};
    }
    const std::size_t segments = bytes[26];
    if (bytes.size() < HEADER_BYTES + segments) {
        return {at_end ? PageCheck::CutOff : PageCheck::Damaged};
    }
    std::size_t size = HEADER_BYTES + segments;
    // The table lists segment lengths: entries 255 and 10 give 27 + 2 + 265 = 294 bytes.
    for (std::size_t i = 0; i < segments; ++i) {
        size += bytes[HEADER_BYTES + i];
    }
    if (bytes.size() < size) {
        return {at_end ? PageCheck::CutOff : PageCheck::Damaged};
    }
    const bool good = bytes[4] == 0 && page_crc(bytes.first(size)) == base::endian::le32(bytes, 22);
    return {good ? PageCheck::Good : PageCheck::Damaged, size};
}

// Whether a packet both begins and ends on the page.
bool holds_whole_packet(std::span<const std::uint8_t> page) {
    // On a continued page the first segment under 255 only ends the older packet. Lengths 255, 40
    // then hold no whole packet, while 255, 40, 30 hold one.
    bool began_here = (page[5] & 0x01) == 0;  // not continued from the page before
    for (std::size_t i = 0; i < page[26]; ++i) {
        if (page[HEADER_BYTES + i] < 255) {
            if (began_here) {
                return true;
            }
            began_here = true;
        }
    }
    return false;
}

OggPageFacts page_facts(std::span<const std::uint8_t> page, std::uint64_t offset) {
    OggPageFacts facts{.offset = offset,
                       .granule = static_cast<std::int64_t>(base::endian::le64(page, 6))};
    const std::size_t segments = page[26];
    // A packet begins at the first segment unless the page goes on with one,
    // and after every segment shorter than 255 bytes.
    bool begins_here = (page[5] & 0x01) == 0;
    // Lengths 255, 10, 20, 255 on a page that is not continued give three starts, and the last
    // packet runs on. On a continued page the same lengths give two.
    for (std::size_t i = 0; i < segments; ++i) {
        facts.packet_starts += begins_here ? 1 : 0;
        begins_here = page[HEADER_BYTES + i] < 255;
    }
    facts.runs_on = segments > 0 && page[HEADER_BYTES + segments - 1] == 255;
    return facts;
}

// Follows one stream's page sequence numbers for the pages that are lost.
class LossFinder {
public:
    explicit LossFinder(OggPageScan& scan) : scan_(scan) {}

    void good_page(std::span<const std::uint8_t> page, std::uint64_t offset) {
        const OggPageFacts facts = page_facts(page, offset);
        const std::uint32_t sequence = base::endian::le32(page, 18);
        // A step from 7 to 10 means that pages 8 and 9 are lost. The sum is taken in 64 bits so
        // that it cannot wrap to 0 after the largest sequence number. Repeated or lower numbers
        // count as no loss.
        if (last_ && sequence > static_cast<std::uint64_t>(last_sequence_) + 1) {
            // The damage seen since the last good page is this loss.
            std::erase_if(scan_.damaged_at, [&](std::uint64_t at) { return at > last_->offset; });
            scan_.losses.push_back({.before = *last_,
                                    .granule_before = granule_reached_,
                                    .resumes_at = offset,
                                    .after = std::nullopt});
            waiting_ = true;
        }
        // The page that reveals the loss may itself close it. This has to follow the push above,
        // because `back()` must be the new loss, and `granule_reached_` must not be updated until
        // the loss has taken its old value.
        if (waiting_ && facts.granule != -1) {
            scan_.losses.back().after = facts;
            waiting_ = false;
        }
        if (facts.granule != -1) {
            granule_reached_ = facts.granule;
        }
        last_ = facts;
        last_sequence_ = sequence;
    }

private:
    OggPageScan& scan_;
    std::optional<OggPageFacts> last_;
    std::uint32_t last_sequence_ = 0;
    std::int64_t granule_reached_ = 0;
    bool waiting_ = false;
};

// The bytes of the file from some offset on, read in large pieces.
class Window {
public:
    explicit Window(ByteSource& source) : source_(source) {}

    // At least `wanted` bytes from `offset` on, fewer only at the end.
    std::expected<std::span<const std::uint8_t>, std::error_code> at(std::uint64_t offset,
                                                                     std::size_t wanted) {
        // `offset` must not lie before `base_`, since the subtraction is unsigned and dropped
        // bytes are gone. A refill moves the buffer, so spans returned earlier become invalid.
        if (offset - base_ + wanted > bytes_.size() && !ended_) {
            bytes_.erase(bytes_.begin(),
                         bytes_.begin() + static_cast<std::ptrdiff_t>(offset - base_));
            base_ = offset;
            // Reads a whole piece beyond what was asked, so that one refill serves many pages.
            while (bytes_.size() < wanted + READ_BYTES && !ended_) {
                const std::size_t had = bytes_.size();
                bytes_.resize(had + READ_BYTES);
                auto got = VANTRO_TRY(read_fully(source_, std::span(bytes_).subspan(had)));
                bytes_.resize(had + got);
                // A short read marks the end, after which the remaining bytes are handed out
                // without touching the source.
                ended_ = got < READ_BYTES;
            }
        }
        return std::span<const std::uint8_t>(bytes_).subspan(offset - base_);
    }
    bool ended() const { return ended_; }

private:
    ByteSource& source_;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t base_ = 0;
    bool ended_ = false;
};

}  // namespace

std::expected<OggPageScan, std::error_code> scan_ogg_pages(ByteSource& source,
                                                           std::size_t stream_number,
                                                           std::size_t max_damaged) {
    // The window takes its first byte to be offset 0. The source is left wherever reading stopped,
    // so a caller sharing it must restore the position.
    VANTRO_TRY(source.seek(0));
    OggPageScan scan;
    LossFinder losses(scan);
    std::size_t streams_begun = 0;
    Window window(source);
    std::uint64_t offset = 0;
    bool in_damage = false;
    // When this limit ends the walk, `last_sound_page` covers only the part walked so far.
    while (scan.damaged_at.size() + scan.losses.size() <= max_damaged) {
        auto bytes = VANTRO_TRY(window.at(offset, LARGEST_PAGE));
        if (bytes.empty()) {
            break;
        }
        const bool at_end = window.ended();
        const Page page = check_page(bytes, at_end);
        if (page.check == PageCheck::Good) {
            const auto granule = static_cast<std::int64_t>(base::endian::le64(bytes, 6));
            const std::uint32_t page_serial = base::endian::le32(bytes, 14);
            if (granule > 0 && holds_whole_packet(bytes)) {
                scan.last_sound_page[page_serial] = offset;
            }
            // The counter moves only on pages flagged as beginning a stream. For `stream_number`
            // 1, the first such page compares 0 and the second compares 1 and sets the serial.
            if ((bytes[5] & 0x02) != 0 && streams_begun++ == stream_number) {
                scan.serial = page_serial;
            }
            // False while no serial is chosen. The stream's first page already passes, as its
            // serial was set just above.
            if (page_serial == scan.serial) {
                losses.good_page(bytes.first(page.size), offset);
            }
            offset += page.size;
            in_damage = false;
            continue;
        }
        // Within damage, a chance page mark can claim a size past the end of the file, so the
        // search goes on there instead of stopping.
        if (page.check == PageCheck::CutOff && !in_damage) {
            break;
        }
        // One entry for a stretch of bad bytes, plus one for each page mark inside it that fails
        // the check. A bad page at 1000 and another at 5000 give two entries, while a stray 'O'
        // between them gives none.
        if (!in_damage || is_capture(bytes)) {
            scan.damaged_at.push_back(offset);
        }
        // The search starts one byte on, so the walk always advances. Looking for the single
        // letter means a mark split by the end of the window is still found, as the next round
        // fetches bytes from that letter.
        in_damage = true;
        // On to the next place that could start a page.
        const auto* next =
            static_cast<const std::uint8_t*>(std::memchr(bytes.data() + 1, 'O', bytes.size() - 1));
        offset += next ? static_cast<std::uint64_t>(next - bytes.data()) : bytes.size();
    }
    return scan;
}

}  // namespace codec
