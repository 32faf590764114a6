#pragma once
// UTF-8 checks for text that comes from outside, such as Linux file names,
// which are bytes, and helpers that count text in characters (code points).

#include <cstddef>
#include <string>
#include <string_view>

namespace base::utf8 {

// The first character of non-empty bytes and the bytes it takes. An
// ill-formed sequence (overlong forms, surrogates and values above U+10FFFF
// among them) is U+FFFD taking its longest prefix that could still begin a
// well-formed one, at least one byte, as Unicode recommends.
struct Char {
    char32_t code_point;
    std::size_t length;
    bool well_formed;
};
Char decode_first(std::string_view bytes);

bool is_valid(std::string_view bytes);

// Appends the UTF-8 bytes of one code point.
void append(std::string& out, char32_t code_point);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string replace_invalid(std::string_view bytes);

// The text with "A" to "Z" lowered and every other byte kept, whatever
// the process's locale: names the program compares (extensions, schemes)
// must not change with the user's language ("AIF" is not "aıf").
std::string ascii_lowered(std::string_view text);

// The text without Unicode white space at either end.
std::string_view trim(std::string_view text);

// The characters of UTF-8 text, counted as the bytes that are not
// continuation bytes, so that a cut never splits a character.
std::size_t count_chars(std::string_view text);

// At most the first `count` characters of UTF-8 text, counted as
// `count_chars` counts them.
std::string_view first_chars(std::string_view text, std::size_t count);

// Calls `visit(code_point, bytes)` for each character of the text, in order.
template <typename Visit>
void for_each_char(std::string_view text, Visit&& visit) {
    while (!text.empty()) {
        const Char c = decode_first(text);
        visit(c.code_point, text.substr(0, c.length));
        text.remove_prefix(c.length);
    }
}

}  // namespace base::utf8
