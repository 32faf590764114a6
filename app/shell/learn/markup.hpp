#pragma once
// The guide markup and the search over guides: "[Label]" names a control,
// "{key:secondary-o}" is a key cap, "{app}" the program's name. Searches
// compare folded texts: lower case, with the accented letters of the seven
// languages taken to their base letter.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/learn/guide.hpp"

namespace shell::learn {

enum class SpanKind : std::uint8_t { Reference = 0, Key = 1 };

// Bytes [start, end) of the display text.
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
    SpanKind kind = SpanKind::Reference;

    friend bool operator==(const Span&, const Span&) = default;
};

struct Markup {
    std::string text;
    std::vector<Span> spans;
};

// U+202F, which stands on either side of a key cap's label.
inline constexpr std::string_view NARROW_SPACE = "\u202F";

// The display text and its marked spans. Brackets are taken literally
// inside; an unmatched "[" or "{key:" and a stray "]" or "}" stay as written.
Markup parse_markup(std::string_view text);

// Full lower case, then the accented letters of the folding table to their
// base letter.
std::string fold(std::string_view text);

// The score of `query` against a title and a body: every word must be found
// (3 for a title word it begins, 2 inside the title, 1 in the body) and a
// title that begins with the whole query adds 2. None: no match, also for a
// query without words.
std::optional<std::uint32_t> find_matches(std::string_view query, std::string_view title,
                                          std::string_view body);

struct GuideMatch {
    std::size_t index = 0;
    std::uint32_t score = 0;
    const Guide* guide = nullptr;
};

// The guides that match, best first; equal scores keep the given order.
std::vector<GuideMatch> search_guides(const std::vector<Guide>& guides, std::string_view query);

// What the search reads of a guide besides its title: the summary, the
// keywords and the display texts of every section, joined by spaces.
std::string searchable_body(const Guide& guide);

// Whether the text holds a character that is not white space.
bool has_query(std::string_view text);

}  // namespace shell::learn
