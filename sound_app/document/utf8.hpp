#pragma once
// Small UTF-8 helpers for the texts a session stores.

#include <cstddef>
#include <string_view>

namespace session::utf8 {

// Whether the bytes are well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid(std::string_view text);

// The number of code points, counted as the bytes that are not continuation
// bytes (the text is not decoded).
std::size_t count_chars(std::string_view text);

}  // namespace session::utf8
