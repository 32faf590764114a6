/*
 * Checks how markers, placed in frames, become chapters in milliseconds. The cases cover the order
 * and the merging of equal starts, markers outside the audio, the cleaning of titles, the cap on
 * the number of chapters and products too large for 64 bits.
 */
#include "sound/codecs/export/chapters.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace codec {
namespace {

TEST(ChaptersFromMarkers, EqualStartsKeepTheFirstAndTheLastRunsToTheEnd) {
    const std::vector<Marker> markers = {
        {"Two", 48000, 0, ""}, {"One", 0, 0, ""}, {"Dup", 48000, 0, ""}, {"End", 96000, 0, ""}};
    // 48000 frames at 48000 Hz are 1000 ms. "Dup" comes after "Two" in the list and gives way to
    // it; "End" sits at the length itself, which already counts as outside.
    EXPECT_EQ(chapters_from_markers(markers, 48000, 96000),
              (std::vector<Chapter>{{"One", 0, 1000}, {"Two", 1000, 2000}}));
}

TEST(ChaptersFromMarkers, NoRateOrNoMarkerInsideGivesNone) {
    const std::vector<Marker> markers = {{"a", 10, 0, ""}};
    EXPECT_TRUE(chapters_from_markers(markers, 0, 100).empty());
    EXPECT_TRUE(chapters_from_markers(markers, 48000, 10).empty());
    EXPECT_TRUE(chapters_from_markers({}, 48000, 10).empty());
}

TEST(ChaptersFromMarkers, TitlesLoseControlCharactersAndStopAfter200) {
    const std::string long_name(300, 'x');
    // The literal is split after \x7f because the following c is a hex digit and would be read as
    // part of the escape.
    const std::vector<Marker> markers = {{long_name, 0, 0, ""},
                                         {"a\tb\x7f"
                                          "c\u0085d\u00a0é\n",
                                          1, 0, ""}};
    const auto chapters = chapters_from_markers(markers, 1000, 2);
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0].title, std::string(200, 'x'));
    EXPECT_EQ(chapters[1].title, "abcd\u00a0é");
}

TEST(ChaptersFromMarkers, AtMost999AndSortedStably) {
    std::vector<Marker> markers;
    for (std::uint64_t i = 0; i < 1500; ++i) {
        // Positions run backwards, so the marker named 1499 stands at frame 0 and must come first
        // once sorted.
        markers.push_back({std::to_string(i), 1499 - i, 0, ""});
    }
    const auto chapters = chapters_from_markers(markers, 1000, 2000);
    ASSERT_EQ(chapters.size(), 999u);
    EXPECT_EQ(chapters.front().title, "1499");
    EXPECT_EQ(chapters.back().start_ms, 998u);
    EXPECT_EQ(chapters.back().end_ms, 2000u);  // the markers left out do not end it
}

TEST(ChaptersFromMarkers, HugeProductsSaturateBeforeTheDivision) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    const std::vector<Marker> markers = {{"far", kMax - 1, 0, ""}};
    const auto chapters = chapters_from_markers(markers, 1, kMax);
    ASSERT_EQ(chapters.size(), 1u);
    // (kMax - 1) x 1000 does not fit in 64 bits. Held at kMax and divided by the rate of 1 it
    // stays kMax, where a wrapped product would give an earlier time.
    EXPECT_EQ(chapters[0].start_ms, kMax);
    EXPECT_EQ(chapters[0].end_ms, kMax);
}

}  // namespace
}  // namespace codec
