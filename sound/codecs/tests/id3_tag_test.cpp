/*
 * Builds ID3 tags with tag() and checks their bytes by parsing them back. frames_of walks from one
 * frame header to the next, so tests can compare ids and raw data in written order. It also reads
 * the frames embedded in a chapter frame, from a later start offset. Expected data is spelled out
 * byte by byte, so a change of encoding, terminator or field order shows up here.
 */
#include "sound/codecs/export/id3_tag.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "sound/codecs/tests/test_support.hpp"

namespace codec::id3 {
namespace {

using namespace codec::testing;

// The frames of a tag by id, in order, each with its data.
struct Frame {
    std::string id;
    Bytes data;
};

// The default start of 10 skips the tag header. Each frame has its own 10-byte header: id,
// big-endian size, and two flag bytes that are passed over.
std::vector<Frame> frames_of(const Bytes& tag, std::size_t from = 10) {
    std::vector<Frame> frames;
    while (from + 10 <= tag.size()) {
        const std::size_t size = be32(tag, from + 4);
        frames.push_back({text_at(tag, from, 4),
                          Bytes(tag.begin() + static_cast<std::ptrdiff_t>(from + 10),
                                tag.begin() + static_cast<std::ptrdiff_t>(from + 10 + size))});
        from += 10 + size;
    }
    // The loop also stops on a rest shorter than a frame header, so this catches padding or stray
    // bytes at the end.
    EXPECT_EQ(from, tag.size());
    return frames;
}

// The header stores the size with seven bits per byte: 0, 0, 2, 1 gives 2 * 128 + 1 = 257.
std::size_t synchsafe(const Bytes& tag) {
    return (tag[6] << 21) | (tag[7] << 14) | (tag[8] << 7) | tag[9];
}

TEST(Id3Tag, NothingToSayGivesNoTag) {
    EXPECT_TRUE(tag({}, {}).empty());
}

TEST(Id3Tag, ATitleAloneIsHeaderFrameHeaderEncodingMarkAndUtf16) {
    ExportMeta meta;
    meta.title = "Zoë";
    const auto bytes = tag(meta, {});
    // The three characters take one two-byte unit each after the encoding byte and the byte-order
    // mark, 29 bytes in all.
    ASSERT_EQ(bytes.size(), 10u + 10 + 3 + 2 * 3);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{'I', 'D', '3', 3, 0, 0}));
    EXPECT_EQ(synchsafe(bytes), bytes.size() - 10);
    const auto frames = frames_of(bytes);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, "TIT2");
    EXPECT_EQ(frames[0].data, (Bytes{1, 0xFF, 0xFE, 'Z', 0, 'o', 0, 0xEB, 0}));
}

TEST(Id3Tag, TextsOutsideTheBasicPlaneTakeSurrogatePairs) {
    ExportMeta meta;
    meta.artist = "\xF0\x9F\x8E\xB5";  // U+1F3B5
    const auto frames = frames_of(tag(meta, {}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, "TPE1");
    // U+1F3B5 less 0x10000 is 0xF3B5. Its upper ten bits give D83C and its lower ten DFB5, each
    // stored low byte first.
    EXPECT_EQ(frames[0].data, (Bytes{1, 0xFF, 0xFE, 0x3C, 0xD8, 0xB5, 0xDF}));
}

TEST(Id3Tag, FramesComeInTheirOrderWithTheirForms) {
    ExportMeta meta;
    meta.comment = "c";
    meta.album = "a";
    meta.title = "t";
    meta.picture = std::make_shared<Picture>(Picture{
        std::make_shared<const std::vector<std::byte>>(4, std::byte{7}), PictureFormat::Png});
    const auto frames = frames_of(tag(meta, {}));
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].id, "TIT2");
    EXPECT_EQ(frames[1].id, "TALB");
    EXPECT_EQ(frames[2].id, "COMM");
    // The empty description still has its own byte-order mark and two-byte terminator; the comment
    // text after it has no terminator.
    EXPECT_EQ(frames[2].data, (Bytes{1, 'e', 'n', 'g', 0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 'c', 0}));
    EXPECT_EQ(frames[3].id, "APIC");
    Bytes picture = {0};
    for (const char c : std::string_view("image/png")) {
        picture.push_back(static_cast<std::uint8_t>(c));
    }
    // The zeros end the MIME type and an empty description; the 3 between them is the front cover
    // type.
    picture.insert(picture.end(), {0, 3, 0, 7, 7, 7, 7});
    EXPECT_EQ(frames[3].data, picture);
}

TEST(Id3Tag, AJpegPictureNamesItsType) {
    ExportMeta meta;
    meta.picture = std::make_shared<Picture>(Picture{
        std::make_shared<const std::vector<std::byte>>(1, std::byte{1}), PictureFormat::Jpeg});
    const auto frames = frames_of(tag(meta, {}));
    EXPECT_EQ(text_at(frames[0].data, 1, 11), std::string("image/jpeg\0", 11));
}

TEST(Id3Tag, ChaptersHaveATableOfContentsAndTitledChapterFrames) {
    const std::vector<Chapter> chapters = {{"Intro", 0, 1500}, {"", 1500, 0x1'0000'0005}};
    const auto frames = frames_of(tag({}, chapters));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].id, "CTOC");
    // After the id come the flags, the number of chapters and their zero-terminated ids.
    EXPECT_EQ(frames[0].data, (Bytes{'t', 'o', 'c', 0, 3, 2, 'c', 'h', '0', 0, 'c', 'h', '1', 0}));
    EXPECT_EQ(frames[1].id, "CHAP");
    const Bytes& first = frames[1].data;
    EXPECT_EQ(text_at(first, 0, 4), std::string("ch0\0", 4));
    EXPECT_EQ(be32(first, 4), 0u);
    EXPECT_EQ(be32(first, 8), 1500u);
    // All ones in the two byte offsets tell readers to use the times instead.
    EXPECT_EQ(be32(first, 12), 0xFFFFFFFFu);
    EXPECT_EQ(be32(first, 16), 0xFFFFFFFFu);
    // The embedded frames start after "ch0\0" and four 32-bit fields, 4 + 16 bytes.
    const auto embedded = frames_of(first, 20);
    ASSERT_EQ(embedded.size(), 1u);
    EXPECT_EQ(embedded[0].id, "TIT2");
    const Bytes& second = frames[2].data;
    EXPECT_EQ(second.size(), 20u);            // no title, no embedded frame
    // The end is held at the maximum; cut to 32 bits it would read as 5 ms.
    EXPECT_EQ(be32(second, 8), 0xFFFFFFFFu);  // 2^32 ms and more
}

TEST(Id3Tag, At255ChaptersTheLastOneRunsToTheEndOfTheSound) {
    std::vector<Chapter> chapters;
    for (std::uint64_t i = 0; i < 300; ++i) {
        chapters.push_back({"", i * 1000, (i + 1) * 1000});
    }
    const auto frames = frames_of(tag({}, chapters));
    // The table counts chapters in one byte, so 255 chapter frames and the table itself remain of
    // 300.
    ASSERT_EQ(frames.size(), 256u);
    EXPECT_EQ(frames[0].data[5], 255);
    const Bytes& last = frames.back().data;
    EXPECT_EQ(text_at(last, 0, 6), std::string("ch254\0", 6));
    EXPECT_EQ(be32(last, 6), 254000u);
    // Chapter 254 would end at 255000 by itself; it takes the end of the last chapter given.
    EXPECT_EQ(be32(last, 10), 300000u);
}

}  // namespace
}  // namespace codec::id3
