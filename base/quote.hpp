#pragma once

#include <string>
#include <string_view>

namespace base {

// A text in double quotes, with quotes, backslashes and control characters
// escaped by backslashes: how error texts quote names and values.
std::string quote(std::string_view text);

}  // namespace base
