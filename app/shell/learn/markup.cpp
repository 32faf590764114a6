/*
 * Turns guide markup into plain text with marked spans, and ranks guides against a typed query.
 * search_guides collects each guide's text through parse_markup, and find_matches folds query,
 * title and body in the same way before comparing them, so case and the listed accents make no
 * difference. The helpers walk UTF-8 by character and return views into the text they are given,
 * so that text has to outlive the views.
 */
#include "app/shell/learn/markup.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <utility>

#include "app/services/app_info.hpp"
#include "app/ui/components/kbd/kbd.hpp"

namespace shell::learn {
namespace {

constexpr std::string_view KEY_PREFIX = "{key:";
constexpr std::string_view APP_PLACEHOLDER = "{app}";

// The accented letters folded to a base letter; no other letter is.
struct FoldRow {
    char base;
    std::u32string_view letters;
};
constexpr std::array<FoldRow, 14> FOLDING{{
    {'a', U"àáâãäåăą"},
    {'c', U"çćč"},
    {'d', U"ď"},
    {'e', U"èéêëęě"},
    {'i', U"ìíîï"},
    {'l', U"ĺľł"},
    {'n', U"ñńň"},
    {'o', U"òóôõöøő"},
    {'r', U"ř"},
    {'s', U"śşšș"},
    {'t', U"ţťț"},
    {'u', U"ùúûüůű"},
    {'y', U"ýÿ"},
    {'z', U"źżž"},
}};

// Expects a small letter, because the table lists no capitals; fold lowers the text first, so "É"
// becomes "é" and then "e". A letter outside the table, such as "ß", comes back unchanged.
UChar32 fold_letter(UChar32 c) {
    if (c < 0x80) {
        return c;
    }
    for (const FoldRow& row : FOLDING) {
        if (row.letters.find(static_cast<char32_t>(c)) != std::u32string_view::npos) {
            return row.base;
        }
    }
    return c;
}

// Calls visit(code point, byte offset, byte length) for each character.
template <class Visit>
void each_char(std::string_view text, Visit&& visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        // The macro moves `i` past the character, and past malformed bytes too, so the loop ends
        // on any input. For malformed bytes `c` is negative, and visitors must cope with that.
        U8_NEXT(bytes, i, length, c);
        visit(c, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    }
}

// The runs of `text` between characters for which `separates` is true.
template <class Separates>
std::vector<std::string_view> runs(std::string_view text, Separates&& separates) {
    std::vector<std::string_view> out;
    std::optional<std::size_t> begin;
    each_char(text, [&](UChar32 c, std::size_t at, std::size_t) {
        if (separates(c)) {
            if (begin) {
                out.push_back(text.substr(*begin, at - *begin));
                begin.reset();
            }
        } else if (!begin) {
            begin = at;
        }
    });
    // A run that reaches the end of the text has no separator to close it, so it is added here: "
    // ab c" gives "ab" in the loop and "c" now.
    if (begin) {
        out.push_back(text.substr(*begin));
    }
    return out;
}

bool is_white(UChar32 c) {
    return u_isUWhiteSpace(c) != 0;
}

std::string_view trim_white(std::string_view text) {
    const std::vector<std::string_view> words = runs(text, is_white);
    if (words.empty()) {
        return {};
    }
    // The first and last words are views into the same text, so the range between them keeps the
    // inner white space: " a  b " gives "a  b".
    const char* first = words.front().data();
    const char* last = words.back().data() + words.back().size();
    return {first, static_cast<std::size_t>(last - first)};
}

}  // namespace

Markup parse_markup(std::string_view text) {
    Markup out;
    out.text.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        if (rest.front() == '[') {
            // Span offsets are bytes in the output, not in the source: "See [Export] now" becomes
            // "See Export now" with a span from 4 to 10. Without a closing bracket the "[" falls
            // through and is copied as ordinary text.
            if (const std::size_t close = rest.find(']', 1); close != std::string_view::npos) {
                const std::size_t start = out.text.size();
                out.text.append(rest.substr(1, close - 1));
                out.spans.push_back({start, out.text.size(), SpanKind::Reference});
                i += close + 1;
                continue;
            }
        } else if (rest.starts_with(KEY_PREFIX)) {
            if (const std::size_t close = rest.find('}', KEY_PREFIX.size());
                close != std::string_view::npos) {
                // The start is taken before the first narrow space and the end after the second,
                // so both spaces belong to the key's span.
                const std::size_t start = out.text.size();
                out.text.append(NARROW_SPACE);
                out.text.append(ui::components::kbd::format_keystroke(
                    rest.substr(KEY_PREFIX.size(), close - KEY_PREFIX.size())));
                out.text.append(NARROW_SPACE);
                out.spans.push_back({start, out.text.size(), SpanKind::Key});
                i += close + 1;
                continue;
            }
        } else if (rest.starts_with(APP_PLACEHOLDER)) {
            out.text.append(services::app().name);
            i += APP_PLACEHOLDER.size();
            continue;
        }
        // Copying single bytes keeps longer characters whole, because the marks begin with ASCII
        // bytes, which never occur inside a multi-byte UTF-8 character.
        out.text.push_back(rest.front());
        ++i;
    }
    return out;
}

std::string fold(std::string_view text) {
    icu::UnicodeString lower = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The root locale makes the result independent of the user's language; Turkish rules, for one,
    // would lower "I" to a dotless letter.
    lower.toLower(icu::Locale::getRoot());
    std::string out;
    out.reserve(text.size());
    for (std::int32_t i = 0; i < lower.length(); i = lower.moveIndex32(i, 1)) {
        UChar32 c = fold_letter(lower.char32At(i));
        std::array<std::uint8_t, U8_MAX_LENGTH> bytes{};
        std::int32_t n = 0;
        UBool failed = false;
        U8_APPEND(bytes.data(), n, U8_MAX_LENGTH, c, failed);
        out.append(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(n));
    }
    return out;
}

std::optional<std::uint32_t> find_matches(std::string_view query, std::string_view title,
                                          std::string_view body) {
    const std::string folded_query = fold(query);
    const std::vector<std::string_view> words = runs(folded_query, is_white);
    if (words.empty()) {
        return std::nullopt;
    }
    const std::string folded_title = fold(title);
    const std::string folded_body = fold(body);
    const std::vector<std::string_view> title_words =
        runs(folded_title, [](UChar32 c) { return u_isalnum(c) == 0; });
    std::uint32_t score = 0;
    for (std::string_view word : words) {
        // Each word counts once, at its best place, and a word found nowhere rejects the guide.
        // For the title "Add a fade", the query "add a" scores 3 + 3, and 2 more below because the
        // title starts with the whole query, so 8; "add fa" scores 6.
        if (std::ranges::any_of(title_words,
                                [&](std::string_view t) { return t.starts_with(word); })) {
            score += 3;
        } else if (folded_title.find(word) != std::string::npos) {
            score += 2;
        } else if (folded_body.find(word) != std::string::npos) {
            score += 1;
        } else {
            return std::nullopt;
        }
    }
    if (folded_title.starts_with(fold(trim_white(query)))) {
        score += 2;
    }
    return score;
}

std::string searchable_body(const Guide& guide) {
    std::string body = *guide.summary;
    body.append(" ").append(*guide.keywords);
    for (const Section& section : guide.sections) {
        for (const SharedText& text : section.texts) {
            // The space keeps the last word of one text from running into the first of the next.
            body.append(" ").append(parse_markup(*text).text);
        }
    }
    return body;
}

std::vector<GuideMatch> search_guides(const std::vector<Guide>& guides, std::string_view query) {
    std::vector<GuideMatch> matches;
    for (std::size_t i = 0; i < guides.size(); ++i) {
        if (auto score = find_matches(query, *guides[i].title, searchable_body(guides[i]))) {
            // The match points into `guides`, so the caller's vector must stay alive and unchanged
            // while the matches are used.
            matches.push_back({i, *score, &guides[i]});
        }
    }
    // The stable sort leaves guides with equal scores in the order of the list.
    std::ranges::stable_sort(
        matches, [](const GuideMatch& a, const GuideMatch& b) { return a.score > b.score; });
    return matches;
}

bool has_query(std::string_view text) {
    return !runs(text, is_white).empty();
}

}  // namespace shell::learn
