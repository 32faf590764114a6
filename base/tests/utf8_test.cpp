#include "base/utf8.hpp"

#include <gtest/gtest.h>

namespace base::utf8 {
namespace {

TEST(Utf8, ValidAndIllFormedSequences) {
    struct Case {
        std::string_view bytes;
        bool valid;
        std::string_view replaced;
    };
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

}  // namespace
}  // namespace base::utf8
