#include "sound/dsp/c_text.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dsp {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

struct TextCase {
    std::string field;
    std::string text;
};

TEST(TextFromCBytes, CutsAtZeroDecodesAndTrims) {
    using namespace std::string_literals;
    const TextCase cases[] = {
        {"Title\0junk"s, "Title"},
        {"  Name  ", "Name"},
        {"no zero", "no zero"},
        {""s, ""},
        {"\0Title"s, ""},
        {"\t\r\n x y \v\f", "x y"},
        {"\xC2\xA0"
         "Caf\xC3\xA9\xE3\x80\x80",
         "Caf\xC3\xA9"},  // NBSP, e-acute, ideographic space
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC3", "\xEF\xBF\xBD"},                                  // cut short at the end
        {"\xE2\x82x", "\xEF\xBF\xBDx"},                            // one replacement for the prefix
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two bytes, two marks
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},                  // a four-byte character
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // > U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_from_c_bytes(bytes(c.field)), c.text) << c.field;
    }
}

}  // namespace
}  // namespace dsp
