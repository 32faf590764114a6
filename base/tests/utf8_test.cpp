/*
 * Table-driven checks of the UTF-8 helpers, covering validation, repair, trimming, cutting,
 * counting and visiting. Inputs are spelled as raw bytes where the exact encoding matters, and
 * ill-formed ones are included to pin down how many bytes a single error takes up.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace base::utf8 {
namespace {

TEST(Utf8, ValidAndIllFormedSequences) {
    struct Case {
        std::string_view bytes;
        bool valid;
        std::string_view replaced;
    };
    // An error takes the longest prefix that could still have begun a character. E2 82 before "x"
    // is such a prefix and gets one mark, while ED may not be followed by A0, so ED A0 80 gets
    // three. Some literals are split because a hex escape would otherwise take in a following
    // letter such as "b" as another digit.
    const Case cases[] = {
        {"", true, ""},
        {"plain", true, "plain"},
        {"Grüße €𝄞", true, "Grüße €𝄞"},
        {"a\xff"
         "b",
         false,
         "a\xef\xbf\xbd"
         "b"},
        {"\xc3", false, "\xef\xbf\xbd"},                                  // cut short
        {"\xe2\x82x", false, "\xef\xbf\xbdx"},                            // one mark for the prefix
        {"\xf0\x9f\x8e", false, "\xef\xbf\xbd"},                          // cut short at the end
        {"\x80\xbf", false, "\xef\xbf\xbd\xef\xbf\xbd"},                  // lone continuations
        {"\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong
        {"\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
        {"\xf4\x90\x80\x80", false,
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // > U+10FFFF
    };
    for (const auto& [bytes, valid, replaced] : cases) {
        EXPECT_EQ(is_valid(bytes), valid) << bytes;
        EXPECT_EQ(replace_invalid(bytes), replaced) << bytes;
    }
}

TEST(Utf8, TrimsUnicodeWhiteSpaceAtBothEnds) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"  Name  ", "Name"},
        {"\t\r\n x y \v\f", "x y"},
        {"\xc2\xa0"
         "Caf\xc3\xa9\xe3\x80\x80",
         "Caf\xc3\xa9"},                   // no-break and ideographic spaces
        {"\xe2\x80\x83\xe2\x80\xa8", ""},  // em space, line separator
        {"\xc3\xa9 \xf0\x9f\x8e\xb5", "\xc3\xa9 \xf0\x9f\x8e\xb5"},  // inner space stays
        {"\xe2\x80\x8b"
         "a",
         "\xe2\x80\x8b"
         "a"},  // a zero-width space is not white space
    };
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(trim(text), trimmed) << text;
    }
}

TEST(Utf8, CutsAndCountsWholeCharacters) {
    EXPECT_EQ(first_chars(std::string(5000, 'a'), 4000), std::string(4000, 'a'));
    EXPECT_EQ(first_chars("short", 4000), "short");
    // The limit counts characters, not bytes: two characters of two bytes each make 4 bytes, and
    // the three-byte one is dropped.
    EXPECT_EQ(first_chars("\xc3\xa9\xc3\xa9\xe2\x82\xac", 2), "\xc3\xa9\xc3\xa9");
    // Exactly 3 characters, so the last one stays whole with its four bytes.
    EXPECT_EQ(first_chars("ab\xf0\x9f\x8e\xb5", 3), "ab\xf0\x9f\x8e\xb5");
    EXPECT_EQ(first_chars("abc", 0), "");
    EXPECT_EQ(count_chars(""), 0u);
    // Ten bytes, of lengths 2 + 3 + 4 + 1, but four characters.
    EXPECT_EQ(count_chars("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5x"), 4u);
}

TEST(Utf8, VisitsEachCharacterWithItsBytes) {
    std::vector<std::pair<char32_t, std::string>> seen;
    // For the stray FF the visitor gets U+FFFD as the character but the original byte as its text,
    // so the input can be rebuilt from the pieces.
    for_each_char("a\xc3\xa9\xff\xf0\x9f\x8e\xb5", [&](char32_t c, std::string_view bytes) {
        seen.emplace_back(c, std::string(bytes));
    });
    const std::vector<std::pair<char32_t, std::string>> expected = {
        {U'a', "a"},
        {U'\u00e9', "\xc3\xa9"},
        {U'\ufffd', "\xff"},
        {U'\U0001f3b5', "\xf0\x9f\x8e\xb5"}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace base::utf8
