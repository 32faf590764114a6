#include "sound/codecs/decode/ogg_pages.hpp"

#include "base/endian.hpp"
#include "base/expected.hpp"
#include "sound/codecs/ogg_crc.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace codec {
namespace {

constexpr std::size_t header_bytes = 27;
constexpr std::size_t largest_page = header_bytes + 255 + 255 * 255;
constexpr std::size_t read_bytes = 1 << 20;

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
    if (bytes.size() < header_bytes + 1) {
        return {at_end ? PageCheck::CutOff : PageCheck::Damaged};
    }
    const std::size_t segments = bytes[26];
    if (bytes.size() < header_bytes + segments) {
        return {at_end ? PageCheck::CutOff : PageCheck::Damaged};
    }
    std::size_t size = header_bytes + segments;
    for (std::size_t i = 0; i < segments; ++i) {
        size += bytes[header_bytes + i];
    }
    if (bytes.size() < size) {
        return {at_end ? PageCheck::CutOff : PageCheck::Damaged};
    }
    const bool good = bytes[4] == 0 && page_crc(bytes.first(size)) == base::endian::le32(bytes, 22);
    return {good ? PageCheck::Good : PageCheck::Damaged, size};
}

// Whether a packet both begins and ends on the page.
bool holds_whole_packet(std::span<const std::uint8_t> page) {
    bool began_here = (page[5] & 0x01) == 0;  // not continued from the page before
    for (std::size_t i = 0; i < page[26]; ++i) {
        if (page[header_bytes + i] < 255) {
            if (began_here) {
                return true;
            }
            began_here = true;
        }
    }
    return false;
}

// The bytes of the file from some offset on, read in large pieces.
class Window {
public:
    explicit Window(ByteSource& source) : source_(source) {}

    // At least `wanted` bytes from `offset` on, fewer only at the end.
    std::expected<std::span<const std::uint8_t>, std::error_code> at(std::uint64_t offset,
                                                                     std::size_t wanted) {
        if (offset - base_ + wanted > bytes_.size() && !ended_) {
            bytes_.erase(bytes_.begin(),
                         bytes_.begin() + static_cast<std::ptrdiff_t>(offset - base_));
            base_ = offset;
            while (bytes_.size() < wanted + read_bytes && !ended_) {
                const std::size_t had = bytes_.size();
                bytes_.resize(had + read_bytes);
                auto got = VANTRO_TRY(read_fully(source_, std::span(bytes_).subspan(had)));
                bytes_.resize(had + got);
                ended_ = got < read_bytes;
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
                                                           std::size_t max_damaged) {
    VANTRO_TRY(source.seek(0));
    OggPageScan scan;
    Window window(source);
    std::uint64_t offset = 0;
    bool in_damage = false;
    while (scan.damaged_at.size() <= max_damaged) {
        auto bytes = VANTRO_TRY(window.at(offset, largest_page));
        if (bytes.empty()) {
            break;
        }
        const bool at_end = window.ended();
        const Page page = check_page(bytes, at_end);
        if (page.check == PageCheck::Good) {
            const auto granule = static_cast<std::int64_t>(base::endian::le64(bytes, 6));
            if (granule > 0 && holds_whole_packet(bytes)) {
                scan.last_sound_page[base::endian::le32(bytes, 14)] = offset;
            }
            offset += page.size;
            in_damage = false;
            continue;
        }
        if (page.check == PageCheck::CutOff && !in_damage) {
            break;
        }
        if (!in_damage || is_capture(bytes)) {
            scan.damaged_at.push_back(offset);
        }
        in_damage = true;
        // On to the next place that could start a page.
        const auto* next =
            static_cast<const std::uint8_t*>(std::memchr(bytes.data() + 1, 'O', bytes.size() - 1));
        offset += next ? static_cast<std::uint64_t>(next - bytes.data()) : bytes.size();
    }
    return scan;
}

}  // namespace codec
