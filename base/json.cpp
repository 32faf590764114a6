#include "base/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <unordered_set>

namespace base::json {

namespace {

using DomBuilder = nlohmann::detail::json_sax_dom_parser<Value>;

// The library prefixes its texts with "[json.exception.parse_error.101] ".
std::string without_library_prefix(std::string_view text) {
    if (text.starts_with('[')) {
        if (auto end = text.find("] "); end != std::string_view::npos) {
            text.remove_prefix(end + 2);
        }
    }
    return std::string(text);
}

// Builds the tree through the library's own builder and stops at the first
// array or object that would nest deeper than the limit. The library's parser
// works with an explicit stack, so only the tree's depth needs a bound.
class LimitedBuilder {
public:
    LimitedBuilder(Value& root, std::size_t depth_limit)
        : builder_(root, false), depth_limit_(depth_limit) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(Value::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(Value::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(Value::number_float_t value, const Value::string_t& text) {
        return builder_.number_float(value, text);
    }
    bool string(Value::string_t& value) { return builder_.string(value); }
    bool binary(Value::binary_t& value) { return builder_.binary(value); }
    bool key(Value::string_t& value) { return builder_.key(value); }
    bool start_object(std::size_t size) { return enter() && builder_.start_object(size); }
    bool end_object() {
        --depth_;
        return builder_.end_object();
    }
    bool start_array(std::size_t size) { return enter() && builder_.start_array(size); }
    bool end_array() {
        --depth_;
        return builder_.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        return fail(ErrorKind::Syntax, without_library_prefix(error.what()));
    }

    const std::optional<Error>& error() const { return error_; }

private:
    bool enter() {
        if (++depth_ > depth_limit_) {
            return fail(ErrorKind::TooDeep,
                        fmt::format("nesting deeper than {} levels", depth_limit_));
        }
        return true;
    }

    bool fail(ErrorKind kind, std::string message) {
        error_ = Error{kind, std::move(message)};
        return false;
    }

    DomBuilder builder_;
    std::size_t depth_limit_;
    std::size_t depth_ = 0;
    std::optional<Error> error_;
};

// Builds the tree itself where a repeated member is a fault. Each open object
// remembers its member names, so a new member is appended without the linear
// search of the library's own insertion, which would make an object of n
// members cost n * n comparisons.
class UniqueMembersBuilder {
public:
    UniqueMembersBuilder(Value& root, std::size_t depth_limit)
        : root_(root), depth_limit_(depth_limit) {}

    bool null() { return put(Value(nullptr)) != nullptr; }
    bool boolean(bool value) { return put(Value(value)) != nullptr; }
    bool number_integer(Value::number_integer_t value) { return put(Value(value)) != nullptr; }
    bool number_unsigned(Value::number_unsigned_t value) { return put(Value(value)) != nullptr; }
    bool number_float(Value::number_float_t value, const Value::string_t&) {
        return put(Value(value)) != nullptr;
    }
    bool string(Value::string_t& value) { return put(Value(std::move(value))) != nullptr; }
    bool binary(Value::binary_t& value) { return put(Value::binary(std::move(value))) != nullptr; }
    bool key(Value::string_t& name) {
        if (!open_.back().names.insert(name).second) {
            error_ = repeated_key(name);
            return false;
        }
        pending_key_ = std::move(name);
        return true;
    }
    bool start_object(std::size_t) { return open(Value::value_t::object); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Value::value_t::array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        error_ = Error{ErrorKind::Syntax, without_library_prefix(error.what())};
        return false;
    }

    const std::optional<Error>& error() const { return error_; }

private:
    struct Open {
        Value* value;
        std::unordered_set<std::string> names;
    };

    bool open(Value::value_t type) {
        if (open_.size() >= depth_limit_) {
            error_ = Error{ErrorKind::TooDeep,
                           fmt::format("nesting deeper than {} levels", depth_limit_)};
            return false;
        }
        Value* value = put(Value(type));
        open_.push_back(Open{value, {}});
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    // Only the innermost open array or object grows, so the pointers to the
    // open ones stay valid.
    Value* put(Value&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Value& parent = *open_.back().value;
        if (parent.is_array()) {
            auto& elements = parent.get_ref<Value::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        auto& members =
            static_cast<Value::object_t::Container&>(parent.get_ref<Value::object_t&>());
        members.emplace_back(std::move(pending_key_), std::move(value));
        return &members.back().second;
    }

    Value& root_;
    std::size_t depth_limit_;
    std::vector<Open> open_;
    std::string pending_key_;
    std::optional<Error> error_;
};

template <class Builder>
Result<Value> parse_with(std::string_view text, std::size_t depth_limit) {
    Value root;
    Builder builder(root, depth_limit);
    try {
        if (!Value::sax_parse(text.data(), text.data() + text.size(), &builder)) {
            return std::unexpected(
                builder.error().value_or(Error{ErrorKind::Syntax, "invalid JSON"}));
        }
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(Error{ErrorKind::Syntax, error.what()});
    }
    return root;
}

std::string_view unsigned_width(std::uint64_t max) {
    return max == std::numeric_limits<std::uint32_t>::max() ? "an unsigned 32-bit integer"
                                                            : "an unsigned 64-bit integer";
}

Result<std::uint64_t> read_unsigned(const Value& value, std::uint64_t max,
                                    std::string_view expected) {
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > max) {
            return std::unexpected(bad_value(value, expected));
        }
        return number;
    }
    if (value.is_number_integer()) {
        // A signed integer that the parser found: negative, or "-0".
        auto number = value.get<std::int64_t>();
        if (number < 0) {
            return std::unexpected(bad_value(value, expected));
        }
        return static_cast<std::uint64_t>(number);
    }
    return std::unexpected(wrong_type(value, expected));
}

// Round to nearest: beyond the largest float by half a unit or more the value
// becomes an infinity of its sign. Written out because a plain conversion of
// an out-of-range double is undefined.
float nearest_float(double value) {
    constexpr double halfway_past_max = 0x1.ffffffp127;
    constexpr float infinity = std::numeric_limits<float>::infinity();
    if (std::fabs(value) >= halfway_past_max) {
        return value > 0 ? infinity : -infinity;
    }
    if (std::fabs(value) > FLT_MAX) {
        return value > 0 ? FLT_MAX : -FLT_MAX;
    }
    return static_cast<float>(value);
}

}  // namespace

Result<Value> parse(std::string_view text, std::size_t depth_limit, Duplicates duplicates) {
    if (duplicates == Duplicates::Refuse) {
        return parse_with<UniqueMembersBuilder>(text, depth_limit);
    }
    return parse_with<LimitedBuilder>(text, depth_limit);
}

std::string to_text(const Value& value) {
    return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

std::string to_pretty_text(const Value& value) {
    return value.dump(2, ' ', false, Value::error_handler_t::replace);
}

std::optional<Value> remove(Value& object, std::string_view key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    auto& members = object.get_ref<Value::object_t&>();
    auto found = std::find_if(members.begin(), members.end(),
                              [key](const auto& member) { return member.first == key; });
    if (found == members.end()) {
        return std::nullopt;
    }
    Value removed = std::move(found->second);
    auto last = std::prev(members.end());
    if (found != last) {
        // Members hold const keys, so the last one is rebuilt in the gap.
        std::destroy_at(std::addressof(*found));
        std::construct_at(std::addressof(*found), std::move(*last));
    }
    members.pop_back();
    return removed;
}

std::string describe(const Value& value) {
    switch (value.type()) {
        case Value::value_t::null:
            return "null";
        case Value::value_t::boolean:
            return fmt::format("boolean `{}`", value.get<bool>());
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
            return fmt::format("integer `{}`", to_text(value));
        case Value::value_t::number_float:
            return fmt::format("floating point `{}`", to_text(value));
        case Value::value_t::string:
            return fmt::format("string {}", to_text(value));
        case Value::value_t::array:
            return "array";
        case Value::value_t::object:
            return "object";
        case Value::value_t::binary:
        case Value::value_t::discarded:
            break;
    }
    return "unusable value";
}

Error missing_key(std::string_view key) {
    return {ErrorKind::MissingKey, fmt::format("missing field `{}`", key)};
}

Error repeated_key(std::string_view key) {
    return {ErrorKind::RepeatedKey, fmt::format("duplicate field `{}`", key)};
}

Error wrong_type(const Value& found, std::string_view expected) {
    return {ErrorKind::WrongType,
            fmt::format("invalid type: {}, expected {}", describe(found), expected)};
}

Error bad_value(const Value& found, std::string_view expected) {
    return {ErrorKind::BadValue,
            fmt::format("invalid value: {}, expected {}", describe(found), expected)};
}

Error bad_value(std::string message) {
    return {ErrorKind::BadValue, std::move(message)};
}

Error unknown_name(std::string_view name, std::span<const std::string_view> names) {
    std::string allowed;
    for (std::string_view each : names) {
        allowed += allowed.empty() ? "" : ", ";
        allowed += fmt::format("`{}`", each);
    }
    std::string_view lead = names.size() == 1 ? "expected " : "expected one of ";
    if (names.empty()) {
        lead = "there are no variants";
    }
    return {ErrorKind::UnknownName, fmt::format("unknown variant `{}`, {}{}", name, lead, allowed)};
}

Error wrong_length(std::size_t found, std::string_view expected) {
    return {ErrorKind::WrongLength, fmt::format("invalid length {}, expected {}", found, expected)};
}

Result<std::uint32_t> read_u32(const Value& value) {
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    auto number = read_unsigned(value, max, unsigned_width(max));
    if (!number) {
        return std::unexpected(std::move(number.error()));
    }
    return static_cast<std::uint32_t>(*number);
}

Result<std::uint64_t> read_u64(const Value& value) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    return read_unsigned(value, max, unsigned_width(max));
}

Result<std::size_t> read_count(const Value& value) {
    constexpr auto max = std::numeric_limits<std::size_t>::max();
    auto number = read_unsigned(value, max, "a count");
    if (!number) {
        return std::unexpected(std::move(number.error()));
    }
    return static_cast<std::size_t>(*number);
}

Result<std::int64_t> read_i64(const Value& value) {
    constexpr std::string_view expected = "a signed 64-bit integer";
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::unexpected(bad_value(value, expected));
        }
        return static_cast<std::int64_t>(number);
    }
    return std::unexpected(wrong_type(value, expected));
}

Result<double> read_f64(const Value& value) {
    if (!value.is_number()) {
        return std::unexpected(wrong_type(value, "a 64-bit float"));
    }
    return value.get<double>();
}

Result<float> read_f32(const Value& value) {
    if (!value.is_number()) {
        return std::unexpected(wrong_type(value, "a 32-bit float"));
    }
    return nearest_float(value.get<double>());
}

Result<bool> read_bool(const Value& value) {
    if (!value.is_boolean()) {
        return std::unexpected(wrong_type(value, "a boolean"));
    }
    return value.get<bool>();
}

Result<std::string> read_string(const Value& value) {
    if (!value.is_string()) {
        return std::unexpected(wrong_type(value, "a string"));
    }
    return value.get<std::string>();
}

Result<Variant> read_variant(const Value& value) {
    static const Value null_value;
    if (value.is_string()) {
        return Variant{value.get_ref<const Value::string_t&>(), &null_value};
    }
    if (!value.is_object()) {
        return std::unexpected(wrong_type(value, "a name or an object with a single key"));
    }
    if (value.size() != 1) {
        return std::unexpected(bad_value(value, "an object with a single key"));
    }
    const auto& member = *value.get_ref<const Value::object_t&>().begin();
    return Variant{member.first, &member.second};
}

Result<std::size_t> find_name(std::string_view name, std::span<const std::string_view> names) {
    auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) {
        return std::unexpected(unknown_name(name, names));
    }
    return static_cast<std::size_t>(found - names.begin());
}

Result<std::size_t> read_unit_variant(const Value& value, std::span<const std::string_view> names) {
    auto variant = read_variant(value);
    if (!variant) {
        return std::unexpected(std::move(variant.error()));
    }
    auto index = find_name(variant->name, names);
    if (index && !variant->payload->is_null()) {
        return std::unexpected(wrong_type(*variant->payload, "unit variant"));
    }
    return index;
}

Value write_f64(double value) {
    return std::isfinite(value) ? Value(value) : Value(nullptr);
}

Value write_f32(float value) {
    return write_f64(static_cast<double>(value));
}

Result<Fields> Fields::take(const Value& value, const RecordForm& form) {
    Fields fields(value, form);
    if (value.is_object()) {
        for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
            auto index = std::find(form.keys.begin(), form.keys.end(), key);
            if (index == form.keys.end()) {
                continue;
            }
            const Value*& slot =
                fields.values_[static_cast<std::size_t>(index - form.keys.begin())];
            if (slot != nullptr) {
                return std::unexpected(repeated_key(key));
            }
            slot = &member;
        }
        return fields;
    }
    if (value.is_array() && form.array_form) {
        std::size_t count = value.size();
        if (count < form.required_values || count > form.keys.size()) {
            std::string expected =
                form.required_values == form.keys.size()
                    ? fmt::format("{} values", form.keys.size())
                    : fmt::format("{} to {} values", form.required_values, form.keys.size());
            return std::unexpected(wrong_length(count, expected));
        }
        for (std::size_t i = 0; i < count; ++i) {
            fields.values_[i] = &value[i];
        }
        return fields;
    }
    std::string expected = form.array_form ? fmt::format("a {} object or array", form.name)
                                           : fmt::format("a {} object", form.name);
    return std::unexpected(wrong_type(value, expected));
}

const Value* Fields::find(std::string_view key) const {
    auto index = std::find(form_->keys.begin(), form_->keys.end(), key);
    // Asking for a key the form does not name is a mistake of the record's reader.
    if (index == form_->keys.end()) {
        std::abort();
    }
    return values_[static_cast<std::size_t>(index - form_->keys.begin())];
}

Value Fields::unknown_members() const {
    Value unknown = Value::object();
    if (!source_->is_object()) {
        return unknown;
    }
    for (const auto& [key, member] : source_->get_ref<const Value::object_t&>()) {
        if (std::find(form_->keys.begin(), form_->keys.end(), key) == form_->keys.end()) {
            unknown[key] = member;
        }
    }
    return unknown;
}

}  // namespace base::json
