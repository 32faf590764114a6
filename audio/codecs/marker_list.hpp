#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Marker lists: tab-separated text that carries a document's markers out of
// the program and back in, one line per marker.
namespace codec::markers {

// A copy of the text with every tab, line feed and carriage return turned into
// a blank, so that it fits in one field of a line.
std::string flatten_field(std::string_view text);

// The fields between separators, empty ones included: k separators give k + 1
// fields.
std::vector<std::string_view> split_fields(std::string_view line, char separator);

// A time of colon-separated decimal parts ("75", "1:15", "0:01:15.000") as a
// frame position at the rate; none for anything else, a negative or
// non-finite part, or more than 10,000,000 seconds.
std::optional<std::uint64_t> parse_time(std::string_view text, std::uint32_t sample_rate);

}  // namespace codec::markers
