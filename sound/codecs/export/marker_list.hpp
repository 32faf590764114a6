#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sound/document/session.hpp"
#include "sound/document/validate.hpp"

// Marker lists: tab-separated text that carries a document's markers out of
// the program and back in, one line per marker.
namespace codec {

// The whole text of a marker list: the header line, then one line per marker
// in the given order, times as hours:minutes:seconds.milliseconds at the rate
// (0 counts as 1).
std::string write_marker_list(const std::vector<session::Marker>& markers,
                              std::uint32_t sample_rate);

}  // namespace codec

namespace codec::markers {

// Why an import failed: any failure imports nothing and reads the same to the
// user.
struct ImportError {
    std::string_view message() const { return "The markers could not be read."; }
    bool operator==(const ImportError&) const = default;
};

// Files of this size or larger are refused.
constexpr std::uint64_t MAX_LIST_BYTES = 4 * 1024 * 1024;
// As many as a document holds.
constexpr std::size_t MAX_MARKERS = session::Limits::STANDARD.max_markers;

// Reads a marker list (tab- or comma-separated lines, the first line skipped
// as a header when it begins with "Name", after a UTF-8 byte-order mark) at
// the given rate. A line with fewer
// than two fields, an unreadable start, more than 20,000 markers, text that is
// not UTF-8 or of 4 MiB or more fails the whole import.
std::expected<std::vector<session::Marker>, ImportError> read_marker_list(
    std::string_view text, std::uint32_t sample_rate);

// The same for a file, which must be a readable regular file of less than
// 4 MiB.
std::expected<std::vector<session::Marker>, ImportError> read_marker_file(
    const std::filesystem::path& path, std::uint32_t sample_rate);

// A copy of the text with every tab, line feed and carriage return turned into
// a blank, so that it fits in one field of a line.
std::string flatten_field(std::string_view text);

// The fields between separators, empty ones included: k separators give k + 1
// fields.
std::vector<std::string_view> split_fields(std::string_view line, char separator);

// A time of colon-separated decimal parts ("75", "1:15", "0:01:15.000") as a
// frame position at the rate, held at the largest position beyond it; none
// for anything else, or a negative or non-finite part.
std::optional<std::uint64_t> parse_time(std::string_view text, std::uint32_t sample_rate);

}  // namespace codec::markers
