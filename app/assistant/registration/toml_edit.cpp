/*
 * Edits one named table inside a TOML text while leaving the rest of the text alone. toml++
 * decides whether a text is valid and answers lookups, while the Scanner finds the byte offsets of
 * headers, pairs and inline entries that an edit needs. Setting or removing a table scans the
 * current text, turns the pieces found into replacements by offset, and applies them in one pass.
 * The result is parsed again and replaces the stored text only if it is valid and shows the wanted
 * change, so a failed edit leaves the document as it was.
 */
#include "app/assistant/registration/toml_edit.hpp"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cstddef>
#include <optional>

#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace assistant::registration::toml_edit {
namespace {

using KeyPath = std::vector<std::string>;

// One line-level item of the text: a table header, an array-of-tables
// header or a key/value pair, from the start of its first line to after the
// line break that ends it. Blank and comment lines are not items.
struct Item {
    enum class Type { Header, ArrayHeader, KeyValue };
    Type type;
    KeyPath path;  // headers: the header's key; pairs: the table's key and the pair's
    std::size_t begin;
    std::size_t end;
    // Set for pairs only; headers leave both at 0. The range covers the value alone, without the
    // blanks or the comment that may follow it.
    std::size_t value_begin = 0;
    std::size_t value_end = 0;
};

// Offsets count from the start of the whole text, not from the brace, so slices can be cut
// straight out of the file.
struct InlineEntry {
    KeyPath path;
    std::size_t begin;  // the key's first byte
    std::size_t end;    // after the value
};

struct InlineTable {
    std::vector<InlineEntry> entries;
    std::size_t open;   // the "{"
    std::size_t close;  // the "}"
};

using Scan = std::expected<void, std::string>;

bool is_bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Finds where items stand in text that toml++ has accepted. It decodes keys
// but only skips over values.
class Scanner {
public:
    // Keeps only a view, so the text must outlive the scanner. The items it returns own their keys
    // and hold plain offsets, which fit this exact text alone: after an edit the new text has to
    // be scanned again.
    explicit Scanner(std::string_view text) : text_(text) {}

    // Walks the text item by item and keeps the path of the latest header in `table`, which goes
    // before the key of every pair that follows. After `[servers]`, the pair `ours.b = 2` gets the
    // path servers, ours, b. Pairs above the first header get no prefix.
    std::expected<std::vector<Item>, std::string> items() {
        std::vector<Item> items;
        KeyPath table;
        while (true) {
            // Taken before the indentation is skipped, so that removing an item takes its leading
            // blanks along.
            const std::size_t line_start = at_;
            skip_blanks();
            if (at_end())
                break;
            const char c = peek();
            if (c == '#' || c == '\r' || c == '\n') {
                if (auto done = finish_line(); !done)
                    return std::unexpected(done.error());
                continue;
            }
            auto item = c == '[' ? header(line_start) : pair(line_start, table);
            if (!item)
                return std::unexpected(item.error());
            if (item->type != Item::Type::KeyValue)
                table = item->path;
            items.push_back(std::move(*item));
        }
        return items;
    }

    // Lists the entries of the table whose brace stands at `open` and leaves the position on the
    // closing brace, not after it. A nested inline table is skipped as part of its entry's value
    // and its own entries are not listed. If the text ends early, peek() gives a zero byte, which
    // is neither a key nor a separator, so the result is an error and not an endless loop.
    std::expected<InlineTable, std::string> inline_table(std::size_t open) {
        at_ = open;
        InlineTable table{.entries = {}, .open = open, .close = 0};
        ++at_;
        skip_space_and_comments();
        while (peek() != '}') {
            const std::size_t begin = at_;
            auto path = key();
            if (!path)
                return std::unexpected(path.error());
            skip_blanks();
            if (!expect('='))
                return std::unexpected(fault());
            skip_blanks();
            if (auto done = value(); !done)
                return std::unexpected(done.error());
            table.entries.push_back({std::move(*path), begin, at_});
            skip_space_and_comments();
            if (peek() == ',') {
                ++at_;
                skip_space_and_comments();
            } else if (peek() != '}') {
                return std::unexpected(fault());
            }
        }
        table.close = at_;
        return table;
    }

private:
    bool at_end() const { return at_ >= text_.size(); }
    // Past the end this gives a zero byte, so callers can look ahead without a bounds check. A
    // loop that runs until it meets a certain byte must still test at_end(), or it would never
    // stop.
    char peek(std::size_t ahead = 0) const {
        return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
    }
    bool starts(std::string_view what) const { return text_.substr(at_).starts_with(what); }
    bool expect(char c) {
        if (peek() != c)
            return false;
        ++at_;
        return true;
    }
    std::string fault() const {
        return fmt::format("could not follow the layout of the settings at byte {}", at_);
    }
    void skip_blanks() {
        while (peek() == ' ' || peek() == '\t')
            ++at_;
    }
    void skip_comment() {
        if (peek() != '#')
            return;
        // Stops on the line feed without taking it, because finish_line() expects to find it. The
        // `\r` of a CRLF is taken with the comment.
        while (!at_end() && peek() != '\n')
            ++at_;
    }
    void skip_space_and_comments() {
        while (true) {
            skip_blanks();
            if (peek() == '#') {
                skip_comment();
            } else if (peek() == '\r' || peek() == '\n') {
                ++at_;
            } else {
                return;
            }
        }
    }
    // The rest of a line: blanks, a comment, the line break.
    Scan finish_line() {
        skip_blanks();
        skip_comment();
        if (peek() == '\r')
            ++at_;
        // The last line of a text may lack its line break, so the end counts as one.
        if (at_end())
            return {};
        if (!expect('\n'))
            return std::unexpected(fault());
        return {};
    }

    std::expected<Item, std::string> header(std::size_t line_start) {
        const bool array = peek(1) == '[';
        at_ += array ? 2 : 1;
        skip_blanks();
        auto path = key();
        if (!path)
            return std::unexpected(path.error());
        skip_blanks();
        // The second bracket is asked for only when two opened the header, as in `[[a]]`.
        if (!expect(']') || (array && !expect(']')))
            return std::unexpected(fault());
        if (auto done = finish_line(); !done)
            return std::unexpected(done.error());
        return Item{.type = array ? Item::Type::ArrayHeader : Item::Type::Header,
                    .path = std::move(*path),
                    .begin = line_start,
                    .end = at_};
    }

    std::expected<Item, std::string> pair(std::size_t line_start, const KeyPath& table) {
        auto path = key();
        if (!path)
            return std::unexpected(path.error());
        skip_blanks();
        if (!expect('='))
            return std::unexpected(fault());
        skip_blanks();
        const std::size_t value_begin = at_;
        if (auto done = value(); !done)
            return std::unexpected(done.error());
        const std::size_t value_end = at_;
        if (auto done = finish_line(); !done)
            return std::unexpected(done.error());
        // The stored path is absolute, so a dotted key and a key under a header compare equal:
        // `servers.ours = 1` at the top and `ours = 1` under `[servers]` both give servers, ours.
        KeyPath full = table;
        full.insert(full.end(), path->begin(), path->end());
        return Item{.type = Item::Type::KeyValue,
                    .path = std::move(full),
                    .begin = line_start,
                    .end = at_,
                    .value_begin = value_begin,
                    .value_end = value_end};
    }

    // Reads a dotted key into its decoded parts, so `servers . "ours"` and `servers.ours` give the
    // same path. Blanks after the last part are taken too.
    std::expected<KeyPath, std::string> key() {
        KeyPath path;
        while (true) {
            auto part = key_part();
            if (!part)
                return std::unexpected(part.error());
            path.push_back(std::move(*part));
            skip_blanks();
            if (peek() != '.')
                return path;
            ++at_;
            skip_blanks();
        }
    }

    std::expected<std::string, std::string> key_part() {
        if (peek() == '"')
            return basic_string();
        if (peek() == '\'')
            return literal_string();
        const std::size_t begin = at_;
        while (is_bare_key_char(peek()))
            ++at_;
        // No bare character at all means that there is no key here; going on would yield an empty
        // part that the text does not hold.
        if (at_ == begin)
            return std::unexpected(fault());
        return std::string(text_.substr(begin, at_ - begin));
    }

    std::expected<char32_t, std::string> hex_escape(std::size_t digits) {
        char32_t c = 0;
        for (std::size_t k = 0; k < digits; ++k) {
            const auto v = base::hex_digit(peek());
            if (!v) {
                return std::unexpected(fault());
            }
            c = c * 16 + *v;
            ++at_;
        }
        return c;
    }

    // A one-line basic string, decoded.
    std::expected<std::string, std::string> basic_string() {
        ++at_;
        std::string out;
        // A raw line feed ends the loop as well, and the closing quote is then found missing, so a
        // broken string cannot swallow the lines below it.
        while (!at_end() && peek() != '"' && peek() != '\n') {
            if (peek() != '\\') {
                out += text_[at_++];
                continue;
            }
            ++at_;
            const char e = peek();
            ++at_;
            switch (e) {
                case 'b':
                    out += '\b';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case 'u':
                case 'U': {
                    auto c = hex_escape(e == 'u' ? 4 : 8);
                    if (!c)
                        return std::unexpected(c.error());
                    base::utf8::append(out, *c);
                    break;
                }
                default:
                    return std::unexpected(fault());
            }
        }
        if (!expect('"'))
            return std::unexpected(fault());
        return out;
    }

    std::expected<std::string, std::string> literal_string() {
        ++at_;
        const std::size_t begin = at_;
        // A backslash is an ordinary character between single quotes, so the bytes are copied as
        // they stand.
        while (!at_end() && peek() != '\'' && peek() != '\n')
            ++at_;
        const std::size_t end = at_;
        if (!expect('\''))
            return std::unexpected(fault());
        return std::string(text_.substr(begin, end - begin));
    }

    // Skips a multi-line string from its opening quotes. Up to two quotes
    // may stand right before the closing three.
    Scan multi_line_string(char quote, bool escapes) {
        at_ += 3;
        while (!at_end()) {
            // Steps over the backslash together with the byte after it, so that an escaped quote
            // does not count towards the closing three.
            if (escapes && peek() == '\\') {
                at_ += 2;
            } else if (peek() == quote && peek(1) == quote && peek(2) == quote) {
                // With `'''''` at the end, `run` grows to 5: two quotes belong to the string and
                // three close it. Stopping at the first three would leave two stray quotes for the
                // caller to trip over.
                std::size_t run = 3;
                while (run < 5 && peek(run) == quote)
                    ++run;
                at_ += run;
                return {};
            } else {
                ++at_;
            }
        }
        return std::unexpected(fault());
    }

    // Moves past one value and stops right after it; array() and inline_table() call back here for
    // nested values. Triple quotes are tested first, because `"""` would otherwise be read as an
    // empty string with a stray quote behind it.
    Scan value() {
        switch (peek()) {
            case '"':
                if (starts("\"\"\""))
                    return multi_line_string('"', true);
                if (auto s = basic_string(); !s)
                    return std::unexpected(s.error());
                return {};
            case '\'':
                if (starts("'''"))
                    return multi_line_string('\'', false);
                if (auto s = literal_string(); !s)
                    return std::unexpected(s.error());
                return {};
            case '[':
                return array();
            case '{': {
                auto table = inline_table(at_);
                if (!table)
                    return std::unexpected(table.error());
                // inline_table() stops on the brace, so one more step is needed to get past the
                // value.
                at_ = table->close + 1;
                return {};
            }
            default:
                return scalar();
        }
    }

    Scan array() {
        ++at_;
        // The closing bracket is tested both before and after a value, which admits the empty
        // array and a comma after the last element.
        while (true) {
            skip_space_and_comments();
            if (expect(']'))
                return {};
            if (auto done = value(); !done)
                return done;
            skip_space_and_comments();
            if (expect(']'))
                return {};
            if (!expect(','))
                return std::unexpected(fault());
        }
    }

    // Numbers, booleans, dates and times; a date may be followed by a time
    // after one space.
    Scan scalar() {
        const std::size_t begin = at_;
        // Commas and closing brackets end a word too, so in `[1, 2]` the last number stops before
        // the bracket.
        const auto run = [&] {
            while (!at_end() &&
                   std::string_view(" \t\r\n,]}#").find(peek()) == std::string_view::npos) {
                ++at_;
            }
        };
        run();
        const std::string_view word = text_.substr(begin, at_ - begin);
        // In `1979-05-27 07:32:00` the first run stops after ten characters. The dashes at 4 and 7
        // and the digit after the space show that a time follows, so a second run takes it. In
        // `1979-05-27 # c` no digit follows the space and the value ends there. The size is tested
        // first because the two index reads depend on it.
        const bool date = word.size() == 10 && word[4] == '-' && word[7] == '-';
        if (date && peek() == ' ' && is_digit(peek(1))) {
            ++at_;
            run();
        }
        if (at_ == begin)
            return std::unexpected(fault());
        return {};
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Compares whole key parts: servers.ours is a prefix of itself and of servers.ours.sub, but not of
// servers.ours2.
bool starts_with(const KeyPath& path, const KeyPath& prefix) {
    return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// Replaces the bytes from `begin` up to but not including `end`; an empty replacement removes
// them.
struct Edit {
    std::size_t begin;
    std::size_t end;
    std::string replacement;
};

// One pass over the text, so that many edits stay linear in its size.
// Edits do not overlap; an insertion at the start of a removal goes after it.
std::string apply_edits(std::string_view text, std::vector<Edit> edits) {
    std::ranges::stable_sort(edits, [](const Edit& a, const Edit& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (const Edit& edit : edits) {
        // An edit that starts inside the one just applied is dropped whole. Otherwise the unsigned
        // `edit.begin - at` would wrap round to a huge length and text would be copied twice.
        if (edit.begin < at)
            continue;  // overlapping: the check of the result fails
        out.append(text.substr(at, edit.begin - at));
        out += edit.replacement;
        at = edit.end;
    }
    out.append(text.substr(at));
    return out;
}

// Turns the exception thrown by toml++ into an error value and adds the line and column, so the
// callers here need no try block.
std::expected<toml::table, std::string> parse_table(std::string_view text) {
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& error) {
        return std::unexpected(fmt::format("{} at line {} column {}", error.description(),
                                           error.source().begin.line, error.source().begin.column));
    }
}

// The start of the blank line right before `begin`, or `begin`: a table
// removed from between two others takes one separating blank line along
// (when a blank line or the end follows it, so that comments stay apart).
std::size_t with_blank_line_before(std::string_view text, std::size_t begin) {
    if (begin == 0 || text[begin - 1] != '\n')
        return begin;
    // In `x\n\n[a]` the header begins at 3. Going back over one line feed gives 2, and the byte
    // before it is a line feed as well, so 2 is returned and the empty line goes with the table.
    std::size_t start = begin - 1;
    while (start > 0 &&
           (text[start - 1] == ' ' || text[start - 1] == '\t' || text[start - 1] == '\r')) {
        --start;
    }
    if (start > 0 && text[start - 1] == '\n')
        return start;
    // At 0 the blank line is the first of the text. Anywhere else the line before holds something,
    // and the removal must start at the header itself.
    return start == 0 ? 0 : begin;
}

// Whether the line at `at` is blank, or the text ends there.
bool blank_line_at(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r'))
        ++at;
    return at == text.size() || text[at] == '\n';
}

// The end of a header's section: after its last pair, or after the header.
std::size_t section_end(const std::vector<Item>& items, std::size_t header, std::size_t& next) {
    // `next` receives the index of the following header, or the item count if there is none.
    // Comments between the pairs lie inside the section, while those after its last pair stay
    // outside and survive a removal.
    next = header + 1;
    while (next < items.size() && items[next].type == Item::Type::KeyValue)
        ++next;
    return items[next - 1].end;
}

struct Removal {
    std::vector<Edit> edits;
    std::optional<Edit> in_place;             // the section of the table's own header
    std::optional<std::size_t> after_family;  // after the parent's last section
};

// Collects the pieces of `target`, which may be spread over dotted pairs, its own header,
// sub-tables and arrays of tables. With `keep_place`, the first plain header of exactly that name
// is set apart in `in_place` and is not among `edits`, so the caller has to add it.
Removal find_removal(std::string_view text, const std::vector<Item>& items, const KeyPath& target,
                     bool keep_place) {
    Removal removal;
    const KeyPath parent{target.front()};
    std::size_t at = 0;
    while (at < items.size()) {
        const Item& item = items[at];
        if (item.type == Item::Type::KeyValue) {
            if (starts_with(item.path, target))
                removal.edits.push_back({item.begin, item.end, {}});
            ++at;
            continue;
        }
        std::size_t next = 0;
        const std::size_t end = section_end(items, at, next);
        // Each later section of the parent overwrites `after_family`, so the last one counts. Only
        // one item is passed here, not the whole section.
        if (!starts_with(item.path, target)) {
            // Its pairs are looked at one by one: dotted keys may name ours.
            if (starts_with(item.path, parent))
                removal.after_family = end;
            ++at;
            continue;
        }
        if (keep_place && !removal.in_place && item.type == Item::Type::Header &&
            item.path == target) {
            removal.in_place = Edit{item.begin, end, {}};
        } else {
            // With a blank line on both sides, the one before goes and the one after stays. If a
            // comment or header follows directly, the blank line before is kept, since it is the
            // only thing that sets the neighbours apart.
            const bool blank_after = blank_line_at(text, end);
            removal.edits.push_back(
                {blank_after ? with_blank_line_before(text, item.begin) : item.begin, end, {}});
        }
        // The pairs below went with their header; visiting them too would produce edits that
        // overlap it.
        at = next;
    }
    return removal;
}

std::string inline_form(const std::vector<Field>& fields) {
    std::string out = "{ ";
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k > 0)
            out += ", ";
        out += format_key(fields[k].key) + " = " + format_value(fields[k].value);
    }
    return out + " }";
}

// A field takes exactly one line, since format_value() escapes line breaks inside strings.
// with_line_breaks_of() relies on this: the line feeds it meets are ends of lines and never part
// of a value.
std::string section_form(std::string_view parent, std::string_view name,
                         const std::vector<Field>& fields) {
    std::string out = "[" + format_key(parent) + "." + format_key(name) + "]\n";
    for (const Field& field : fields) {
        out += format_key(field.key) + " = " + format_value(field.value) + "\n";
    }
    return out;
}

// New lines end as the file's lines do.
std::string with_line_breaks_of(std::string_view text, std::string lines) {
    // A single CRLF anywhere in the text is enough to choose that form for the new lines; existing
    // lines are not converted.
    if (text.find("\r\n") == std::string_view::npos)
        return lines;
    std::string out;
    for (const char c : lines) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Stops at the first header, because the pairs after it belong to a table. A dotted `key.x = 1`
// has a path of two parts and does not match `key`.
const Item* top_level_pair(const std::vector<Item>& items, std::string_view key) {
    for (const Item& item : items) {
        if (item.type != Item::Type::KeyValue)
            return nullptr;
        if (item.path.size() == 1 && item.path.front() == key)
            return &item;
    }
    return nullptr;
}

// The top-level pair `key` whose value is an inline table, and that table.
struct InlinePair {
    // Points into the caller's items, which must stay alive and unchanged while this is in use.
    const Item* pair;
    InlineTable table;
};

std::expected<InlinePair, std::string> inline_pair(std::string_view text,
                                                   const std::vector<Item>& items,
                                                   std::string_view key) {
    const Item* pair = top_level_pair(items, key);
    if (pair == nullptr)
        return std::unexpected(std::string("could not find the inline table"));
    // The scan starts at the brace but runs over the same text, so the entries' offsets can be
    // used with `text` directly.
    auto table = Scanner(text).inline_table(pair->value_begin);
    if (!table)
        return std::unexpected(table.error());
    return InlinePair{pair, std::move(*table)};
}

// Rewrites the entries of an inline table: `keep` says which stay, and
// `added` (when not empty) takes the place of the first one dropped, or
// goes last. The separators the file had between kept entries stay.
std::string rewrite_inline(std::string_view text, const InlineTable& table,
                           const std::vector<bool>& keep, std::optional<std::size_t> place,
                           const std::string& added) {
    std::vector<std::string> parts;
    std::vector<std::string> separators;  // the text after each part
    for (std::size_t k = 0; k < table.entries.size(); ++k) {
        const InlineEntry& entry = table.entries[k];
        const bool last = k + 1 == table.entries.size();
        // A separator belongs to the entry before it and is dropped with it. In `{ a = 1, ours =
        // 2, b = 3 }`, dropping `ours` leaves `a = 1` with its own `, ` and then `b = 3`. The last
        // entry gets a plain `, ` in case a new one follows it.
        const std::string separator =
            last ? ", "
                 : std::string(text.substr(entry.end, table.entries[k + 1].begin - entry.end));
        if (keep[k]) {
            parts.emplace_back(text.substr(entry.begin, entry.end - entry.begin));
        } else if (place == k) {
            // Only the first dropped entry is at `place`. Further ones, such as `ours.b` after
            // `ours.a`, are passed over, so the new table is written once.
            parts.push_back(added);
        } else {
            continue;
        }
        separators.push_back(separator);
    }
    // For a removal `added` is empty, so nothing is appended and the dropped entries simply
    // disappear.
    if (!added.empty() && !place) {
        parts.push_back(added);
        separators.emplace_back(", ");
    }
    if (parts.empty())
        return "{}";
    std::string lead = "{ ";
    std::string trail = " }";
    // Keeps the file's own spacing, line breaks and comments next to the braces. The trailing
    // slice runs through the closing brace, hence the `+ 1`, and would include a comma after the
    // last entry.
    if (!table.entries.empty()) {
        lead = std::string(text.substr(table.open, table.entries.front().begin - table.open));
        trail = std::string(
            text.substr(table.entries.back().end, table.close + 1 - table.entries.back().end));
    }
    std::string out = lead;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        out += parts[k];
        if (k + 1 < parts.size())
            out += separators[k];
    }
    return out + trail;
}

}  // namespace

std::string format_key(std::string_view key) {
    // all_of() is true for an empty key, yet such a key cannot be written bare, so emptiness is
    // tested first and gives `""`.
    if (!key.empty() && std::ranges::all_of(key, is_bare_key_char))
        return std::string(key);
    return format_value(std::string(key));
}

std::string format_value(const Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return std::to_string(*number);
    if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
        std::string out = "[";
        for (std::size_t k = 0; k < list->size(); ++k) {
            if (k > 0)
                out += ", ";
            out += format_value((*list)[k]);
        }
        return out + "]";
    }
    std::string out = "\"";
    for (const char c : std::get<std::string>(value)) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    out += fmt::format("\\u{:04X}", static_cast<unsigned char>(c));
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// The parsed tree serves only as a check and is thrown away; the document keeps the text as given,
// and later lookups parse it again.
std::expected<Document, std::string> Document::parse(std::string text) {
    if (auto table = parse_table(text); !table)
        return std::unexpected(table.error());
    return Document(std::move(text));
}

Kind Document::kind_of(std::string_view key) const {
    auto table = parse_table(text_);
    if (!table)
        return Kind::Absent;
    const toml::node* node = table->get(key);
    if (node == nullptr)
        return Kind::Absent;
    if (const toml::table* inner = node->as_table()) {
        // The two kinds need different edits: an inline table is rewritten within its braces,
        // while other tables are edited line by line.
        return inner->is_inline() ? Kind::InlineTable : Kind::Table;
    }
    return Kind::Other;
}

// Any value under that name counts, not only a table. A missing parent gives an empty view, which
// converts to false.
bool Document::contains(std::string_view parent, std::string_view name) const {
    auto table = parse_table(text_);
    return table && (*table)[parent][name];
}

std::optional<std::string> Document::string_at(const std::vector<std::string_view>& path) const {
    auto table = parse_table(text_);
    if (!table)
        return std::nullopt;
    toml::node_view<const toml::node> node{*table};
    // Stepping into a missing key or into something that is not a table gives an empty view, so
    // the walk needs no checks and ends in nullopt. A value that is not a string ends the same
    // way.
    for (const std::string_view key : path)
        node = node[key];
    return node.value<std::string>();
}

std::expected<void, std::string> Document::set_table(std::string_view parent, std::string_view name,
                                                     const std::vector<Field>& fields) {
    auto items = Scanner(text_).items();
    if (!items)
        return std::unexpected(items.error());
    std::string edited;
    if (kind_of(parent) == Kind::InlineTable) {
        auto found = inline_pair(text_, *items, parent);
        if (!found)
            return std::unexpected(found.error());
        const Item* pair = found->pair;
        const InlineTable* table = &found->table;
        std::vector<bool> keep;
        std::optional<std::size_t> place;
        for (std::size_t k = 0; k < table->entries.size(); ++k) {
            // Only the first part of the key is compared, so a dotted entry such as `ours.a = 1`
            // counts as a piece of the table.
            const bool ours = table->entries[k].path.front() == name;
            keep.push_back(!ours);
            if (ours && !place)
                place = k;
        }
        const std::string added = format_key(name) + " = " + inline_form(fields);
        edited = apply_edits(text_, {{pair->value_begin, pair->value_end,
                                      rewrite_inline(text_, *table, keep, place, added)}});
    } else {
        const KeyPath target{std::string(parent), std::string(name)};
        Removal removal = find_removal(text_, *items, target, true);
        if (removal.in_place) {
            removal.in_place->replacement =
                with_line_breaks_of(text_, section_form(parent, name, fields));
            // Its place in the list does not matter, as apply_edits() sorts by offset. The other
            // pieces go in the same pass.
            removal.edits.push_back(*removal.in_place);
            edited = apply_edits(text_, std::move(removal.edits));
        } else {
            // The place of the new table is found in what is left once the
            // old pieces are gone.
            edited = apply_edits(text_, std::move(removal.edits));
            // The removal has shifted the text, so offsets from the first scan no longer fit.
            auto left = Scanner(edited).items();
            if (!left)
                return std::unexpected(left.error());
            // Nothing of the target is left by now, so this call serves only to find the end of
            // the parent's last section. If the parent has no section, the table goes to the end
            // of the text.
            const std::size_t at =
                find_removal(edited, *left, target, false).after_family.value_or(edited.size());
            std::string lines;
            // The first break ends a last line that has none, the second makes the blank line
            // before the header. An empty text gets neither and starts with the header.
            if (at > 0 && edited[at - 1] != '\n')
                lines = "\n";
            if (at > 0)
                lines += "\n";
            lines += section_form(parent, name, fields);
            edited.insert(at, with_line_breaks_of(text_, lines));
        }
    }
    auto check = parse_table(edited);
    if (!check)
        return std::unexpected("the edited settings would not be valid (" + check.error() + ")");
    // A text can be valid and still lack the table, so its presence is tested separately before
    // the new text is stored.
    if (!(*check)[parent][name].is_table()) {
        return std::unexpected(std::string("the edited settings lost the new table"));
    }
    text_ = std::move(edited);
    return {};
}

// Gives true after a removal and false when there was nothing to remove; the text is then left
// untouched. An error also leaves it untouched.
std::expected<bool, std::string> Document::remove(std::string_view parent, std::string_view name) {
    if (!contains(parent, name))
        return false;
    auto items = Scanner(text_).items();
    if (!items)
        return std::unexpected(items.error());
    std::string edited;
    if (kind_of(parent) == Kind::InlineTable) {
        auto found = inline_pair(text_, *items, parent);
        if (!found)
            return std::unexpected(found.error());
        const Item* pair = found->pair;
        const InlineTable* table = &found->table;
        std::vector<bool> keep;
        // Entries that share the first key part are dropped together. Without a place or an added
        // text, rewrite_inline() only closes the gaps, and gives `{}` if none is kept.
        for (const InlineEntry& entry : table->entries)
            keep.push_back(entry.path.front() != name);
        edited = apply_edits(text_, {{pair->value_begin, pair->value_end,
                                      rewrite_inline(text_, *table, keep, std::nullopt, {})}});
    } else {
        const KeyPath target{std::string(parent), std::string(name)};
        // Without `keep_place`, the section of the table's own header is among the edits too, so
        // they cover the whole table.
        edited = apply_edits(text_, find_removal(text_, *items, target, false).edits);
    }
    auto check = parse_table(edited);
    if (!check)
        return std::unexpected("the edited settings would not be valid (" + check.error() + ")");
    // Catches a piece that the scan did not match: if anything still answers to the name, the edit
    // is given up.
    if ((*check)[parent][name])
        return std::unexpected(std::string("the table could not be removed"));
    text_ = std::move(edited);
    return true;
}

}  // namespace assistant::registration::toml_edit
