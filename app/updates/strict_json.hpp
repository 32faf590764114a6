#pragma once
// JSON for signed and stored update records: a name repeated in any object is
// refused rather than silently resolved, so that what was signed is exactly
// what is read.

#include <expected>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace update {

// The tree, or the reader's message (with its line and column where it has
// them).
std::expected<base::json::Value, std::string> parse_strict_json(std::string_view text);

}  // namespace update
