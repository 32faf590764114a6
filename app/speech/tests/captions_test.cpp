/*
 * Checks how caption_lines groups timed words into lines. A table of cases covers the rules that
 * break a line and compares texts alone; two further tests look at start, end and word count when
 * word times are out of order or NaN.
 */
#include "app/speech/captions.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ml::transcribe::CaptionLine;
using ml::transcribe::Segment;
using ml::transcribe::Word;

// The segment's own text stays empty and its times zero, so the expected lines can come from the
// words alone.
Segment segment_of(std::vector<Word> words) {
    return {"", std::move(words), 0, 0};
}

std::vector<std::string> texts(const std::vector<CaptionLine>& lines) {
    std::vector<std::string> out;
    for (const CaptionLine& line : lines) {
        out.push_back(line.text);
    }
    return out;
}

TEST(CaptionLines, LinesBreakAtSentenceEndsPausesSpansAndLength) {
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        std::vector<std::string> lines;
    };
    // The lengths sit on the limit: 99 + a space + 100 makes 200 characters, 100 + a space + 100
    // makes 201.
    const std::string word_99(99, 'a');
    const std::string word_100(100, 'b');
    const std::string word_250(250, 'c');
    // Joined to word_99 this is 200 characters but 300 bytes, so a count of bytes would break the
    // line.
    std::string accented_100;  // 100 characters in 200 bytes
    for (int i = 0; i < 100; ++i) {
        accented_100 += "\u00e9";
    }
    // A pause runs from one word's end to the next one's start: 1 to 2.5 is exactly 1.5 s, with no
    // rounding in binary. In the 30 s case "three" follows without a pause, so its end at 30.5,
    // measured from the line's start at 0, is what breaks the line.
    const std::vector<Case> cases{
        {"nothing", {}, {}},
        {"segments without words", {segment_of({}), segment_of({})}, {}},
        {"a sentence end closes the line",
         {segment_of({{"Hi.", 0, 1, 1}, {"You", 1, 2, 1}})},
         {"Hi.", "You"}},
        {"an ellipsis closes, a colon and a comma do not",
         {segment_of(
             {{"so\u2026", 0, 1, 1}, {"wait:", 1, 2, 1}, {"and,", 2, 3, 1}, {"go!", 3, 4, 1}})},
         {"so\u2026", "wait: and, go!"}},
        {"a pause of exactly 1.5 s stays in the line",
         {segment_of({{"one", 0, 1, 1}, {"two", 2.5, 3, 1}})},
         {"one two"}},
        {"a pause of 1.6 s breaks it",
         {segment_of({{"one", 0, 1, 1}, {"two", 2.6, 3, 1}})},
         {"one", "two"}},
        {"a word ending more than 30 s after the start breaks it",
         {segment_of({{"one", 0, 1, 1}, {"two", 1.5, 2.5, 1}, {"three", 2.5, 30.5, 1}})},
         {"one two", "three"}},
        {"lines go on across segments",
         {segment_of({{"one", 0, 1, 1}}), segment_of({{"two", 1, 2, 1}})},
         {"one two"}},
        {"exactly 200 characters keep the word",
         {segment_of({{word_99, 0, 1, 1}, {word_100, 1, 2, 1}})},
         {word_99 + " " + word_100}},
        {"201 characters move it to a new line",
         {segment_of({{word_100, 0, 1, 1}, {word_100, 1, 2, 1}})},
         {word_100, word_100}},
        {"a word too long for any line stands alone",
         {segment_of({{"a", 0, 1, 1}, {word_250, 1, 2, 1}, {"b", 2, 3, 1}})},
         {"a", word_250, "b"}},
        {"characters, not bytes, are counted",
         {segment_of({{word_99, 0, 1, 1}, {accented_100, 1, 2, 1}})},
         {word_99 + " " + accented_100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts(ml::transcribe::caption_lines(c.segments)), c.lines) << c.name;
    }
}

TEST(CaptionLines, ALineStartsAtItsFirstWordAndEndsAtItsLatestEnd) {
    // The second word starts earliest, at 1, yet the line starts at 2 with its first word. The
    // first word ends latest, so the end is 5 and not the last word's 4.
    const auto lines = ml::transcribe::caption_lines(
        {segment_of({{"one", 2, 5, 1}, {"two", 1, 3, 1}, {"three.", 3, 4, 1}})});
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].text, "one two three.");
    EXPECT_DOUBLE_EQ(lines[0].start, 2);
    EXPECT_DOUBLE_EQ(lines[0].end, 5);
    EXPECT_EQ(lines[0].word_count, 3U);
}

TEST(CaptionLines, NaNTimesCountAsFitting) {
    // Comparisons with NaN are false, so neither the pause nor the span limit separates the words,
    // although "two" starts at 100. The line's end must still become 101 and not stay NaN.
    const double nan = std::nan("");
    const auto lines =
        ml::transcribe::caption_lines({segment_of({{"one", nan, nan, 1}, {"two", 100, 101, 1}})});
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].word_count, 2U);
    EXPECT_DOUBLE_EQ(lines[0].end, 101);
}

}  // namespace
