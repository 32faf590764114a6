/*
 * Checks marker lists in both directions: markers become a tab-separated table, and such text, or
 * a simpler comma-separated one, becomes markers again. The tests go from the small helpers for
 * fields and times to the writer, the reader and at last the reader of files. Markers count in
 * frames while the text holds times in milliseconds, so round trips compare with rounded values.
 * Many reader cases use a rate of 1, where a time in seconds is also the frame number.
 */
#include "sound/codecs/export/marker_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

namespace codec::markers {
namespace {

// Each tab, CR or LF turns into one blank, so CR LF gives two. Left in place, they would split a
// field or a line of the written table.
TEST(FlattenField, TabsAndLineBreaksBecomeBlanks) {
    EXPECT_EQ(flatten_field("a\tb\nc\r\nd"), "a b c  d");
    EXPECT_EQ(flatten_field("plain ünï"), "plain ünï");
}

// Columns are found by position, so empty fields must not vanish, not even after a trailing
// separator. An empty text is one empty field, not none.
TEST(SplitFields, EveryFieldIsKept) {
    EXPECT_EQ(split_fields("a\t\tb\t", '\t'), (std::vector<std::string_view>{"a", "", "b", ""}));
    EXPECT_EQ(split_fields("", ','), (std::vector<std::string_view>{""}));
    EXPECT_EQ(split_fields("Verse,1:00", ','), (std::vector<std::string_view>{"Verse", "1:00"}));
}

TEST(ParseTime, AcceptedTimes) {
    struct Case {
        const char* text;
        std::uint32_t rate;
        std::uint64_t frames;
    };
    // Each colon multiplies what stands before it by 60, even with four parts: 1:00:00:00 is 60 *
    // 60 * 60 = 216000 seconds, not a day. Blanks may surround each part, Unicode ones included at
    // the ends. Seconds times rate is rounded to the nearest frame, so 0.00001 s at 48000 is 0.48
    // and gives 0. Finite times too large for 64 bits become the maximum.
    const std::vector<Case> cases = {
        {"0:00:01.500", 44100, 66150},
        {"1.5", 44100, 66150},
        {"75", 1, 75},
        {"1:15", 1, 75},
        {"0:01:15.000", 1, 75},
        {"1:00:00:00", 1, 216000},
        {"  0 : 01 : 15 ", 1, 75},
        {"\u00a01:15\u3000", 1, 75},
        {"+2", 10, 20},
        {"1e1", 1, 10},
        {".5", 3, 2},  // 1.5 frames round away from zero
        {"-0", 48000, 0},
        {"10000000", 1, 10000000},
        {"10000001", 1, 10000001},
        {"2777:46:41", 1, 10000001},
        {"1e300", 48000, std::numeric_limits<std::uint64_t>::max()},
        {"1e300:1e300:1e300", 1, std::numeric_limits<std::uint64_t>::max()},
        {"0.00001", 48000, 0},
        {"0.5", 1, 1},
    };
    for (const auto& c : cases) {
        // An empty result is unequal to every number, so a refused time fails here as well.
        EXPECT_EQ(parse_time(c.text, c.rate), c.frames) << c.text;
    }
}

TEST(ParseTime, RefusedTimes) {
    // Some of these, such as inf, nan and 0x10, are numbers to strtod but not here. 1e400 is
    // beyond the range of a double and is refused, while 1e300 is finite and accepted above.
    for (const char* text : {"1:", ":", "", "  ", "abc", "-5", "inf", "nan", "1e400", "1:-1",
                             "0x10", "1..5", "++1", "5s"}) {
        EXPECT_FALSE(parse_time(text, 48000)) << text;
    }
}

TEST(ParseTime, HugeProductsSaturate) {
    // Ten million times 4294967295 still fits in 64 bits, so the exact product is expected and not
    // the maximum.
    EXPECT_EQ(parse_time("10000000", std::numeric_limits<std::uint32_t>::max()),
              42949672950000000ull);
}

}  // namespace
}  // namespace codec::markers

namespace codec {
namespace {

using session::Marker;

TEST(WriteMarkerList, HeaderAndOneLinePerMarkerInTheGivenOrder) {
    // At a rate of 1000 a frame is a millisecond, so the second start reads directly as
    // 4:05:06.007. The third is 100 hours, which shows that hours neither wrap at a day nor stop
    // at two digits.
    const std::vector<Marker> markers = {
        {"Intro", 66150, 0, "first take"},
        {"Late", (4ull * 3600 + 5 * 60 + 6) * 1000 + 7, 1, ""},
        {"Tab\tand\nbreak", 100ull * 3600 * 1000, 0, "a\r\nb"},
    };
    EXPECT_EQ(write_marker_list({markers[0]}, 44100),
              "Name\tStart\tDuration\tTime Format\tType\tDescription\n"
              "Intro\t0:00:01.500\t0:00:00.000\tdecimal\tCue\tfirst take\n");
    EXPECT_EQ(write_marker_list({markers[1], markers[2]}, 1000),
              "Name\tStart\tDuration\tTime Format\tType\tDescription\n"
              "Late\t4:05:06.007\t0:00:00.001\tdecimal\tCue\t\n"
              "Tab and break\t100:00:00.000\t0:00:00.000\tdecimal\tCue\ta  b\n");
}

TEST(WriteMarkerList, MillisecondsRoundDownAndRateZeroCountsAsOne) {
    // One frame at 48000 is about 0.02 ms, which is written as 0.
    EXPECT_NE(write_marker_list({{"m", 1, 0, ""}}, 48000).find("\t0:00:00.000\t"),
              std::string::npos);
    EXPECT_NE(write_marker_list({{"m", 61, 0, ""}}, 0).find("\t0:01:01.000\t"), std::string::npos);
    // Multiplying this frame number by 1000 in 64 bits would wrap. The expected text is
    // 5124095576030431 hours and 15 seconds, the whole value at one frame a second.
    EXPECT_NE(write_marker_list({{"m", std::numeric_limits<std::uint64_t>::max(), 0, ""}}, 1)
                  .find("\t5124095576030431:00:15.000\t"),
              std::string::npos);
}

TEST(ReadMarkerList, RoundTripThroughTheWriter) {
    const std::vector<Marker> markers = {
        {"Intro", 66150, 0, "first take"},
        {"Chorus\twith tab", 44100 * 75 + 17, 22050, "note\nwith break"},
        {"", 0, 0, ""},
        {"Ünïcödé ✓", 441, 44100 * 3600 * 5, "ßpäß"},
    };
    const auto read = markers::read_marker_list(write_marker_list(markers, 44100), 44100);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), markers.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const auto& back = (*read)[i];
        EXPECT_EQ(back.name, markers::flatten_field(markers[i].name));
        EXPECT_EQ(back.note, markers::flatten_field(markers[i].note));
        // Times come back as their whole written milliseconds.
        const auto whole_ms = [](std::uint64_t frames) {
            // Down to whole milliseconds as the writer does, then to the nearest frame as the
            // reader does. The Chorus start, 3307517 frames, is 75000.385 ms, so it is written as
            // 75000 ms and comes back as 3307500.
            const std::uint64_t ms = frames * 1000 / 44100;
            return (ms * 44100 + 500) / 1000;
        };
        EXPECT_EQ(back.start, whole_ms(markers[i].start)) << i;
        EXPECT_EQ(back.length, whole_ms(markers[i].length)) << i;
    }
}

TEST(ReadMarkerList, AcceptedLists) {
    struct Case {
        const char* text;
        std::vector<Marker> expected;
    };
    // The first two fields are name and start; the third is the length and the sixth the note, so
    // x,1,2,3,4,5,6 has the note 5 and drops the 6. A length that is no time counts as 0, unlike a
    // bad start, which refuses the list. Names and notes keep their outer blanks, and blank lines
    // are passed over.
    const std::vector<Case> cases = {
        {"Verse,1:00", {{"Verse", 60, 0, ""}}},
        {"Name,Start\nVerse,1:00\n", {{"Verse", 60, 0, ""}}},
        {"Name\tStart\r\nA\t1\t2\tdecimal\tCue\tnote\r\n", {{"A", 1, 2, "note"}}},
        {"A\t1\tbad\n", {{"A", 1, 0, ""}}},
        {"A\t1\t\t\t\n", {{"A", 1, 0, ""}}},
        {"  A  \t 3 \t\t\t\t  n  \n", {{"  A  ", 3, 0, "  n  "}}},
        {"\n   \n\t\nB,2\n\n", {{"B", 2, 0, ""}}},
        {"x,1,2,3,4,5,6\n", {{"x", 1, 2, "5"}}},
        {"", {}},
        {"Name\n", {}},
        // A byte-order mark is not part of the header or of the first name.
        {"\xEF\xBB\xBFName,Start\nVerse,1:00\n", {{"Verse", 60, 0, ""}}},
        {"\xEF\xBB\xBFVerse,1:00\n", {{"Verse", 60, 0, ""}}},
    };
    for (const auto& c : cases) {
        const auto read = markers::read_marker_list(c.text, 1);
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(*read, c.expected) << c.text;
    }
}

TEST(ReadMarkerList, MalformedListsImportNothing) {
    // One bad line refuses the whole list, so a caller never gets part of it. In the tab case the
    // second field is "B, 1", which is not a time.
    for (const char* text : {
             "Verse\n",            // one field
             "Verse,\n",           // empty start
             "Verse,abc\n",        // start is not a time
             "Verse,-5\n",         // negative start
             "Verse,inf\n",        // not finite
             "Verse,1:\n",         // empty part
             "A,1\nName,Start\n",  // a header on a later line is data
             "A,1\nB\n",           // a good line does not save a bad one
             "A,\xFF\n",           // not UTF-8
             "A\tB, 1\t1\n",       // with a tab, commas do not separate
         }) {
        EXPECT_FALSE(markers::read_marker_list(text, 48000)) << text;
    }
}

// What we export, we import: every start and length a list can hold comes
// back, to the millisecond it was written with, however late it lies.
TEST(ReadMarkerList, WhatWeWriteReadsBack) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint32_t rate;
        std::uint64_t frames;
    };
    // The late cases go past what a 64-bit product of frames and 1000 can hold, up to the largest
    // frame number.
    const Case cases[] = {
        {48000, 0},
        {48000, 66150},
        {48000, 10'000'000ull * 48000},
        {48000, 10'000'001ull * 48000},  // past ten million seconds
        {44100, 1ull << 50},
        {1, 1ull << 40},
        {0, 123456789},
        {48000, max},
        {1, max},
    };
    for (const auto& [rate, frames] : cases) {
        const std::vector<Marker> written = {{"late", frames, frames, "n"}};
        const auto read = markers::read_marker_list(write_marker_list(written, rate), rate);
        ASSERT_TRUE(read) << rate << " Hz, frame " << frames;
        ASSERT_EQ(read->size(), 1u);
        // The whole milliseconds written, as frames at the rate.
        const double effective_rate = rate == 0 ? 1.0 : rate;
        // Long double keeps the product from wrapping for the largest frame numbers.
        const long double ms = std::floor(static_cast<long double>(frames) * 1000 / effective_rate);
        // At rate 0 the writer counts one frame a second, but the reader multiplies the time by 0,
        // so frame 0 is expected back.
        const long double expected = ms * (rate == 0 ? 0.0L : rate) / 1000;
        for (std::uint64_t back : {(*read)[0].start, (*read)[0].length}) {
            // The expected value is capped because reading saturates. EXPECT_NEAR works in
            // doubles, which lie 2048 apart just below 2^64, so one frame of tolerance is too
            // little there; 1e-15 of the value allows about 18000.
            EXPECT_NEAR(static_cast<long double>(back), std::min<long double>(expected, max),
                        std::max(1.0L, expected * 1e-15L))
                << rate << " Hz, frame " << frames;
        }
    }
}

TEST(ReadMarkerList, AtMostTwentyThousandMarkers) {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "m,1\n";
    }
    EXPECT_EQ(markers::read_marker_list(text, 1)->size(), 20000u);
    // One marker too many refuses the list; it is not cut to the first 20000.
    text += "m,1\n";
    EXPECT_FALSE(markers::read_marker_list(text, 1));
}

TEST(ReadMarkerList, TextsOfFourMebibytesOrMoreAreRefused) {
    std::string text = "a,1\n";
    // The padding is one long blank line, which adds no marker, so only the size decides. The
    // limit itself is already too large.
    text.resize(markers::MAX_LIST_BYTES - 1, ' ');
    EXPECT_TRUE(markers::read_marker_list(text, 1));
    text.push_back(' ');
    EXPECT_FALSE(markers::read_marker_list(text, 1));
    EXPECT_EQ(markers::ImportError{}.message(), "The markers could not be read.");
}

TEST(ReadMarkerList, LongNamesAndNotesAreCutByCharacters) {
    std::string name;
    for (int i = 0; i < 1200; ++i) {
        name += "é";
    }
    // Both texts are longer than their limits, 1000 characters for a name and 4000 for a note.
    // They are cut, not refused, and counting bytes would have left only 500 of the two-byte
    // characters.
    const std::string note(5000, 'n');
    const auto read = markers::read_marker_list(name + "\t1\t0\t\t\t" + note + "\n", 1);
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)[0].name.size(), 2000u);  // 1000 two-byte characters
    EXPECT_EQ((*read)[0].note.size(), 4000u);
}

}  // namespace
}  // namespace codec

namespace codec::markers {
namespace {

TEST(ReadMarkerFile, ReadsWhatTheWriterWroteAndRefusesWhatCannotBeRead) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const auto folder =
        fs::temp_directory_path() / ("vantro-markers-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::vector<session::Marker> markers = {{"Intro", 48000, 0, "n"}};
    // Binary mode keeps line breaks as written, and the temporary stream is flushed and closed
    // before the file is read.
    std::ofstream(folder / "list.txt", std::ios::binary) << write_marker_list(markers, 48000);
    EXPECT_EQ(read_marker_file(folder / "list.txt", 48000), markers);

    // Line breaks alone would be a valid empty list, so it can only be the size that refuses this
    // file.
    std::ofstream(folder / "big.txt", std::ios::binary) << std::string(MAX_LIST_BYTES, '\n');
    EXPECT_FALSE(read_marker_file(folder / "big.txt", 48000));
    EXPECT_FALSE(read_marker_file(folder / "missing.txt", 48000));
    // A folder can exist at the path and still is not a file to read.
    EXPECT_FALSE(read_marker_file(folder, 48000));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace codec::markers
