#pragma once
// UTF-8 checks for text that comes from outside, such as Linux file names,
// which are bytes.

#include <string>
#include <string_view>

namespace base::utf8 {

bool is_valid(std::string_view bytes);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string replace_invalid(std::string_view bytes);

}  // namespace base::utf8
