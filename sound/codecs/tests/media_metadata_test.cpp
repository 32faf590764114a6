/*
 * Checks the three collectors that gather metadata while a media file is read: FileTags for texts,
 * PictureChoice for a cover and ChapterList for chapter marks. Items are handed over one at a time
 * in file order, and each collector decides what to keep, replace, cut or skip. Pictures and
 * chapters are collected first and then moved out with take().
 */
#include "sound/codecs/decode/media_metadata.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Only the first three bytes make this a JPEG to the code under test; the rest is filler. The size
// must be at least 3.
Bytes jpeg(std::size_t size) {
    Bytes bytes(size, 0x11);
    bytes[0] = 0xFF;
    bytes[1] = 0xD8;
    bytes[2] = 0xFF;
    return bytes;
}

// The eight-byte signature is enough to count as PNG, so the size must be at least 8.
Bytes png(std::size_t size) {
    Bytes bytes(size, 0x22);
    const Bytes signature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::copy(signature.begin(), signature.end(), bytes.begin());
    return bytes;
}

const Bytes GIF = {'G', 'I', 'F', '8', '9', 'a', 0, 0};

TEST(FileTags, TheLastOfEachKindWinsAndIsCut) {
    FileTags tags;
    // Keys match in any letter case, so the second title replaces this one. It is cut to 4000
    // characters, and a key of no known kind changes nothing.
    tags.apply("TITLE", "first");
    tags.apply("title", std::string(5000, 't'));
    tags.apply("Artist", "someone");
    tags.apply("album", "record");
    tags.apply("COMMENT", "note");
    tags.apply("genre", "ignored");
    EXPECT_EQ(tags.title, std::string(4000, 't'));
    EXPECT_EQ(tags.artist, "someone");
    EXPECT_EQ(tags.album, "record");
    EXPECT_EQ(tags.comment, "note");
}

TEST(PictureChoice, KeepsTheLastFrontCoverOrTheFirstPicture) {
    struct Offer {
        Bytes bytes;
        bool front;
    };
    // A picture that is passed over does not take the place of the first, so a usable one after it
    // can still be kept.
    const struct {
        const char* name;
        std::vector<Offer> offers;
        std::optional<PictureFormat> expected;
        std::size_t size = 0;
    } cases[] = {
        {"a GIF front cover is passed over", {{GIF, true}}, std::nullopt},
        {"a later PNG front cover replaces a JPEG",
         {{jpeg(10), false}, {png(20), true}},
         PictureFormat::Png,
         20},
        {"without a front cover the first stays",
         {{jpeg(10), false}, {png(20), false}},
         PictureFormat::Jpeg,
         10},
        {"the last front cover wins", {{png(20), true}, {jpeg(30), true}}, PictureFormat::Jpeg, 30},
        {"a 9 MiB JPEG is passed over", {{jpeg(9 << 20), true}}, std::nullopt},
        {"8 MiB exactly is kept", {{png(8 << 20), true}}, PictureFormat::Png, 8 << 20},
        {"two bytes are too few", {{Bytes{0xFF, 0xD8}, true}}, std::nullopt},
        {"a GIF first leaves room", {{GIF, false}, {jpeg(10), false}}, PictureFormat::Jpeg, 10},
    };
    for (const auto& c : cases) {
        PictureChoice choice;
        for (const auto& offer : c.offers) {
            choice.offer(offer.bytes, offer.front);
        }
        const auto picture = std::move(choice).take();
        // Stops here on a mismatch, because the expected format is read below whenever a picture
        // came out.
        ASSERT_EQ(picture.has_value(), c.expected.has_value()) << c.name;
        if (picture) {
            EXPECT_EQ(picture->format, *c.expected) << c.name;
            EXPECT_EQ(picture->bytes->size(), c.size) << c.name;
        }
    }
}

TEST(ChapterList, KeepsNineHundredNinetyNineSortedByTime) {
    ChapterList list;
    for (int i = 0; i < 1200; ++i) {
        // Times go in from latest to earliest, from 1200 down to 1. The limit keeps the first 999
        // added, not the earliest: the last one kept is number 998 at 202 seconds, and those at
        // 201 and below are dropped.
        list.add(1200.0 - i, "c" + std::to_string(i));
    }
    const auto chapters = std::move(list).take();
    ASSERT_EQ(chapters.size(), 999u);
    EXPECT_EQ(chapters.front(), (ChapterMark{202.0, "c998"}));
    EXPECT_EQ(chapters.back(), (ChapterMark{1200.0, "c0"}));
    EXPECT_TRUE(std::ranges::is_sorted(chapters, {}, &ChapterMark::seconds));
}

TEST(ChapterList, SkipsBadTimesAndNamesUntitledChaptersEmpty) {
    ChapterList list;
    // Two chapters share this time and must keep the order in which they were added. Negative,
    // infinite and NaN times are dropped; a NaN has no place in a sorted order. A title is cut to
    // 200 characters.
    list.add(5.0, "five");
    list.add(-1.0, "negative");
    list.add(std::numeric_limits<double>::infinity(), "endless");
    list.add(std::numeric_limits<double>::quiet_NaN(), "nan");
    list.add(1.5, std::nullopt);
    list.add(5.0, std::string(300, 'n'));
    const auto chapters = std::move(list).take();
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[0], (ChapterMark{1.5, ""}));
    EXPECT_EQ(chapters[1], (ChapterMark{5.0, "five"}));
    EXPECT_EQ(chapters[2], (ChapterMark{5.0, std::string(200, 'n')}));
}

}  // namespace
}  // namespace codec
