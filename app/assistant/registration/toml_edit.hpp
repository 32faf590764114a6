#pragma once
// A TOML document kept as the text it was read from and edited in place, so
// that comments, order and layout outside the changed table stay as they
// were. toml++ checks the text before and after every edit; the editor's own
// scanner only finds where items stand, which it can trust on valid text.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace assistant::registration::toml_edit {

// A value written into a new table, in the editor's default form: a string
// in double quotes with escapes, an integer in decimal, an array of strings
// on one line.
using Value = std::variant<std::string, std::int64_t, std::vector<std::string>>;

struct Field {
    std::string key;
    Value value;
};

// What a top-level key holds.
enum class Kind { Absent, Table, InlineTable, Other };

class Document {
public:
    // Fails with the parser's description, line and column included.
    static std::expected<Document, std::string> parse(std::string text);

    const std::string& text() const { return text_; }
    Kind kind_of(std::string_view key) const;
    // Whether `parent` (a table of either form) holds `name`.
    bool contains(std::string_view parent, std::string_view name) const;
    // The string at a path of keys through tables of either form; none when
    // a key is missing or the value is no string.
    std::optional<std::string> string_at(const std::vector<std::string_view>& path) const;

    // Puts `fields` as the table `name` inside the top-level table `parent`,
    // replacing whatever `name` held. A parent of kind `Absent` becomes an
    // implicit table: the new table gets the header "[parent.name]". Inside
    // an inline parent the table is written inline. Fails only when the
    // edited text would not be valid, which is a fault of the editor.
    std::expected<void, std::string> set_table(std::string_view parent, std::string_view name,
                                               const std::vector<Field>& fields);
    // Removes `name` from the top-level table `parent`; false when it was
    // not there.
    std::expected<bool, std::string> remove(std::string_view parent, std::string_view name);

private:
    explicit Document(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// The default text forms, shared by the editor and its tests.
std::string format_key(std::string_view key);
std::string format_value(const Value& value);

}  // namespace assistant::registration::toml_edit
