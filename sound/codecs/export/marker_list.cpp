/*
 * Turns markers into tab-separated text and back. Writing flattens each free-text field so that it
 * cannot break the line layout; reading checks the whole text, splits it into lines and fields as
 * views into the input, and copies only the names and notes it keeps. Times pass through
 * milliseconds, so a position can come back slightly earlier than it was written.
 */
#include "sound/codecs/export/marker_list.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/utf8.hpp"
#include "sound/document/document.hpp"

namespace codec {
namespace {

__extension__ using Wide = unsigned __int128;

// Whole milliseconds, rounded down; the product is exact in 128 bits, and so
// are the hours of a huge frame count at a low rate.
std::string time_text(std::uint64_t frames, std::uint32_t sample_rate) {
    // Rate 0 would divide by zero. At 44100, 3307500 frames are 75000 ms, written as 0:01:15.000.
    const Wide rate = sample_rate == 0 ? 1u : sample_rate;
    const Wide ms = static_cast<Wide>(frames) * 1000u / rate;
    const auto hours = static_cast<std::uint64_t>(ms / 3'600'000);
    const auto rest = static_cast<std::uint32_t>(ms % 3'600'000);
    return fmt::format("{}:{:02}:{:02}.{:03}", hours, rest / 60'000, (rest % 60'000) / 1000,
                       rest % 1000);
}

}  // namespace

std::string write_marker_list(const std::vector<session::Marker>& markers,
                              std::uint32_t sample_rate) {
    std::string text = "Name\tStart\tDuration\tTime Format\tType\tDescription\n";
    for (const auto& marker : markers) {
        text +=
            fmt::format("{}\t{}\t{}\tdecimal\tCue\t{}\n", markers::flatten_field(marker.name),
                        time_text(marker.start, sample_rate), time_text(marker.length, sample_rate),
                        markers::flatten_field(marker.note));
    }
    return text;
}

}  // namespace codec

namespace codec::markers {
namespace {

// A decimal floating-point number: optional sign, digits with an optional
// fraction and exponent. Words such as "inf" read as non-finite numbers and
// are refused by the caller.
std::optional<double> parse_decimal(std::string_view text) {
    // `from_chars` takes no leading plus, so it is removed here, except before a second sign:
    // otherwise "+-5" would read as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        text.remove_prefix(1);
    }
    double value = 0.0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The whole text must be consumed, so "12abc" is refused, as are empty text and out-of-range
    // values such as "1e999".
    if (error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Expects a value that is neither negative nor NaN. The limit is tested before the cast because
// converting a double of 2^64 or more is undefined.
std::uint64_t round_to_frames(double frames) {
    const double rounded = std::round(frames);
    constexpr double kLimit = 18446744073709551616.0;  // 2^64
    if (rounded >= kLimit) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(rounded);
}

std::vector<std::string_view> split_lines(std::string_view text) {
    auto lines = split_fields(text, '\n');
    // Only lines ended by a line feed lose a carriage return; the last piece is whatever follows
    // the final line feed.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].ends_with('\r')) {
            lines[i].remove_suffix(1);
        }
    }
    return lines;
}

std::optional<session::Marker> read_line(std::string_view line, std::uint32_t sample_rate) {
    // Chosen per line: a single tab anywhere makes commas ordinary text.
    const auto fields = split_fields(line, line.find('\t') != std::string_view::npos ? '\t' : ',');
    if (fields.size() < 2) {
        return std::nullopt;
    }
    const auto start = parse_time(fields[1], sample_rate);
    if (!start) {
        return std::nullopt;
    }
    // Unlike the start, a missing or unreadable duration does not fail the line; it becomes 0.
    const auto length = fields.size() > 2 ? parse_time(fields[2], sample_rate) : std::nullopt;
    // The note is the sixth column, where `write_marker_list` puts it; shorter lines get an empty
    // one.
    const auto note = fields.size() >= 6
                          ? base::utf8::first_chars(fields[5], session::document::MARKER_NOTE_CHARS)
                          : "";
    return session::Marker{
        std::string(base::utf8::first_chars(fields[0], session::document::MARKER_NAME_CHARS)),
        *start, length.value_or(0), std::string(note)};
}

}  // namespace

std::expected<std::vector<session::Marker>, ImportError> read_marker_list(
    std::string_view text, std::uint32_t sample_rate) {
    if (text.size() >= MAX_LIST_BYTES || !base::utf8::is_valid(text)) {
        return std::unexpected(ImportError{});
    }
    // Editors that save UTF-8 with a byte-order mark put it before the header.
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (text.starts_with(byte_order_mark)) {
        text.remove_prefix(byte_order_mark.size());
    }
    std::vector<session::Marker> markers;
    const auto lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Blank lines are skipped anywhere, but a header only at the very top; a later line
        // starting with "Name" is read as a marker.
        if (base::utf8::trim(lines[i]).empty() || (i == 0 && lines[i].starts_with("Name"))) {
            continue;
        }
        auto marker = read_line(lines[i], sample_rate);
        // Tested before the push, so a list of exactly `MAX_MARKERS` passes and one more fails.
        if (!marker || markers.size() == MAX_MARKERS) {
            return std::unexpected(ImportError{});
        }
        markers.push_back(std::move(*marker));
    }
    return markers;
}

std::expected<std::vector<session::Marker>, ImportError> read_marker_file(
    const std::filesystem::path& path, std::uint32_t sample_rate) {
    // One byte below the limit, because a text of `MAX_LIST_BYTES` is already refused.
    const auto bytes = base::fs_util::read_limited(path, MAX_LIST_BYTES - 1);
    if (!bytes) {
        return std::unexpected(ImportError{});
    }
    return read_marker_list(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), sample_rate);
}

std::string flatten_field(std::string_view text) {
    std::string flat(text);
    // Going byte by byte is enough in UTF-8, since these three values never occur inside a
    // multi-byte character.
    for (char& c : flat) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return flat;
}

// The views point into `line` and are valid only while its text lives. An empty line gives one
// empty field, and "a,,b" gives "a", "" and "b".
std::vector<std::string_view> split_fields(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t stop = line.find(separator, start);
        if (stop == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, stop - start));
        start = stop + 1;
    }
}

std::optional<std::uint64_t> parse_time(std::string_view text, std::uint32_t sample_rate) {
    double seconds = 0.0;
    for (const auto part : split_fields(base::utf8::trim(text), ':')) {
        const auto value = parse_decimal(base::utf8::trim(part));
        if (!value || !std::isfinite(*value) || *value < 0.0) {
            return std::nullopt;
        }
        // Each further part shifts the total up by a factor of 60: "0:01:15" goes 0, 1, 75. Parts
        // have no upper bound, so "90:00" is 5400 seconds.
        seconds = seconds * 60.0 + *value;
    }
    // Any time a marker list holds is read, so that every list we write
    // imports again; one beyond the frame range is held at its end.
    return round_to_frames(seconds * static_cast<double>(sample_rate));
}

}  // namespace codec::markers
