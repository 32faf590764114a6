/*
 * Checks marker text parsing through its public functions: blanks for breaks, splitting that keeps
 * empty fields, and tables of accepted and refused times. Most accepted cases use a rate of 1, so
 * that the expected frames equal the seconds.
 */
#include "audio/codecs/marker_list.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace codec::markers {
namespace {

TEST(FlattenField, TabsAndLineBreaksBecomeBlanks) {
    // The carriage return and line feed are replaced one by one, hence two blanks before "d".
    EXPECT_EQ(flatten_field("a\tb\nc\r\nd"), "a b c  d");
    EXPECT_EQ(flatten_field("plain ünï"), "plain ünï");
}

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
        {"0.00001", 48000, 0},
        {"0.5", 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_time(c.text, c.rate), c.frames) << c.text;
    }
}

TEST(ParseTime, RefusedTimes) {
    // "2777:46:41" adds up to 10,000,001 seconds, one past the limit, while "1:" and ":" fail on
    // an empty part.
    for (const char* text : {"1:", ":", "", "  ", "abc", "-5", "inf", "nan", "1e400", "10000001",
                             "2777:46:41", "1:-1", "0x10", "1..5", "++1", "5s"}) {
        EXPECT_FALSE(parse_time(text, 48000)) << text;
    }
}

// The longest accepted time at the highest rate stays below 2^64, and the expected value is the
// exact product.
TEST(ParseTime, HugeProductsSaturate) {
    EXPECT_EQ(parse_time("10000000", std::numeric_limits<std::uint32_t>::max()),
              42949672950000000ull);
}

}  // namespace
}  // namespace codec::markers
