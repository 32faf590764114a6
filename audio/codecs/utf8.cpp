/*
 * Walks UTF-8 text by character without copying: results are views into the caller's text. Every
 * function relies on decode_at for the character's length and performs no validation, so the input
 * must be valid UTF-8.
 */
#include "audio/codecs/utf8.hpp"

namespace codec::utf8 {
namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Start of the character that ends at `end` (exclusive).
std::size_t previous_char_start(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && is_continuation(static_cast<unsigned char>(text[start]))) {
        --start;
    }
    return start;
}

}  // namespace

char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The shift leaves just the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. For E3 80 80 that gives 3, then 3 << 12 = U+3000.
    char32_t code_point = lead & (0x7F >> length);
    // The size test prevents reading past the end, but `length` still reports the full size
    // announced by the lead.
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
        code_point = (code_point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    return code_point;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 1;
        if (!is_white_space(decode_at(text, begin, length))) {
            break;
        }
        begin += length;
    }
    std::size_t end = text.size();
    // Text made up of blanks has moved `begin` to the end already, so this loop is skipped and the
    // result is empty.
    while (end > begin) {
        const std::size_t start = previous_char_start(text, end);
        std::size_t length = 1;
        if (!is_white_space(decode_at(text, start, length))) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    // A count beyond the text's length returns all of it.
    for (std::size_t n = 0; n < count && at < text.size(); ++n) {
        std::size_t length = 1;
        decode_at(text, at, length);
        at += length;
    }
    return text.substr(0, at);
}

}  // namespace codec::utf8
