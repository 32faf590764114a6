/*
 * Cuts packets into lacing values and body bytes and hands each finished page to the sink in one
 * write. write_packet fills the open page and calls write_page when the lacing table is full or
 * the caller ends the page. The open page, its granule and the sequence number carry over between
 * calls, so packets must arrive in stream order.
 */
#include "sound/codecs/export/ogg_page_writer.hpp"

#include <algorithm>

namespace codec::ogg {
namespace {

constexpr std::uint8_t CONTINUED = 0x01;
constexpr std::uint8_t FIRST_PAGE = 0x02;
constexpr std::uint8_t LAST_PAGE = 0x04;
constexpr std::size_t HEADER_LENGTH = 27;
constexpr std::size_t CRC_OFFSET = 22;

void put_le(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

std::expected<void, std::error_code> PageWriter::write_packet(std::span<const std::uint8_t> packet,
                                                              std::uint64_t granule,
                                                              PacketEnd end) {
    std::size_t left = packet.size();
    const std::uint8_t* from = packet.data();
    // A packet of L bytes takes floor(L / 255) values of 255 and one of
    // L mod 255, which may be 0.
    while (true) {
        // A full table is met here only inside a packet, since a page filled by a packet's end is
        // written before returning. A packet of 65025 bytes (255 * 255) on an empty page fills it,
        // then puts a lone 0 on the next.
        if (lacing_.size() == MAX_LACING) {
            if (auto written = write_page(false); !written) {
                return written;
            }
            continued_ = true;
        }
        const std::size_t piece = std::min<std::size_t>(left, 255);
        lacing_.push_back(static_cast<std::uint8_t>(piece));
        data_.insert(data_.end(), from, from + piece);
        from += piece;
        left -= piece;
        if (piece < 255) {
            break;
        }
    }
    // Set after the loop, so that pages written inside it keep the granule of an earlier packet
    // that ended there, or NO_GRANULE.
    granule_ = granule;
    if (end == PacketEnd::Normal && lacing_.size() < MAX_LACING) {
        return {};
    }
    if (end == PacketEnd::Normal) {
        // A full page after a finished packet: the next one starts afresh.
        auto written = write_page(false);
        continued_ = false;
        return written;
    }
    auto written = write_page(end == PacketEnd::EndStream);
    continued_ = false;
    return written;
}

std::expected<void, std::error_code> PageWriter::write_page(bool last) {
    std::uint8_t flags = continued_ ? CONTINUED : 0;
    if (sequence_ == 0) {
        flags |= FIRST_PAGE;
    }
    if (last) {
        flags |= LAST_PAGE;
    }
    page_.clear();
    page_.reserve(HEADER_LENGTH + lacing_.size() + data_.size());
    page_.insert(page_.end(), {'O', 'g', 'g', 'S', 0, flags});
    put_le(page_, granule_, 8);
    put_le(page_, serial_, 4);
    put_le(page_, sequence_, 4);
    // The checksum is taken with its own field at zero, then stored over it at offset 22 (4 + 1 +
    // 1 + 8 + 4 + 4).
    put_le(page_, 0, 4);
    page_.push_back(static_cast<std::uint8_t>(lacing_.size()));
    page_.insert(page_.end(), lacing_.begin(), lacing_.end());
    page_.insert(page_.end(), data_.begin(), data_.end());
    const std::uint32_t crc = page_crc(page_);
    for (int i = 0; i < 4; ++i) {
        page_[CRC_OFFSET + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    ++sequence_;
    lacing_.clear();
    data_.clear();
    granule_ = NO_GRANULE;
    return sink_.write_all(page_);
}

}  // namespace codec::ogg
