/*
 * Decodes, checks, repairs, trims and cuts UTF-8 text. Validation, repair and trimming from the
 * front share one loop: decode the first character, act on it, drop its length. That length is at
 * least 1 even for ill-formed input, so the loops end. Counting and cutting do not decode; they
 * look for bytes that are not continuations. Trimming and cutting return views into the caller's
 * text, which must outlive them.
 */
#include "base/utf8.hpp"

#include <algorithm>
#include <cstdint>

namespace base::utf8 {

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

bool is_continuation(char byte) {
    return (static_cast<std::uint8_t>(byte) & 0xC0) == 0x80;
}

// The length of the sequence a lead byte begins and the range its second
// byte must fall in, which rules out overlong forms, surrogates and values
// above U+10FFFF; a length of 0 for a byte that cannot begin one.
struct Lead {
    std::size_t length;
    std::uint8_t second_low;
    std::uint8_t second_high;
};

Lead classify(std::uint8_t byte) {
    // 80 to BF are continuations, C0 and C1 could begin nothing but overlong forms, and F5 upwards
    // would exceed U+10FFFF.
    if (byte < 0xC2 || byte > 0xF4) {
        return {0, 0, 0};
    }
    if (byte <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (byte <= 0xEF) {
        // After E0 a second byte below A0 would encode a value under 0x800, which fits in two
        // bytes; after ED one above 9F would give a surrogate.
        const std::uint8_t low = byte == 0xE0 ? 0xA0 : 0x80;
        const std::uint8_t high = byte == 0xED ? 0x9F : 0xBF;
        return {3, low, high};
    }
    // After F0 a second byte below 90 would encode a value under 0x10000; after F4 one above 8F
    // would pass U+10FFFF.
    const std::uint8_t low = byte == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t high = byte == 0xF4 ? 0x8F : 0xBF;
    return {4, low, high};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The start of the character that ends at `end` (exclusive).
std::size_t previous_char_start(std::string_view text, std::size_t end) {
    // Needs `end` above 0, or the subtraction wraps. The walk stops at index 0 even on a
    // continuation byte, so the caller must check what it finds there.
    std::size_t start = end - 1;
    while (start > 0 && is_continuation(text[start])) {
        --start;
    }
    return start;
}

}  // namespace

// Needs at least one byte. On an error the length covers the bytes accepted so far and leaves out
// the offending one, which the next call looks at afresh: E2 82 78 gives an error of length 2,
// then "x".
Char decode_first(std::string_view bytes) {
    const auto first = static_cast<std::uint8_t>(bytes[0]);
    if (first < 0x80) {
        return {first, 1, true};
    }
    const Lead lead = classify(first);
    if (lead.length == 0) {
        return {REPLACEMENT_CHARACTER, 1, false};
    }
    // Keeps the payload bits of the lead byte: 5, 4 or 3 for lengths 2, 3 and 4. E2 82 AC starts
    // as 2, becomes 0x82, then 0x20AC.
    char32_t value = first & ((1u << (7 - lead.length)) - 1);
    for (std::size_t k = 1; k < lead.length; ++k) {
        if (k >= bytes.size()) {
            return {REPLACEMENT_CHARACTER, k, false};
        }
        const auto byte = static_cast<std::uint8_t>(bytes[k]);
        const bool fits = k == 1 ? byte >= lead.second_low && byte <= lead.second_high
                                 : is_continuation(bytes[k]);
        if (!fits) {
            return {REPLACEMENT_CHARACTER, k, false};
        }
        value = (value << 6) | (byte & 0x3Fu);
    }
    return {value, lead.length, true};
}

bool is_valid(std::string_view bytes) {
    while (!bytes.empty()) {
        const Char c = decode_first(bytes);
        if (!c.well_formed) {
            return false;
        }
        bytes.remove_prefix(c.length);
    }
    return true;
}

// The ranges choose the shortest form: 0xE9 gives C3 (0xC0 | 3) and A9 (0x80 | 0x29).
void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string replace_invalid(std::string_view bytes) {
    std::string text;
    // A first estimate: a mark takes three bytes, so single bad bytes can make the text outgrow
    // it.
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const Char c = decode_first(bytes);
        if (c.well_formed) {
            text.append(bytes.substr(0, c.length));
        } else {
            text += "\xef\xbf\xbd";
        }
        bytes.remove_prefix(c.length);
    }
    return text;
}

std::string ascii_lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        // Bytes of longer sequences lie outside A to Z, so they stay as they are and the length
        // does not change.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

std::string_view trim(std::string_view text) {
    while (!text.empty()) {
        const Char c = decode_first(text);
        if (!is_white_space(c.code_point)) {
            break;
        }
        text.remove_prefix(c.length);
    }
    while (!text.empty()) {
        const std::size_t start = previous_char_start(text, text.size());
        const Char last = decode_first(text.substr(start));
        // The character must reach exactly to the end. In a space followed by a stray 80, the walk
        // back lands on the space, whose length 1 is not the 2 bytes left, so trimming stops and
        // keeps both.
        if (last.length != text.size() - start || !is_white_space(last.code_point)) {
            break;
        }
        text.remove_suffix(text.size() - start);
    }
    return text;
}

std::size_t count_chars(std::string_view text) {
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](char byte) { return !is_continuation(byte); }));
}

std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // `seen` rises at bytes that begin a character, and the cut falls where the first surplus
        // one begins, after all bytes of the one before. With a count of 2, C3 A9 C3 A9 E2 82 AC
        // is cut at index 4.
        if (!is_continuation(text[at]) && seen++ == count) {
            return text.substr(0, at);
        }
    }
    return text;
}

}  // namespace base::utf8
