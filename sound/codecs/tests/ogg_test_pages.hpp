/*
 * Turns a byte stream into Ogg pages, and those into packets, for tests to compare. read_pages
 * walks the bytes, using the lacing table of one page to find where the next begins; read_packets
 * takes its result and cuts the page data at the lacing values. A bad header ends the walk with
 * the pages read so far, while a wrong checksum is reported and the walk goes on.
 */
#pragma once
// Ogg pages read back from bytes, checked as a demuxer checks them.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/codecs/export/ogg_page_writer.hpp"

namespace codec::testing {

struct OggPage {
    std::uint8_t flags = 0;
    std::uint64_t granule = 0;
    std::uint32_t serial = 0;
    std::uint32_t sequence = 0;
    std::vector<std::uint8_t> lacing;
    std::vector<std::uint8_t> data;
};

// Every page of the stream; a bad capture pattern, version or checksum fails
// the running test.
inline std::vector<OggPage> read_pages(const std::vector<std::uint8_t>& bytes) {
    std::vector<OggPage> pages;
    std::size_t at = 0;
    // Reads from the highest byte down, so the first byte ends up lowest: 0x38 0x01 gives 0x0138.
    auto le = [&](std::size_t from, int count) {
        std::uint64_t value = 0;
        for (int i = count; i-- > 0;) {
            value = (value << 8) | bytes[from + static_cast<std::size_t>(i)];
        }
        return value;
    };
    while (at < bytes.size()) {
        // The size test comes first, so the fixed 27 header bytes are there before they are
        // indexed.
        if (bytes.size() - at < 27 || bytes[at] != 'O' || bytes[at + 1] != 'g' ||
            bytes[at + 2] != 'g' || bytes[at + 3] != 'S' || bytes[at + 4] != 0) {
            ADD_FAILURE() << "no page at byte " << at;
            return pages;
        }
        OggPage page;
        page.flags = bytes[at + 5];
        page.granule = le(at + 6, 8);
        page.serial = static_cast<std::uint32_t>(le(at + 14, 4));
        page.sequence = static_cast<std::uint32_t>(le(at + 18, 4));
        const auto crc = static_cast<std::uint32_t>(le(at + 22, 4));
        const std::size_t segments = bytes[at + 26];
        page.lacing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 27),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + 27 + segments));
        std::size_t length = 0;
        // Lacing values 255, 255, 10 make 520 bytes of page data.
        for (const auto value : page.lacing) {
            length += value;
        }
        const std::size_t data_at = at + 27 + segments;
        page.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(data_at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(data_at + length));
        std::vector<std::uint8_t> copy(
            bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(data_at + length));
        // The checksum is taken with its own four bytes as zero, so they are cleared in a copy.
        for (std::size_t i = 22; i < 26; ++i) {
            copy[i] = 0;
        }
        EXPECT_EQ(ogg::page_crc(copy), crc) << "page " << page.sequence;
        pages.push_back(std::move(page));
        at = data_at + length;
    }
    return pages;
}

// The packets of the pages, joined across page boundaries.
inline std::vector<std::vector<std::uint8_t>> read_packets(const std::vector<OggPage>& pages) {
    std::vector<std::vector<std::uint8_t>> packets;
    std::vector<std::uint8_t> open;
    for (const auto& page : pages) {
        std::size_t at = 0;
        for (const auto value : page.lacing) {
            open.insert(open.end(), page.data.begin() + static_cast<std::ptrdiff_t>(at),
                        page.data.begin() + static_cast<std::ptrdiff_t>(at + value));
            at += value;
            // A value of 255 means the packet goes on, into the next page if need be; a 510-byte
            // packet is laced 255, 255, 0.
            if (value < 255) {
                packets.push_back(std::move(open));
                open.clear();
            }
        }
    }
    // Bytes after the last value under 255 stay in open and are not returned.
    return packets;
}

}  // namespace codec::testing
