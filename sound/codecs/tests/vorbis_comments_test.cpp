/*
 * Pins the exact bytes and text of the comment metadata that exports carry. The tests go from
 * single parts (the text list, the header body, the picture block, base64) to the whole Opus
 * packet, which is then compared with one assembled from those same parts. Fields are read back at
 * fixed offsets with le32 for comment lengths and be32 for picture fields, as the two layouts
 * differ in byte order.
 */
#include "sound/codecs/export/vorbis_comments.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "sound/codecs/tests/test_support.hpp"

namespace codec {
namespace {

using namespace codec::testing;

// Fills the data with one recognisable byte, so a test can find where it starts and ends.
std::shared_ptr<const Picture> picture_of(std::size_t size, PictureFormat format) {
    auto bytes = std::make_shared<std::vector<std::byte>>(size, std::byte{0x5A});
    return std::make_shared<const Picture>(Picture{std::move(bytes), format});
}

TEST(VorbisComments, NothingToSayGivesTheShortestOpusTags) {
    const Bytes packet = opus_tags({}, {});
    // 8 bytes of magic, 4 of vendor length, 10 of vendor text and 4 of comment count make 26.
    EXPECT_EQ(packet.size(), 26u);
    EXPECT_EQ(text_at(packet, 0, 8), "OpusTags");
    EXPECT_EQ(le32(packet, 8), 10u);
    EXPECT_EQ(text_at(packet, 12, 10), "audio-core");
    EXPECT_EQ(le32(packet, 22), 0u);
    EXPECT_TRUE(comment_list({}, {}, nullptr).empty());
}

TEST(VorbisComments, TagsComeInTheirOrderAndOnlyWhenSet) {
    ExportMeta meta;
    meta.album = "Album";
    EXPECT_EQ(comment_list(meta, {}, nullptr), std::vector<std::string>{"ALBUM=Album"});
    // The fields are set in another order than the one expected below, and the "=" and line break
    // in the value must come through unescaped.
    meta.title = "a=b\nc";
    meta.comment = "Söng";
    meta.artist = "Artist";
    EXPECT_EQ(
        comment_list(meta, {}, nullptr),
        (std::vector<std::string>{"TITLE=a=b\nc", "ARTIST=Artist", "ALBUM=Album", "COMMENT=Söng"}));
}

TEST(VorbisComments, ChaptersAreNumberedFromOneWithTheirStartAndTitle) {
    const std::vector<Chapter> chapters = {{"Intro", 0, 90500},
                                           {"", 90500, 3725042},
                                           {"Late", 3725042, 360000000},
                                           {"Later", 360000000, 360000001}};
    // Times are milliseconds: 3725042 is 1 h, 2 min and 5.042 s, and 360000000 shows that hours
    // may grow to three digits. The untitled second chapter gets no NAME entry but still uses up
    // its number. The end times appear nowhere.
    EXPECT_EQ(extra_comments(nullptr, chapters),
              (std::vector<std::string>{"CHAPTER001=00:00:00.000", "CHAPTER001NAME=Intro",
                                        "CHAPTER002=00:01:30.500", "CHAPTER003=01:02:05.042",
                                        "CHAPTER003NAME=Late", "CHAPTER004=100:00:00.000",
                                        "CHAPTER004NAME=Later"}));
}

TEST(VorbisComments, CommentHeaderBodyCountsBytesNotCharacters) {
    const std::vector<std::string> comments = {"TITLE=Söng", "A=1"};
    const Bytes body = comment_header_body(comments);
    // "ö" takes two bytes in UTF-8, so "TITLE=Söng" has 10 characters but 11 bytes. The count
    // follows the vendor at 4 + 10 = 14, and each comment has a 4-byte length before it.
    ASSERT_EQ(body.size(), 4u + 10 + 4 + 4 + 11 + 4 + 3);
    EXPECT_EQ(le32(body, 14), 2u);
    EXPECT_EQ(le32(body, 18), 11u);
    EXPECT_EQ(text_at(body, 22, 11), "TITLE=Söng");
    EXPECT_EQ(le32(body, 33), 3u);
    EXPECT_EQ(text_at(body, 37, 3), "A=1");
}

TEST(VorbisComments, PictureBlockHoldsTheFrontCoverAsStored) {
    const auto png = picture_of(1000, PictureFormat::Png);
    const Bytes body = picture_block(*png->bytes, png->format);
    // 4 (type) + 4 + 9 (MIME length and text) + 5 * 4 (zero fields) + 4 (data length) + 1000 =
    // 1041.
    ASSERT_EQ(body.size(), 1041u);
    EXPECT_EQ(be32(body, 0), 3u);
    EXPECT_EQ(be32(body, 4), 9u);
    EXPECT_EQ(text_at(body, 8, 9), "image/png");
    // Description length, width, height, colour depth and palette size are all left at zero.
    for (std::size_t field = 0; field < 5; ++field) {
        EXPECT_EQ(be32(body, 17 + 4 * field), 0u);
    }
    EXPECT_EQ(be32(body, 37), 1000u);
    EXPECT_EQ(body[41], 0x5A);
    EXPECT_EQ(body.back(), 0x5A);

    const auto jpeg = picture_of(4, PictureFormat::Jpeg);
    const Bytes jpeg_body = picture_block(*jpeg->bytes, jpeg->format);
    EXPECT_EQ(be32(jpeg_body, 4), 10u);
    EXPECT_EQ(text_at(jpeg_body, 8, 10), "image/jpeg");
    EXPECT_EQ(jpeg_body.size(), 32u + 10 + 4);
}

TEST(VorbisComments, OpusCarriesThePictureAfterTheTagsAndBeforeTheChapters) {
    ExportMeta meta;
    meta.title = "T";
    meta.picture = picture_of(1000, PictureFormat::Png);
    const std::vector<Chapter> chapters = {{"Intro", 0, 10}};
    const auto comments = comment_list(meta, chapters, meta.picture.get());
    ASSERT_EQ(comments.size(), 4u);
    EXPECT_EQ(comments[0], "TITLE=T");
    // The 1041-byte block is 347 groups of three, and each becomes four characters: 1388, with no
    // padding.
    EXPECT_EQ(comments[1].size(), 23u + 1388);
    EXPECT_EQ(comments[1], "METADATA_BLOCK_PICTURE=" +
                               base64(picture_block(*meta.picture->bytes, PictureFormat::Png)));
    EXPECT_EQ(comments[2], "CHAPTER001=00:00:00.000");
    // FLAC carries the picture in a block of its own.
    EXPECT_EQ(comment_list(meta, chapters, nullptr).size(), 3u);

    const Bytes packet = opus_tags(meta, chapters);
    // The count sits at 14 in the body, and the magic shifts it by 8.
    EXPECT_EQ(le32(packet, 22), 4u);
    Bytes expected = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
    const Bytes body = comment_header_body(comments);
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(packet, expected);
}

TEST(VorbisComments, Base64FollowsRfc4648) {
    const auto encode = [](std::string_view text) {
        return base64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    // One leftover byte ends in "==", two in "=", and a full group of three has no padding.
    EXPECT_EQ(encode(""), "");
    EXPECT_EQ(encode("f"), "Zg==");
    EXPECT_EQ(encode("fo"), "Zm8=");
    EXPECT_EQ(encode("foo"), "Zm9v");
    EXPECT_EQ(encode("foob"), "Zm9vYg==");
    EXPECT_EQ(encode("fooba"), "Zm9vYmE=");
    EXPECT_EQ(encode("foobar"), "Zm9vYmFy");
    // These bits split into the values 62, 63, 62, 63, which covers the two characters that differ
    // in the URL-safe alphabet.
    const Bytes high = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(base64(high), "+/+/");
}

}  // namespace
}  // namespace codec
