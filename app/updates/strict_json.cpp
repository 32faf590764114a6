/*
 * Parses JSON text into a tree through nlohmann's SAX interface, so that a repeated member name or
 * too deep a nesting stops the parse where it occurs. The parser sends its events to a builder
 * that checks them and passes them on to the library's own tree builder, which fills the caller's
 * root value. A callback that returns false ends the parse, and the message it stored becomes the
 * error result.
 */
#include "app/updates/strict_json.hpp"

#include <set>
#include <vector>

#include "base/utf8.hpp"

namespace update {

namespace {

using Value = base::json::Value;
using DomBuilder = nlohmann::detail::json_sax_dom_parser<Value>;

// Our records nest a few levels; anything deeper is not one of them.
constexpr std::size_t DEPTH_LIMIT = 16;

// The reader quotes the token it stopped at, which may be a whole long
// string of the input: keep its start only.
std::string with_short_token(std::string_view message) {
    constexpr std::string_view lead = "; last read: '";
    constexpr std::size_t kept_chars = 40;
    std::size_t start = message.find(lead);
    if (start == std::string_view::npos) {
        return std::string(message);
    }
    start += lead.size();
    std::size_t end = message.find("'; expected", start);
    if (end == std::string_view::npos) {
        // Without a "'; expected" part the token runs to the end of the message, less its closing
        // quote if there is one.
        end = message.ends_with('\'') ? message.size() - 1 : message.size();
    }
    std::string_view token = message.substr(start, end - start);
    std::string_view kept = base::utf8::first_chars(token, kept_chars);
    if (kept.size() == token.size()) {
        return std::string(message);
    }
    // A 100-character token becomes its first 40 characters and "…", followed by the closing quote
    // and whatever came after it.
    return std::string(message.substr(0, start)) + std::string(kept) + "…" +
           std::string(message.substr(end));
}

class StrictBuilder {
public:
    explicit StrictBuilder(Value& root) : builder_(root, false) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(Value::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(Value::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(Value::number_float_t value, const Value::string_t& text) {
        return builder_.number_float(value, text);
    }
    bool string(Value::string_t& value) { return builder_.string(value); }
    bool binary(Value::binary_t& value) { return builder_.binary(value); }
    bool key(Value::string_t& value) {
        // The last set belongs to the innermost open object, so {"a": {"a": 1}} passes while {"a":
        // 1, "a": 2} stops at the second "a".
        if (!names_.back().insert(value).second) {
            return fail("repeated member \"" + value + "\"");
        }
        return builder_.key(value);
    }
    bool start_object(std::size_t size) {
        // Only objects push a set of names, while depth_ counts arrays as well, so the two sizes
        // can differ.
        names_.emplace_back();
        return enter() && builder_.start_object(size);
    }
    bool end_object() {
        names_.pop_back();
        --depth_;
        return builder_.end_object();
    }
    bool start_array(std::size_t size) { return enter() && builder_.start_array(size); }
    bool end_array() {
        --depth_;
        return builder_.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        std::string_view text = error.what();
        // The library prefixes its texts with "[json.exception.parse_error.101] ".
        if (auto end = text.find("] "); text.starts_with('[') && end != std::string_view::npos) {
            text.remove_prefix(end + 2);
        }
        return fail(with_short_token(text));
    }

    const std::string& error() const { return error_; }

private:
    bool enter() {
        // The sixteenth open level still passes and the seventeenth is refused, objects and arrays
        // counted together.
        if (++depth_ > DEPTH_LIMIT) {
            return fail("nested deeper than 16 levels");
        }
        return true;
    }
    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    DomBuilder builder_;
    std::vector<std::set<std::string, std::less<>>> names_;
    std::size_t depth_ = 0;
    std::string error_;
};

}  // namespace

std::expected<Value, std::string> parse_strict_json(std::string_view text) {
    Value root;
    StrictBuilder builder(root);
    try {
        // The library's default strict mode also refuses text after the first complete value.
        if (!Value::sax_parse(text.data(), text.data() + text.size(), &builder)) {
            return std::unexpected(builder.error().empty() ? "invalid JSON" : builder.error());
        }
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
    return root;
}

}  // namespace update
