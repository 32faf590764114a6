/*
 * Turns a fixed-size C text field into clean UTF-8. The bytes before the first zero are decoded to
 * code points, with replacement characters for invalid parts; white space is then dropped at both
 * ends and the rest is encoded again. Working on code points lets the trimming recognize
 * multi-byte blanks such as U+3000.
 */
#include "audio/dsp/c_text.hpp"

#include <algorithm>
#include <vector>

namespace dsp {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

struct Lead {
    int length;  // 0 for a byte that cannot start a sequence
    // The allowed range of the second byte, which also rules out overlong
    // forms, surrogates and code points above U+10FFFF.
    std::uint8_t second_lo;
    std::uint8_t second_hi;
};

// E0, ED, F0 and F4 narrow the second byte, and E0 and ED must be tested before the general E1 to
// EF range. ED A0, for example, would begin a surrogate and is refused at its second byte.
Lead classify(std::uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

bool is_continuation(std::uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }

// Decodes one sequence at the start of `bytes`. An invalid one yields the
// replacement character and consumes its longest valid prefix (at least one
// byte), as the Unicode standard recommends.
std::size_t decode_one(std::span<const std::uint8_t> bytes, char32_t& out) {
    const std::uint8_t first = bytes[0];
    if (first < 0x80) {
        out = first;
        return 1;
    }
    const Lead lead = classify(first);
    // Set in advance so that each early return below reports the replacement character.
    out = replacement_character;
    if (lead.length == 0) {
        return 1;
    }
    // Keeps the payload bits of the lead: 5, 4 or 3 bits for lengths 2, 3 and 4.
    char32_t value = first & ((1u << (7 - lead.length)) - 1);
    for (int k = 1; k < lead.length; ++k) {
        if (static_cast<std::size_t>(k) >= bytes.size()) {
            return static_cast<std::size_t>(k);
        }
        const std::uint8_t byte = bytes[static_cast<std::size_t>(k)];
        const bool fits = k == 1 ? byte >= lead.second_lo && byte <= lead.second_hi
                                 : is_continuation(byte);
        if (!fits) {
            // The byte that does not fit is left for the next call: E2 82 41 gives one replacement
            // for the first two bytes, then "A".
            return static_cast<std::size_t>(k);
        }
        value = (value << 6) | (byte & 0x3Fu);
    }
    out = value;
    return static_cast<std::size_t>(lead.length);
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Does no checking of its own, because decode_one yields neither surrogates nor values above
// U+10FFFF. U+FFFD, for example, becomes EF BF BD.
void append_utf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string text_from_c_bytes(std::span<const std::uint8_t> field) {
    // A field without a zero is used to its full length, since find then returns the end.
    const auto zero = std::ranges::find(field, std::uint8_t{0});
    auto bytes = field.subspan(0, static_cast<std::size_t>(zero - field.begin()));
    std::vector<char32_t> code_points;
    while (!bytes.empty()) {
        char32_t c = 0;
        bytes = bytes.subspan(decode_one(bytes, c));
        code_points.push_back(c);
    }
    auto first = std::ranges::find_if_not(code_points, is_white_space);
    // base() of the reverse iterator points just past the last character to keep.
    auto last = std::find_if_not(code_points.rbegin(), code_points.rend(), is_white_space).base();
    std::string text;
    // Must be `<`, not `!=`: when everything is white space, `first` is the end and `last` the
    // beginning, and the loop must not run.
    for (auto it = first; it < last; ++it) {
        append_utf8(text, *it);
    }
    return text;
}

}  // namespace dsp
