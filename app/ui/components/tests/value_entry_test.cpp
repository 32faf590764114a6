// The slider's number as text: writing, reading typed entries (every
// example of the rules, valid and refused), the rule that applies a
// candidate, and a reader that survives any bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "app/ui/components/slider/value_entry.hpp"

namespace ui::components::slider {
namespace {

// A NaN is unequal to everything, itself included, so tests that feed it in check for an empty or
// a present result and never compare with it.
constexpr double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// One row for format_value(): the number, the most decimals allowed and the text expected.
struct Written {
    double value;
    unsigned decimals;
    const char* text;
};

// Rounding works on the exact binary value. 1.25 is stored exactly, so at one decimal it is a true
// tie and goes to the even 1.2, while -0.05 is stored slightly beyond the tie and gives -0.1.
// Zeros are dropped only after the point, so 1200 keeps its own. A result that rounds to zero
// loses its minus sign: -0.004 at two decimals is "0".
TEST(FormatValue, RoundsTiesToEvenAndDropsTrailingZeros) {
    const Written cases[] = {
        {1.5, 2, "1.5"},
        {2.0, 2, "2"},
        {100, 0, "100"},
        {-0.004, 2, "0"},
        {12.34, 1, "12.3"},
        {-0.0, 0, "0"},
        {-0.0, 3, "0"},
        {0.5, 0, "0"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {1.25, 1, "1.2"},
        {1.0, 3, "1"},
        {-1.5, 1, "-1.5"},
        {-0.05, 1, "-0.1"},
        {1200, 2, "1200"},
        {0.1, 20, "0.10000000000000000555"},
        {1e21, 0, "1000000000000000000000"},
        {-12.5, 0, "-12"},
        {5e-324, 0, "0"},
    };
    for (const Written& c : cases) {
        EXPECT_EQ(format_value(c.value, c.decimals), c.text) << c.value << " / " << c.decimals;
    }
}

TEST(FormatValue, HugeDecimalCountsAndNonFiniteValuesStayShort) {
    EXPECT_EQ(format_value(0.25, 4'000'000'000U), "0.25");
    // The smallest double is 2 to the power -1074, which has exactly 1074 decimals; "0." adds the
    // other two characters. More decimals than that can never add a digit to any double.
    EXPECT_EQ(format_value(5e-324, 2000).size(), 2 + 1074);  // the exact value, every digit
    EXPECT_EQ(format_value(INF, 2), "inf");
    // Only asks for some text, leaving the spelling of a NaN open.
    EXPECT_FALSE(format_value(QUIET_NAN, 2).empty());
}

// One row for parse_value(). An empty `unit` means the field has none; an empty `result` means the
// entry must be refused.
struct Typed {
    const char* text;
    double current;
    std::optional<const char*> unit;
    std::optional<double> result;
};

// A leading * or / continues from the current value, so "*2" at 80 is 160, but a leading + or - is
// a plain sign: "-5" at 80 is -5, not 75. A percentage is a share of the current value, so "*50%"
// at 80 is 80 x 40 = 3200. That holds in a field whose unit is "%" as well: "50%" at 80 is 40
// there, while "50" is 50. A comma is a decimal sign, not a thousands separator, which is why
// "1,000.5" is refused.
TEST(ParseValue, TheRulesExamples) {
    const std::optional<double> refused;
    const Typed cases[] = {
        // sums and products
        {"12+4", 0, {}, 16},
        {"2x3", 0, {}, 6},
        {"2X3", 0, {}, 6},
        {"2×3", 0, {}, 6},
        {"(1+2)*3", 0, {}, 9},
        {"10-2-3", 0, {}, 5},
        {"8/2/2", 0, {}, 2},
        {"1+2*3", 0, {}, 7},
        {"-2*-3", 0, {}, 6},
        // percentages and entries relative to the current value
        {"50%", 80, {}, 40},
        {"*2", 80, {}, 160},
        {"/4", 80, {}, 20},
        {"+5", 80, {}, 5},
        {"-5", 80, {}, -5},
        {"-50%", 80, {}, -40},
        {"*50%", 80, {}, 3200},
        {"(10+40)%", 80, {}, 40},
        {"*2", 0.1, {}, 0.2},
        {"*10", 1e-7, {}, 1e-6},
        {"/2", -3, {}, -1.5},
        {" *2", 80, {}, 160},
        // numbers
        {"1,5", 0, {}, 1.5},
        {"1 000", 0, {}, 1000},
        {"1,000.5", 0, {}, refused},
        {".5", 0, {}, 0.5},
        {"5.", 0, {}, 5},
        {".", 0, {}, refused},
        {"1.2.3", 0, {}, refused},
        {"\u00a0\u2003 7 \u3000", 0, {}, 7},
        {"\t12\n", 0, {}, 12},
        // units
        {"-6 dB", 0, "dB", -6},
        {"-6dB", 0, "dB", -6},
        {"-6 DB", 0, "dB", -6},
        {"dB", 0, "dB", refused},
        {"-6 dB", 0, {}, refused},
        {"50", 80, "%", 50},
        {"50%", 80, "%", 40},
        {"440 Hz", 0, "Hz", 440},
        {"20 ST", 0, "st", 20},
        // division
        {"10/0", 0, {}, refused},
        {"10/(1-1)", 0, {}, refused},
        {"10/-0", 0, {}, refused},
        {"0/5", 0, {}, 0},
        {"/0", 5, {}, refused},
        // no exponents, constants or implicit products
        {"1e3", 0, {}, refused},
        {"inf", 0, {}, refused},
        {"nan", 0, {}, refused},
        {"12(3)", 0, {}, refused},
        {"2(3)", 0, {}, refused},
        {"x2", 0, {}, refused},
        {"%", 0, {}, refused},
        {"12+", 0, {}, refused},
        {"(1", 0, {}, refused},
        {"1)", 0, {}, refused},
        {"", 0, {}, refused},
        {"   ", 0, {}, refused},
        {"five", 0, {}, refused},
        // relative entries with a current value that cannot be written
        {"*2", QUIET_NAN, {}, refused},
        {"*2", INF, {}, refused},
        // a result that is not finite
        {"9999999999999999999999999999999*9999999999999999999999999999999", 0, {}, 1e62},
        {"*10", 1e308, {}, refused},
    };
    for (const Typed& c : cases) {
        // The unit is dereferenced only when the row has one, so that an empty unit stays empty
        // instead of becoming a text.
        const std::optional<std::string_view> unit =
            c.unit ? std::optional<std::string_view>(*c.unit) : std::nullopt;
        const std::optional<double> got = parse_value(c.text, c.current, unit);
        if (!c.result) {
            EXPECT_FALSE(got.has_value()) << "'" << c.text << "' gave " << got.value_or(0);
        } else {
            ASSERT_TRUE(got.has_value()) << "'" << c.text << "' was refused";
            // The tolerance grows with the expected value: 1.6e-10 for 160 and 1e50 for 1e62. For
            // an expected 0 it is 0, so those rows must match exactly.
            EXPECT_NEAR(*got, *c.result, std::abs(*c.result) * 1e-12) << "'" << c.text << "'";
        }
    }
}

// The limit is measured in bytes after the white space around the entry is taken off and before
// its unit is.
TEST(ParseValue, SixtyFourBytesAtMostBeforeTheUnitIsCut) {
    const std::string sixty_four = "1" + std::string(63, '0');
    EXPECT_EQ(sixty_four.size(), 64U);
    EXPECT_TRUE(parse_value(sixty_four, 0, {}).has_value());
    // One digit more makes 65 bytes.
    EXPECT_FALSE(parse_value(sixty_four + "0", 0, {}).has_value());
    // 61 digits and " dB": 64 bytes, read; one more digit makes 65 and is
    // refused although it would be short without the unit.
    const std::string digits(61, '1');
    EXPECT_TRUE(parse_value(digits + " dB", 0, "dB").has_value());
    EXPECT_FALSE(parse_value("1" + digits + " dB", 0, "dB").has_value());
    // White space around the text does not count; the multiplication sign
    // counts as its two bytes.
    EXPECT_TRUE(parse_value("   " + sixty_four + "   ", 0, {}).has_value());
    // 31 + 2 + 32 = 65 bytes, although it is only 64 characters; the next line has 31 + 2 + 31 =
    // 64 bytes and passes.
    EXPECT_FALSE(parse_value(std::string(31, '2') + "×" + std::string(32, '2'), 0, {}).has_value());
    EXPECT_TRUE(parse_value(std::string(31, '2') + "×" + std::string(31, '2'), 0, {}).has_value());
}

// The number itself takes one level, so 15 brackets or signs around it are the most that fit into
// 16. The limit keeps the depth of nesting bounded whatever is typed.
TEST(ParseValue, SixteenLevelsOfFactorsAtMost) {
    // Puts the number in that many pairs of brackets: nested(2) is "((7))".
    const auto nested = [](int levels) {
        return std::string(static_cast<std::size_t>(levels), '(') + "7" +
               std::string(static_cast<std::size_t>(levels), ')');
    };
    EXPECT_EQ(parse_value(nested(15), 0, {}), 7);
    EXPECT_FALSE(parse_value(nested(16), 0, {}).has_value());
    // An odd number of minus signs leaves the value negative. Signs use up levels just as brackets
    // do, and the last case shows that plus and minus signs count together: 14 + 1 = 15.
    EXPECT_EQ(parse_value(std::string(15, '-') + "7", 0, {}), -7);
    EXPECT_FALSE(parse_value(std::string(16, '-') + "7", 0, {}).has_value());
    EXPECT_EQ(parse_value(std::string(14, '+') + "-7", 0, {}), -7);
}

TEST(ParseValue, AnyBytesOfAnyLengthAreReadOrRefusedWithoutHarm) {
    // A fixed seed gives the same entries on each run, so a failure can be repeated. The generator
    // is used directly with %, since the results of the standard distributions differ between
    // libraries.
    std::mt19937 random(20261227);
    // Characters of several bytes are in here byte by byte, so they mostly come up broken or out
    // of order. The X must stay between \x83 and the e: a hex escape takes in every hex digit that
    // follows, and e is one.
    const std::string alphabet = "0123456789.,+-*/x%() \t\xc3\x97\xe2\x80\x83Xe";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // Every hundredth round may reach 4999 bytes, far past the limit; the others stay below
        // 80, so that many entries are short enough to be parsed.
        const std::size_t length = random() % (round % 100 == 0 ? 5000 : 80);
        for (std::size_t i = 0; i < length; ++i) {
            // Mostly the grammar's own characters, sometimes any byte.
            text.push_back(random() % 4 == 0 ? static_cast<char>(random() % 256)
                                             : alphabet[random() % alphabet.size()]);
        }
        const std::optional<double> got = parse_value(text, 80, round % 2 == 0 ? "dB" : "%");
        // Most entries are nonsense, so no particular value is expected: a refusal is fine, and
        // whatever is accepted must be finite.
        if (got) {
            EXPECT_TRUE(std::isfinite(*got)) << text;
        }
    }
    // About a million open brackets must be refused without nesting to that depth.
    EXPECT_FALSE(parse_value(std::string(1 << 20, '('), 1, {}).has_value());
    // The literal is split because a 5 directly after \xfe would be read as part of the escape.
    EXPECT_FALSE(parse_value("\xff\xfe"
                             "5",
                             1, {})
                     .has_value());
    // The length of 3 keeps the zero byte and the 5 behind it; without it the string would end at
    // the zero and be a valid "5". The literal is split so that \0 and 5 do not join into one
    // octal escape.
    EXPECT_FALSE(parse_value(std::string("5\0"
                                         "5",
                                         3),
                             1, {})
                     .has_value());
    // White space is left out of the length limit, however much of it there is.
    EXPECT_EQ(parse_value(std::string(1 << 20, ' ') + "5", 1, {}), 5);
}

// One row for ValueRule::apply(). The rule's numbers are min, max, step and the current value; an
// empty `result` means there is nothing to report.
struct Applied {
    ValueRule rule;
    double candidate;
    std::optional<double> result;
};

// Steps are counted from min: for 2.2 on a grid from 0.5 by 1, (2.2 - 0.5) / 1 = 1.7 rounds to 2,
// which gives 2.5. A step of 0 or less turns snapping off. A result equal to the current value is
// not reported: 4.5 snaps to 5, which is already shown. Doubles near 5 lie about 8.9e-16 apart, so
// 5 + 1e-17 is 5 itself, while 5 + 1e-15 is the next double up and counts as a change.
TEST(ApplyValue, SnapsFromMinClampsAndReportsOnlyRealChanges) {
    const std::optional<double> nothing;
    const Applied cases[] = {
        {{0, 10, 1, 5}, 6.4, 6},
        {{0, 10, 1, 5}, 6.5, 7},        // halves away from zero
        {{0, 10, 1, 5}, 4.5, nothing},  // 5: the value drawn
        {{0.5, 10, 1, 0.5}, 2.2, 2.5},  // the grid starts at min
        {{0, 10, 0, 5}, 6.37, 6.37},    // no step, no snapping
        {{0, 10, -1, 5}, 6.37, 6.37},
        {{0, 10, 1, 5}, 42, 10},  // clamped
        {{0, 10, 1, 5}, -3, 0},
        {{20, 20000, 1, 440}, 10010, 10010},
        {{0, 10, 0, 5}, 5 + 1e-17, nothing},  // within the epsilon
        {{0, 10, 0, 5}, 5 + 1e-15, 5 + 1e-15},
        {{-24, 24, 0.5, 0}, 0.3, 0.5},
        // input is ignored outside a usable range or with a value not finite
        {{3, 3, 1, 3}, 7, nothing},
        {{3, 3, 1, 5}, 7, nothing},
        {{5, 3, 1, 4}, 7, nothing},
        {{0, 10, 1, QUIET_NAN}, 7, nothing},
        {{QUIET_NAN, 10, 1, 5}, 7, nothing},
        {{0, INF, 1, 5}, 7, nothing},
        {{0, 10, 1, 5}, QUIET_NAN, nothing},
        {{0, 10, INF, 5}, 7, nothing},
        {{0, 10, 1, 5}, INF, nothing},
    };
    for (const Applied& c : cases) {
        // Compared exactly, without a tolerance, so a value that is not snapped has to come back
        // bit for bit.
        EXPECT_EQ(c.rule.apply(c.candidate), c.result)
            << "[" << c.rule.min << ", " << c.rule.max << "] step " << c.rule.step << " value "
            << c.rule.value << ", candidate " << c.candidate;
    }
}

}  // namespace
}  // namespace ui::components::slider
