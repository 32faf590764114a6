/*
 * Checks scan_ogg_pages on files put together in memory from generated pages. page() turns a
 * PageSpec into bytes with a valid checksum, and the tests then flip bits, cut pages short, leave
 * them out or mix two streams. The scan reports the offsets of damaged pages, the last sound page
 * of each stream, and the gaps in the page numbers of one chosen stream. Expected offsets are
 * computed from the sizes of the pieces placed before them.
 */
#include "sound/codecs/decode/ogg_pages.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The page checksum bit by bit, as the format describes it.
std::uint32_t checksum(const Bytes& page) {
    // The register starts at zero, bytes enter at its top and bits leave to the left. The page's
    // checksum field must still be zero when this runs.
    std::uint32_t crc = 0;
    for (std::uint8_t byte : page) {
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }
    }
    return crc;
}

// The defaults describe a page with one whole packet of 100 bytes. A last lacing value of 255
// instead leaves its packet running on to the next page.
struct PageSpec {
    std::int64_t granule = 1000;
    std::vector<std::uint8_t> lacing = {100};
    bool continued = false;
    std::uint32_t serial = 7;
    std::uint32_t sequence = 0;
    bool first = false;  // the stream's first page
};

// The checksum field is at offset 22, the lacing count at 26 and the table at 27, with the body
// after it. The default page is 27 + 1 + 100 = 128 bytes long.
Bytes page(const PageSpec& spec) {
    Bytes bytes = {'O', 'g',
                   'g', 'S',
                   0,   static_cast<std::uint8_t>((spec.continued ? 1 : 0) | (spec.first ? 2 : 0))};
    for (int i = 0; i < 8; ++i) {
        // Numbers are stored low byte first. Going through an unsigned type turns a granule of -1
        // into eight bytes of 0xFF.
        bytes.push_back(
            static_cast<std::uint8_t>(static_cast<std::uint64_t>(spec.granule) >> (8 * i)));
    }
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(spec.serial >> (8 * i)));
    }
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(spec.sequence >> (8 * i)));
    }
    bytes.insert(bytes.end(), {0, 0, 0, 0});  // checksum, filled below
    bytes.push_back(static_cast<std::uint8_t>(spec.lacing.size()));
    bytes.insert(bytes.end(), spec.lacing.begin(), spec.lacing.end());
    std::size_t body = 0;
    for (auto lace : spec.lacing) {
        // The body length is not stored anywhere else; it is the sum of the lacing values.
        body += lace;
    }
    for (std::size_t i = 0; i < body; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i * 7 + 1));  // never 'O'
    }
    const std::uint32_t crc = checksum(bytes);
    for (int i = 0; i < 4; ++i) {
        // Filled in last, because the checksum covers the whole page with these four bytes as
        // zero.
        bytes[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    return bytes;
}

TEST(OggPageScan, FindsDamagedPagesAndTheLastSoundPage) {
    const Bytes good = page({});
    const std::uint64_t size = good.size();
    Bytes flipped = good;
    // Offset 40 lies in the body, which starts at 28. The page keeps its length and only its
    // checksum fails.
    flipped[40] ^= 0x10;
    const Bytes garbage(50, 0x55);
    // Granule 0 marks a page that holds headers and no sound.
    const Bytes header = page({.granule = 0});
    // No packet starts or ends on this page: it continues one and runs on itself.
    const Bytes tail_only = page({.lacing = {255, 255}, .continued = true});
    const Bytes other_stream = page({.serial = 9});

    // Adjacent damaged pages are each reported, while a run of foreign bytes counts once, at its
    // start. A page cut off by the end of the file is not reported as damaged. The maps lead from
    // a stream's serial number to the offset of its last sound page.
    const struct {
        const char* label;
        std::vector<Bytes> pieces;
        std::vector<std::uint64_t> damaged_at;
        std::map<std::uint32_t, std::uint64_t> last_sound_page;
    } cases[] = {
        {"good pages", {header, good, good}, {}, {{7, 2 * size}}},
        {"one damaged page", {good, flipped, good}, {size}, {{7, 2 * size}}},
        {"two damaged pages in a row",
         {good, flipped, flipped, good},
         {size, 2 * size},
         {{7, 3 * size}}},
        {"bytes that are no page", {good, garbage, good}, {size}, {{7, size + 50}}},
        {"a damaged last page", {good, good, flipped}, {2 * size}, {{7, size}}},
        {"a last page cut off",
         {good, good, Bytes(good.begin(), good.begin() + 60)},
         {},
         {{7, size}}},
        {"a header cut off", {good, Bytes(good.begin(), good.begin() + 20)}, {}, {{7, 0}}},
        {"headers and continued packets are no sound pages",
         {good, header, tail_only},
         {},
         {{7, 0}}},
        {"streams apart", {good, other_stream, good}, {}, {{7, 2 * size}, {9, size}}},
    };
    for (const auto& c : cases) {
        Bytes file;
        for (const auto& piece : c.pieces) {
            file.insert(file.end(), piece.begin(), piece.end());
        }
        MemorySource source(file);
        const auto scan = scan_ogg_pages(source, 0, 100);
        ASSERT_TRUE(scan) << c.label;
        EXPECT_EQ(scan->damaged_at, c.damaged_at) << c.label;
        EXPECT_EQ(scan->last_sound_page, c.last_sound_page) << c.label;
    }
}

TEST(OggPageScan, FindsTheChosenStreamsLostPagesByTheirSequenceNumbers) {
    const Bytes other_first = page({.granule = 0, .serial = 9, .first = true});
    const Bytes first = page({.granule = 0, .first = true});
    // A packet of 10 bytes ends here and a second one starts and runs on, hence two packet starts
    // below.
    const Bytes one = page({.granule = 1000, .lacing = {10, 255}, .sequence = 1});
    Bytes two = page({.granule = 2000, .sequence = 2});
    // The middle of a long packet: nothing starts or ends here, so the granule is -1.
    const Bytes three = page({.granule = -1, .lacing = {255}, .continued = true, .sequence = 3});
    // The first 20 bytes finish the packet that ran on, and only the 30 after them start a new
    // one.
    const Bytes four =
        page({.granule = 4000, .lacing = {20, 30}, .continued = true, .sequence = 4});
    // Sequence 5 comes straight after this stream's page 0, so pages 1 to 4 are missing from it.
    const Bytes other = page({.serial = 9, .sequence = 5});
    Bytes flipped_two = two;
    flipped_two[40] ^= 0x10;
    // Gives the offset at which a page lies once the given pages stand before it.
    const auto at = [](std::initializer_list<const Bytes*> before) {
        std::uint64_t offset = 0;
        for (const Bytes* piece : before) {
            offset += piece->size();
        }
        return offset;
    };

    // When page 2 is lost, reading resumes at page 3, but nothing starts or ends there, so the
    // facts after the gap are those of page 4. The damaged page is then told by its loss and not
    // listed in damaged_at as well. If the last page is damaged, no later number reveals a gap, so
    // it stays in damaged_at.
    const struct {
        const char* label;
        std::vector<const Bytes*> pieces;
        // Streams are counted in the order of their first pages, so serial 9 is number 0 where its
        // page leads the file.
        std::size_t stream_number;
        std::vector<OggLoss> losses;
        std::vector<std::uint64_t> damaged_at;
    } cases[] = {
        {"whole", {&first, &one, &two, &three, &four}, 0, {}, {}},
        {"a damaged page",
         {&first, &one, &flipped_two, &three, &four},
         0,
         {{.before = {.offset = at({&first}), .granule = 1000, .packet_starts = 2, .runs_on = true},
           .granule_before = 1000,
           .resumes_at = at({&first, &one, &two}),
           .after = OggPageFacts{.offset = at({&first, &one, &two, &three}),
                                 .granule = 4000,
                                 .packet_starts = 1,
                                 .runs_on = false}}},
         {}},
        {"a page cut out",
         {&first, &one, &three, &four},
         0,
         {{.before = {.offset = at({&first}), .granule = 1000, .packet_starts = 2, .runs_on = true},
           .granule_before = 1000,
           .resumes_at = at({&first, &one}),
           .after = OggPageFacts{.offset = at({&first, &one, &three}),
                                 .granule = 4000,
                                 .packet_starts = 1,
                                 .runs_on = false}}},
         {}},
        {"the last page lost", {&first, &one, &flipped_two}, 0, {}, {at({&first, &one})}},
        {"pages of another stream are none of its losses",
         {&other_first, &first, &one, &two, &other},
         1,
         {},
         {}},
        {"the chosen stream skips past another stream's pages",
         {&other_first, &first, &one, &two, &other},
         0,
         {{.before = {.offset = 0, .granule = 0, .packet_starts = 1, .runs_on = false},
           .granule_before = 0,
           .resumes_at = at({&other_first, &first, &one, &two}),
           .after = OggPageFacts{.offset = at({&other_first, &first, &one, &two}),
                                 .granule = 1000,
                                 .packet_starts = 1,
                                 .runs_on = false}}},
         {}},
    };
    for (const auto& c : cases) {
        Bytes file;
        for (const Bytes* piece : c.pieces) {
            file.insert(file.end(), piece->begin(), piece->end());
        }
        MemorySource source(file);
        const auto scan = scan_ogg_pages(source, c.stream_number, 100);
        ASSERT_TRUE(scan) << c.label;
        EXPECT_EQ(scan->damaged_at, c.damaged_at) << c.label;
        // The count must match before the losses are compared index by index.
        ASSERT_EQ(scan->losses.size(), c.losses.size()) << c.label;
        for (std::size_t i = 0; i < c.losses.size(); ++i) {
            EXPECT_EQ(scan->losses[i], c.losses[i]) << c.label;
        }
    }
}

TEST(OggPageScan, StopsCountingOnceTheBudgetIsSpent) {
    Bytes file;
    Bytes flipped = page({});
    flipped[40] ^= 0x10;
    for (int i = 0; i < 50; ++i) {
        file.insert(file.end(), flipped.begin(), flipped.end());
    }
    MemorySource source(file);
    // Of 50 damaged pages, 11 are listed, one more than the budget of 10, and the scan still
    // succeeds.
    const auto scan = scan_ogg_pages(source, 0, 10);
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->damaged_at.size(), 11u);
}

TEST(OggPageScan, ReadsPagesAcrossItsReadingWindow) {
    // Pages of 64 KiB, more than one read's worth.
    const Bytes big = page({.lacing = std::vector<std::uint8_t>(255, 255)});
    Bytes file;
    for (int i = 0; i < 40; ++i) {
        file.insert(file.end(), big.begin(), big.end());
    }
    // Offset 100 lies in the lacing table, so one value changes from 255 to 254 and the page
    // claims to be a byte shorter than it is. The scan must still find the next page at its true
    // place and report just this one.
    file[big.size() * 33 + 100] ^= 1;
    MemorySource source(file);
    const auto scan = scan_ogg_pages(source, 0, 100);
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->damaged_at, (std::vector<std::uint64_t>{big.size() * 33}));
}

}  // namespace
}  // namespace codec
