#pragma once

#include <cstddef>
#include <string_view>

// Small helpers over valid UTF-8 text, counting in characters (code points).
namespace codec::utf8 {

// The text without Unicode white space at either end.
std::string_view trim(std::string_view text);

// At most the first `count` characters of valid UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count);

// Calls `visit(code_point, bytes)` for each character of valid UTF-8 text.
template <typename Visit>
void for_each_char(std::string_view text, Visit&& visit);

char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length);

template <typename Visit>
void for_each_char(std::string_view text, Visit&& visit) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 1;
        const char32_t code_point = decode_at(text, at, length);
        visit(code_point, text.substr(at, length));
        at += length;
    }
}

}  // namespace codec::utf8
