/*
 * Turns marker text into fields and frame positions. parse_time trims the text, splits it at
 * colons with split_fields, reads each part as a decimal, folds the parts into seconds and rounds
 * the product with the sample rate to a whole frame. A single bad part refuses the whole time.
 */
#include "audio/codecs/marker_list.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "audio/codecs/utf8.hpp"

namespace codec::markers {
namespace {

constexpr double kMaxSeconds = 10'000'000.0;

// A decimal floating-point number: optional sign, digits with an optional
// fraction and exponent. Words such as "inf" read as non-finite numbers and
// are refused by the caller.
std::optional<double> parse_decimal(std::string_view text) {
    // from_chars accepts a minus but no plus, so one plus is dropped here. It stays when another
    // sign follows, so that "+-5" fails instead of reading as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        text.remove_prefix(1);
    }
    double value = 0.0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // Requiring `stop` to reach the end refuses trailing text such as "5s"; an out-of-range
    // "1e400" sets the error.
    if (error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::uint64_t round_to_frames(double frames) {
    const double rounded = std::round(frames);
    constexpr double kLimit = 18446744073709551616.0;  // 2^64
    // Converting a double of 2^64 or more to uint64_t is undefined, so such values are capped
    // first.
    if (rounded >= kLimit) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(rounded);
}

}  // namespace

std::string flatten_field(std::string_view text) {
    std::string flat(text);
    for (char& c : flat) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return flat;
}

// The fields are views into `line` and must not outlive its text.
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
    for (const auto part : split_fields(utf8::trim(text), ':')) {
        const auto value = parse_decimal(utf8::trim(part));
        if (!value || !std::isfinite(*value) || *value < 0.0) {
            return std::nullopt;
        }
        // Each further part shifts the earlier ones up by a factor of 60: "1:15" goes 1, then 1 *
        // 60 + 15 = 75. Parts are not held below 60, so "90:00" is valid.
        seconds = seconds * 60.0 + *value;
    }
    if (seconds > kMaxSeconds) {
        return std::nullopt;
    }
    return round_to_frames(seconds * static_cast<double>(sample_rate));
}

}  // namespace codec::markers
