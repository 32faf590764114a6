/*
 * Checks how PageWriter lays packets out in Ogg pages, by reading the sink's bytes back as pages
 * and joining their packets again. Each packet comes with a granule and a PacketEnd, which lets
 * the page stay open, closes it or ends the stream. The tests compare the lacing table, granule
 * and header flags of each page, where 1 means continued, 2 the first page and 4 the last.
 */
#include "sound/codecs/export/ogg_page_writer.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "sound/codecs/tests/ogg_test_pages.hpp"
#include "sound/codecs/tests/test_support.hpp"

namespace codec::ogg {
namespace {

using namespace codec::testing;

// All bits set, the format's -1, marks a page on which no packet ends.
constexpr std::uint64_t NO_GRANULE = ~std::uint64_t{0};

std::vector<std::uint8_t> packet_of(std::size_t length, std::uint8_t fill) {
    return std::vector<std::uint8_t>(length, fill);
}

TEST(OggPages, ChecksumIsTheUnreflectedCrcWithoutFinalXor) {
    constexpr std::string_view check = "123456789";
    EXPECT_EQ(
        page_crc(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())),
        0x89A1897Fu);
    // The register starts at zero and nothing is inverted at the end, so no input gives zero.
    EXPECT_EQ(page_crc({}), 0u);
}

TEST(OggPages, PacketsTakeLacingValuesOf255AndARemainderThatMayBeZero) {
    MemorySink sink;
    PageWriter pages(sink, 7);
    // Closing the page here puts the next packet on a page of its own, so each lacing table shows
    // one packet.
    ASSERT_TRUE(pages.write_packet(packet_of(600, 1), 10, PacketEnd::EndPage));
    ASSERT_TRUE(pages.write_packet(packet_of(510, 2), 20, PacketEnd::EndStream));
    const auto read = read_pages(sink.bytes());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].lacing, (std::vector<std::uint8_t>{255, 255, 90}));
    EXPECT_EQ(read[0].flags, 0x02);
    EXPECT_EQ(read[0].granule, 10u);
    EXPECT_EQ(read[0].serial, 7u);
    // 510 is exactly 255 + 255. The closing 0 is needed because a last value of 255 would mean
    // that the packet goes on.
    EXPECT_EQ(read[1].lacing, (std::vector<std::uint8_t>{255, 255, 0}));
    EXPECT_EQ(read[1].flags, 0x04);
    EXPECT_EQ(read[1].sequence, 1u);
    EXPECT_EQ(read_packets(read), (std::vector<Bytes>{packet_of(600, 1), packet_of(510, 2)}));
}

TEST(OggPages, ALongPacketContinuesOnPagesWithoutGranule) {
    MemorySink sink;
    PageWriter pages(sink, 1);
    // 255 * 255 bytes fill one page's lacing table; the closing 0 goes on the next.
    const auto large = packet_of(255 * 255 + 255 * 255 + 3, 9);
    // The packet is two full pages of 65025 bytes and 3 bytes more.
    ASSERT_TRUE(pages.write_packet(large, 0, PacketEnd::EndPage));
    const auto read = read_pages(sink.bytes());
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].flags, 0x02);
    EXPECT_EQ(read[0].granule, NO_GRANULE);
    EXPECT_EQ(read[1].flags, 0x01);
    EXPECT_EQ(read[1].granule, NO_GRANULE);
    EXPECT_EQ(read[2].flags, 0x01);
    EXPECT_EQ(read[2].lacing, std::vector<std::uint8_t>{3});
    // The packet ends on this page, so it carries the packet's granule; 0 is a real position here.
    EXPECT_EQ(read[2].granule, 0u);
    EXPECT_EQ(read_packets(read), std::vector<Bytes>{large});
}

TEST(OggPages, NormalPacketsFillPagesToTheLacingLimit) {
    MemorySink sink;
    PageWriter pages(sink, 1);
    std::vector<std::vector<std::uint8_t>> sent;
    // 300 packets of one lacing value each: the page closes at 255 and the
    // next one does not start inside a packet.
    for (std::uint64_t i = 0; i < 300; ++i) {
        sent.push_back(packet_of(100, static_cast<std::uint8_t>(i)));
        // Granules grow by 960 a packet, so a page's granule tells which packet ended last on it:
        // 960 * 255 on the first page. The other 45 packets go on the second.
        ASSERT_TRUE(pages.write_packet(sent.back(), 960 * (i + 1),
                                       i + 1 == 300 ? PacketEnd::EndStream : PacketEnd::Normal));
    }
    const auto read = read_pages(sink.bytes());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].lacing.size(), 255u);
    EXPECT_EQ(read[0].granule, 960u * 255);
    // The continued flag is absent because the page begins with a new packet.
    EXPECT_EQ(read[1].flags, 0x04);
    EXPECT_EQ(read[1].lacing.size(), 45u);
    EXPECT_EQ(read[1].granule, 960u * 300);
    EXPECT_EQ(read_packets(read), sent);
}

TEST(OggPages, APacketThatSpillsOverCarriesTheContinuedFlag) {
    MemorySink sink;
    PageWriter pages(sink, 1);
    // These leave one free place in the lacing table. The next packet needs two values, 255 and
    // 45, so its first part fills this page and the rest opens the next.
    for (int i = 0; i < 254; ++i) {
        ASSERT_TRUE(pages.write_packet(packet_of(1, 0), 5, PacketEnd::Normal));
    }
    ASSERT_TRUE(pages.write_packet(packet_of(300, 1), 6, PacketEnd::EndStream));
    const auto read = read_pages(sink.bytes());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].granule, 5u);  // the spilling packet does not end here
    EXPECT_EQ(read[1].flags, 0x01 | 0x04);
    EXPECT_EQ(read[1].lacing, std::vector<std::uint8_t>{45});
    EXPECT_EQ(read[1].granule, 6u);
}

TEST(OggPages, ASinkFailureIsReturned) {
    FailingSink sink(30);
    PageWriter pages(sink, 1);
    // EndPage asks for the page to go out within this call, so the sink's error has to surface
    // here and unchanged.
    const auto written = pages.write_packet(packet_of(100, 0), 0, PacketEnd::EndPage);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), std::errc::no_space_on_device);
}

}  // namespace
}  // namespace codec::ogg
