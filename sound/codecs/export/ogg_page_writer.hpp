#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <system_error>
#include <vector>

#include "sound/codecs/export/byte_sink.hpp"
#include "sound/codecs/ogg_crc.hpp"

// Ogg pages (RFC 3533) of a single logical stream, written as packets arrive.
namespace codec::ogg {

// What closes the page a packet ends on.
enum class PacketEnd : std::uint8_t {
    Normal,     // the page stays open for the following packets
    EndPage,    // the page is written after the packet
    EndStream,  // the page is written after the packet and marked last
};

// Cuts packets into pages of at most 255 lacing values. The first page
// carries the beginning-of-stream flag; a packet that does not fit continues
// on the next page, which carries the continued-packet flag. A page's granule
// position is that of the last packet ending on it, all ones when none does.
class PageWriter {
public:
    PageWriter(ByteSink& sink, std::uint32_t serial) : sink_(sink), serial_(serial) {}

    std::expected<void, std::error_code> write_packet(std::span<const std::uint8_t> packet,
                                                      std::uint64_t granule, PacketEnd end);

private:
    static constexpr std::size_t MAX_LACING = 255;
    static constexpr std::uint64_t NO_GRANULE = ~std::uint64_t{0};

    std::expected<void, std::error_code> write_page(bool last);

    ByteSink& sink_;
    std::uint32_t serial_;
    std::uint32_t sequence_ = 0;
    bool continued_ = false;  // the open page starts inside a packet
    std::uint64_t granule_ = NO_GRANULE;
    std::vector<std::uint8_t> lacing_;
    std::vector<std::uint8_t> data_;
    std::vector<std::uint8_t> page_;
};

}  // namespace codec::ogg
