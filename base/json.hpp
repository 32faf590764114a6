#pragma once
// The JSON tree that every stored record is read from and written to, with
// the shared value readers and the reading errors they give.
//
// Objects keep their members in insertion order and hold each name once; a
// name repeated in parsed text keeps its first position and its last value.
// Numbers keep the kind the parser found: non-negative integer (unsigned
// 64-bit), negative integer (signed 64-bit) or floating point.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/expected.hpp"

namespace base::json {

using Value = nlohmann::ordered_json;

enum class ErrorKind {
    Syntax,       // the text is not JSON
    TooDeep,      // arrays and objects nest deeper than the parser allows
    MissingKey,   // a required key is absent
    RepeatedKey,  // a recognised key occurs twice in one object
    WrongType,    // a value of a JSON type the field cannot take
    BadValue,     // a value of the right type that the field cannot hold
    UnknownName,  // a name that is not one of the allowed names
    WrongLength,  // an array form with too few or too many values
    TooMany,      // a list over its limit, refused while the text is read
};

struct Error {
    ErrorKind kind;
    std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

// Outside input must not be able to exhaust the stack of the recursive tree
// operations (printing, copying, comparing), so parsing refuses deeper trees.
inline constexpr std::size_t DEFAULT_DEPTH_LIMIT = 128;

// How a list with a limit is counted: each list on its own, or all the lists
// the path matches together, and with them those of every other limit
// counted across lists with the same message.
enum class Counted { EachList, AcrossLists };

// A limit on the values of the arrays found at `path`: the keys from the root,
// where "*" stands for any key or array position. A text over the limit is
// refused with `message` (kind TooMany) as soon as the list passes it, so no
// list grows past its limit plus one.
struct ListLimit {
    std::span<const std::string_view> path;
    std::size_t max_values;
    std::string_view message;
    Counted counted = Counted::EachList;
};

// What a name repeated in one object means: the first position with the last
// value (stored documents), or a fault (messages from another process).
enum class Duplicates : std::uint8_t { KeepLast, Refuse };

// What a reader does with the members of a record that it does not know.
enum class Unknown : std::uint8_t { Skip, Keep };

// The objects at `path` (as for list limits) are records whose members are
// `known`. Their other members are never built: skipped while the text is
// read, or, where the record keeps them, held as text when they are arrays
// or objects (scalars cost no more than their text).
struct RecordShape {
    std::span<const std::string_view> path;
    std::span<const std::string_view> known;
    Unknown unknown = Unknown::Skip;
};

struct ParseOptions {
    std::size_t depth_limit = DEFAULT_DEPTH_LIMIT;
    std::span<const ListLimit> list_limits;  // at most 64
    Duplicates duplicates = Duplicates::KeepLast;
    std::span<const RecordShape> records = {};  // at most 64
    // The arrays at these paths are held as their compact text, printed as
    // they are read, and `read_list` reads them one element at a time, so a
    // long list of small records never stands as a tree (at most 64).
    std::span<const std::span<const std::string_view>> held_lists = {};
    // The most unknown members that records keep, counted over the whole
    // text; those past it are skipped as the members of a record that keeps
    // none, so that a text of countless unknown keys costs no more than its
    // known ones.
    std::size_t max_kept_members = std::numeric_limits<std::size_t>::max();
};

// A held text is a value kept as its compact JSON text: a binary value of
// this subtype, which the printers write as it stands.
inline constexpr std::uint64_t HELD_TEXT = 0x4a534f4e;

bool is_held_text(const Value& value);
std::string_view held_text(const Value& value);

// Reads a held array one element at a time, each element built alone; the
// first failure of `take` ends the reading and is the result.
Result<void> for_each_held_element(const Value& held,
                                   const std::function<Result<void>(const Value&)>& take);

// Parsing takes linear time, also for objects with many members or many
// repeated keys. A NUL byte is refused wherever it stands.
Result<Value> parse(std::string_view text, const ParseOptions& options);
Result<Value> parse(std::string_view text, std::size_t depth_limit = DEFAULT_DEPTH_LIMIT,
                    Duplicates duplicates = Duplicates::KeepLast);

// How deep arrays and objects nest in the value: 0 for a number or a
// string, 1 for a flat array or object. Not recursive.
std::size_t nesting_depth(const Value& value);

// Compact text, and the two-space indented text that stored documents use.
std::string to_text(const Value& value);
std::string to_pretty_text(const Value& value);

// Removes a member of an object; the last member takes its place. Returns the
// removed value, or none when the object has no such member. (Value::erase
// shifts the later members instead: stored documents use this rule.)
std::optional<Value> remove(Value& object, std::string_view key);

// Adds a member at the end without looking for the key, which the object
// must not hold yet (a table's keys, a map's). Linear in nothing but the
// member.
void append_member(Value& object, std::string_view key, Value member);

// Adds the members of `extra` after those of `object`; a key both hold keeps
// its place in `object` and takes the value from `extra`. Linear in the
// members of both.
void append_members(Value& object, const Value& extra);

// --- reading errors --------------------------------------------------------

// Error texts quote at most this many characters of a value from outside.
inline constexpr std::size_t QUOTED_CHARS = 100;

// The text, or its first `quoted_chars` characters followed by "…".
std::string quote_cut(std::string_view text);

// What a value is, for error texts: "null", "boolean `true`", "integer `5`",
// "floating point `10.0`", "string \"abc\"", "array", "object".
std::string describe(const Value& value);

Error missing_key(std::string_view key);
Error repeated_key(std::string_view key);
Error wrong_type(const Value& found, std::string_view expected);
Error bad_value(const Value& found, std::string_view expected);
Error bad_value(std::string message);
Error unknown_name(std::string_view name, std::span<const std::string_view> names);
Error wrong_length(std::size_t found, std::string_view expected);

// --- value readers ---------------------------------------------------------

Result<std::uint32_t> read_u32(const Value& value);
Result<std::uint64_t> read_u64(const Value& value);
Result<std::size_t> read_count(const Value& value);
Result<std::int64_t> read_i64(const Value& value);
Result<float> read_f32(const Value& value);
Result<double> read_f64(const Value& value);
Result<bool> read_bool(const Value& value);
Result<std::string> read_string(const Value& value);

// The element type a reader gives, for the list and optional readers.
template <class Reader>
using ReadType = typename std::invoke_result_t<Reader&, const Value&>::value_type;

template <class Reader>
Result<std::vector<ReadType<Reader>>> read_list(const Value& value, Reader&& read_element) {
    if (is_held_text(value)) {
        std::vector<ReadType<Reader>> list;
        VANTRO_TRY(for_each_held_element(value, [&](const Value& element) -> Result<void> {
            list.push_back(VANTRO_TRY(read_element(element)));
            return {};
        }));
        return list;
    }
    if (!value.is_array()) {
        return std::unexpected(wrong_type(value, "an array"));
    }
    std::vector<ReadType<Reader>> list;
    list.reserve(value.size());
    for (const Value& element : value) {
        list.push_back(VANTRO_TRY(read_element(element)));
    }
    return list;
}

// null is absent; anything else is read by the reader.
template <class Reader>
Result<std::optional<ReadType<Reader>>> read_optional(const Value& value, Reader&& read) {
    if (value.is_null()) {
        return std::optional<ReadType<Reader>>{};
    }
    return std::optional<ReadType<Reader>>{VANTRO_TRY(read(value))};
}

// An enumeration variant as written: a name, or an object with exactly one
// member whose key is the name. `payload` is that member's value, or null for
// the plain name. Variants that carry no value require a null payload.
struct Variant {
    std::string_view name;
    const Value* payload;  // never null; points at a null value for a plain name
};

Result<Variant> read_variant(const Value& value);
Result<Variant> read_variant(const Value&& value) = delete;  // the result points into it

// The position of `name` among `names`, or the unknown-name error.
Result<std::size_t> find_name(std::string_view name, std::span<const std::string_view> names);

// Reads an enumeration whose variants carry no value; `names` lists them in
// declaration order, so a variant's position is its underlying value.
Result<std::size_t> read_unit_variant(const Value& value, std::span<const std::string_view> names);

template <class E>
    requires std::is_enum_v<E>
Result<E> read_enum(const Value& value, std::span<const std::string_view> names) {
    return static_cast<E>(VANTRO_TRY(read_unit_variant(value, names)));
}

// --- value writers ---------------------------------------------------------

// A float that is not finite is written as null.
Value write_f64(double value);
Value write_f32(float value);

template <class E>
    requires std::is_enum_v<E>
Value write_enum(E variant, std::span<const std::string_view> names) {
    return Value(names[static_cast<std::size_t>(variant)]);
}

template <class T, class Writer>
Value write_list(const std::vector<T>& list, Writer&& write_element) {
    Value array = Value::array();
    for (const T& item : list) {
        array.push_back(write_element(item));
    }
    return array;
}

template <class T, class Writer>
Value write_optional(const std::optional<T>& item, Writer&& write) {
    return item ? write(*item) : Value(nullptr);
}

// --- records ---------------------------------------------------------------

// The array form of a record: its values in key order, of which the first
// `required_values` may not be left out.
struct ArrayForm {
    std::size_t required_values = 0;
};

// How a record appears in JSON: always as an object, and as an array where
// the record has an array form.
struct RecordForm {
    std::string_view name;
    std::span<const std::string_view> keys;
    std::optional<ArrayForm> array_form;
};

// The values of one record, taken from its object or array form. Repeated
// keys and wrong array lengths are refused when the fields are taken; the
// values themselves are read by `required` and `optional`, so a record's
// first failing field ends its reading.
class Fields {
public:
    // The fields point into `value` and `form`, which must outlive them.
    static Result<Fields> take(const Value& value, const RecordForm& form);
    static Result<Fields> take(const Value&& value, const RecordForm& form) = delete;

    // The value of a key of the form, or nullptr when it is absent.
    const Value* find(std::string_view key) const;

    template <class Reader>
    std::invoke_result_t<Reader&, const Value&> required(std::string_view key,
                                                         Reader&& read) const {
        const Value* value = find(key);
        if (value == nullptr) {
            return std::unexpected(missing_key(key));
        }
        return read(*value);
    }

    template <class Reader>
    std::invoke_result_t<Reader&, const Value&> optional(std::string_view key, Reader&& read,
                                                         ReadType<Reader> fallback) const {
        const Value* value = find(key);
        if (value == nullptr) {
            return fallback;
        }
        return read(*value);
    }

    // The members whose keys the form does not name, in their order, as an
    // object (empty for the array form).
    Value unknown_members() const;

private:
    Fields(const Value& source, const RecordForm& form)
        : source_(&source), form_(&form), values_(form.keys.size(), nullptr) {}

    const Value* source_;
    const RecordForm* form_;
    std::vector<const Value*> values_;
};

}  // namespace base::json
