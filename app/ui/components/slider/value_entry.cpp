/*
 * Writes a slider's number as label text, reads typed text back as a number, and decides whether a
 * candidate becomes a change. parse_value first normalises the entry (case, outer spaces, commas,
 * unit, leading operator) and then runs ExprParser over it. The parser's methods call one another
 * from sum down to number, sharing one read position and one depth count. An empty optional means
 * refusal at each stage and is passed straight up, so a half-read entry yields no value. ValueRule
 * works apart from the text and sees only numbers.
 */
#include "app/ui/components/slider/value_entry.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ui::components::slider {
namespace {

// An absolute tolerance, about 2.2e-16 whatever the range. From 2 upwards neighbouring doubles lie
// further apart than this, so there any difference counts as a change.
constexpr double EPSILON = std::numeric_limits<double>::epsilon();
// Measured after trimming and before the unit is cut off, so 64 bytes pass and 65 are refused.
constexpr std::size_t LONGEST_ENTRY = 64;  // bytes of UTF-8, unit included
// Digits past the 1074th of a double's exact value are zeros: no wider text.
constexpr unsigned WIDEST_DECIMALS = 1100;
constexpr char32_t TIMES_SIGN = U'\u00D7';

bool is_space(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

// The text as code points; ill-formed UTF-8 becomes U+FFFD, which no rule
// accepts.
std::u32string code_points(std::string_view text) {
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::u32string out;
    out.reserve(static_cast<std::size_t>(unicode.countChar32()));
    // Steps by whole code points: a character stored as a surrogate pair is read once, not as two
    // halves.
    for (std::int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
        out.push_back(static_cast<char32_t>(unicode.char32At(i)));
    }
    return out;
}

std::string lower_case(std::string_view text) {
    std::string out;
    // The root locale keeps the result the same for every user; Turkish rules, for one, would
    // lower "I" to a dotless letter.
    icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::size_t utf8_length(std::u32string_view chars) {
    std::size_t bytes = 0;
    for (const char32_t c : chars) {
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    return bytes;
}

std::u32string_view trimmed(std::u32string_view chars) {
    while (!chars.empty() && is_space(chars.front())) {
        chars.remove_prefix(1);
    }
    while (!chars.empty() && is_space(chars.back())) {
        chars.remove_suffix(1);
    }
    return chars;
}

// The shortest decimal text that reads back as the value, never with an
// exponent: 1 as "1", 1e-7 as "0.0000001".
std::u32string shortest_text(double value) {
    // Wide enough for any finite double: at most 309 digits before the point, or about 324 after
    // it for the tiniest values.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc{}) {
        return U"nan";  // refused by the grammar, like a non-finite value
    }
    return std::u32string(buffer, end);
}

}  // namespace

std::string format_value(double value, unsigned decimals) {
    decimals = std::min(decimals, WIDEST_DECIMALS);
    // 330 covers the sign, the point and up to 309 integer digits. The cap above bounds this
    // allocation and keeps the cast to int in range.
    std::string text(330 + decimals, '\0');
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value,
                                            std::chars_format::fixed, static_cast<int>(decimals));
    text.resize(error == std::errc{} ? static_cast<std::size_t>(end - text.data()) : 0);
    // Only text with a point loses zeros, otherwise "100" would shrink to "1". With two decimals,
    // 2.5 goes from "2.50" to "2.5" and 3 from "3.00" to "3".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    // Must follow the trimming: -0.04 with one decimal is "-0.0" first and only then "-0".
    if (text == "-0") {
        text = "0";
    }
    return text;
}

std::optional<double> parse_value(std::string_view typed, double current,
                                  std::optional<std::string_view> unit) {
    std::u32string chars = code_points(lower_case(typed));
    std::u32string_view text = trimmed(chars);
    std::u32string prepared(text);
    // A comma is a decimal point, never a thousands mark: "2,5" is 2.5, "1,000" is 1, and
    // "1,000.5" has two points and is refused.
    std::replace(prepared.begin(), prepared.end(), U',', U'.');
    const std::size_t bytes = utf8_length(prepared);
    if (bytes == 0 || bytes > LONGEST_ENTRY) {
        return std::nullopt;
    }
    // The unit is lowered like the entry so that the two compare equal. With the unit "px", "12
    // PX" becomes "12"; a bare "px" becomes empty and number() refuses it.
    if (unit) {
        const std::u32string suffix = code_points(lower_case(*unit));
        // A "%" unit stays: the sign keeps its meaning, a share of the value.
        if (!suffix.empty() && suffix != U"%" && prepared.ends_with(suffix)) {
            prepared.resize(prepared.size() - suffix.size());
            prepared = std::u32string(trimmed(prepared));
        }
    }
    // With a current value of 5, "*2" becomes "5*2" and gives 10. The length check is already
    // done, so the inserted digits don't count towards it.
    if (!prepared.empty() && (prepared.front() == U'*' || prepared.front() == U'/')) {
        prepared.insert(0, shortest_text(current));
    }
    // The parser has no rule for spaces. Inner ones vanish too, so "1 000" reads as 1000.
    std::erase_if(prepared, is_space);
    // ExprParser keeps a view, not a copy, so prepared has to live until evaluate returns.
    return ExprParser(prepared, current).evaluate();
}

std::optional<double> ExprParser::evaluate() {
    pos_ = 0;
    depth_ = 0;
    const std::optional<double> result = sum();
    // Leftover characters refuse the entry: "2(3)" stops at the bracket, since there is no implied
    // multiplication.
    if (!result || pos_ != chars_.size() || !std::isfinite(*result)) {
        return std::nullopt;
    }
    return result;
}

// Moves on only when the character matches, so callers can try one operator after another.
bool ExprParser::take(char32_t c) {
    if (pos_ < chars_.size() && chars_[pos_] == c) {
        ++pos_;
        return true;
    }
    return false;
}

// Groups from the left, so "10-3-2" is 5, and takes whole products as operands, so "2+3*4" is 14.
std::optional<double> ExprParser::sum() {
    std::optional<double> total = product();
    while (total) {
        if (take(U'+')) {
            const std::optional<double> right = product();
            total = right ? std::optional(*total + *right) : std::nullopt;
        } else if (take(U'-')) {
            const std::optional<double> right = product();
            total = right ? std::optional(*total - *right) : std::nullopt;
        } else {
            break;
        }
    }
    return total;
}

std::optional<double> ExprParser::product() {
    std::optional<double> total = factor();
    while (total) {
        if (take(U'/')) {
            const std::optional<double> right = factor();
            // Refuses a zero divisor here, before an infinity or NaN can enter the rest of the
            // sum.
            if (!right || *right == 0) {
                return std::nullopt;
            }
            total = *total / *right;
        } else if (take(U'*') || take(U'x') || take(TIMES_SIGN)) {
            const std::optional<double> right = factor();
            total = right ? std::optional(*total * *right) : std::nullopt;
        } else {
            break;
        }
    }
    return total;
}

std::optional<double> ExprParser::factor() {
    // Each bracket or sign nests one more call, which bounds the recursion: 15 of them around a
    // number pass, 16 are refused. The count drops again below, so factors side by side don't add
    // up.
    if (depth_ == MAX_DEPTH) {
        return std::nullopt;
    }
    ++depth_;
    std::optional<double> value;
    if (take(U'(')) {
        value = sum();
        if (value && !take(U')')) {
            value.reset();
        }
    } else if (take(U'+')) {
        value = factor();
    } else if (take(U'-')) {
        value = factor();
        if (value) {
            value = -*value;
        }
    } else {
        value = number();
    }
    --depth_;
    // The share is of the current value, not of the left operand: with a current value of 80,
    // "50+10%" is 50 + 8 = 58.
    if (value && take(U'%')) {
        value = *value * current_ / 100;
    }
    return value;
}

std::optional<double> ExprParser::number() {
    std::string digits;
    // Takes digits and points only, which makes the cast to char lossless. An exponent is not
    // read: "1e5" stops at the "e" and evaluate() refuses the rest.
    while (pos_ < chars_.size() &&
           ((chars_[pos_] >= U'0' && chars_[pos_] <= U'9') || chars_[pos_] == U'.')) {
        digits.push_back(static_cast<char>(chars_[pos_]));
        ++pos_;
    }
    if (std::ranges::count(digits, '.') > 1 || digits.empty() || digits == ".") {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                              std::chars_format::fixed);
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

bool ValueRule::takes_input() const {
    // A NaN bound fails the first comparison, as does an empty or reversed range.
    return min < max && std::isfinite(min) && std::isfinite(max) && std::isfinite(value);
}

std::optional<double> ValueRule::apply(double candidate) const {
    if (!takes_input()) {
        return std::nullopt;
    }
    // With min 1 and step 2, 4.2 is 1.6 steps up, rounds to 2 and lands on 5. A step of zero or
    // less skips this.
    if (step > 0) {
        candidate = min + step * std::round((candidate - min) / step);
    }
    // Comes before the clamp, which would turn an infinity into an end of the range and let NaN
    // through.
    if (!std::isfinite(candidate)) {
        return std::nullopt;
    }
    // Clamping last keeps max reachable off the grid: in 0 to 10 with step 4, 10 snaps to 12 and
    // comes back to 10.
    candidate = std::min(std::max(candidate, min), max);
    if (std::abs(candidate - value) > EPSILON) {
        return candidate;
    }
    return std::nullopt;
}

}  // namespace ui::components::slider
