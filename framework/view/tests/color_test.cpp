/*
 * Checks the parsing of hex colour strings, at compile time through hex() and at run time through
 * parse_hex(), for accepted and refused forms.
 */
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "framework/view/color.hpp"

namespace fw {
namespace {

// A colour written in code is known as the program compiles.
static_assert(hex("#D0D7DE") == rgb(0xD0D7DE));
static_assert(hex("#2563EB80") == rgba(0x2563EB80));

TEST(HexColour, EachFormReadsAsItsEightDigits) {
    struct Case {
        std::string_view text;
        std::uint32_t rrggbbaa;
    };
    // Three digits are each doubled and a missing alpha becomes FF: "#0f8" reads as 00 FF 88 FF.
    const Case cases[] = {
        {"#abc", 0xAABBCCFF},      {"#ABC", 0xAABBCCFF},      {"#0f8", 0x00FF88FF},
        {"#D0D7DE", 0xD0D7DEFF},   {"#d0d7de", 0xD0D7DEFF},   {"#2563EB80", 0x2563EB80},
        {"#00000000", 0x00000000}, {"#FFFFFFFF", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_hex(c.text), std::optional(rgba(c.rrggbbaa))) << c.text;
    }
}

TEST(HexColour, AnythingElseIsNoColour) {
    // Four digits are refused too, and "# 12345" has the right length but a space among its
    // digits.
    for (std::string_view text : {"", "#", "abc", "D0D7DE", "#ab", "#abcd", "#abcde", "#abcdefa",
                                  "#abcdefabc", "#ggg", "#12345z", "# 12345"}) {
        EXPECT_EQ(parse_hex(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace fw
