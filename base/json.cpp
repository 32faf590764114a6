#include "base/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace base::json {

namespace {

using DomBuilder = nlohmann::detail::json_sax_dom_parser<Value>;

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

    // The library prefixes its texts with "[json.exception.parse_error.101] ".
    static std::string without_library_prefix(std::string_view text) {
        if (text.starts_with('[')) {
            if (auto end = text.find("] "); end != std::string_view::npos) {
                text.remove_prefix(end + 2);
            }
        }
        return std::string(text);
    }

    DomBuilder builder_;
    std::size_t depth_limit_;
    std::size_t depth_ = 0;
    std::optional<Error> error_;
};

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

Result<Value> parse(std::string_view text, std::size_t depth_limit) {
    Value root;
    LimitedBuilder builder(root, depth_limit);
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
    return static_cast<std::uint32_t>(VANTRO_TRY(read_unsigned(value, max, unsigned_width(max))));
}

Result<std::uint64_t> read_u64(const Value& value) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    return read_unsigned(value, max, unsigned_width(max));
}

Result<std::size_t> read_count(const Value& value) {
    constexpr auto max = std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(VANTRO_TRY(read_unsigned(value, max, "a count")));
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
    const Variant variant = VANTRO_TRY(read_variant(value));
    auto index = find_name(variant.name, names);
    if (index && !variant.payload->is_null()) {
        return std::unexpected(wrong_type(*variant.payload, "unit variant"));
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
        const std::size_t count = value.size();
        const std::size_t required = form.array_form->required_values;
        if (count < required || count > form.keys.size()) {
            std::string expected = required == form.keys.size()
                                       ? fmt::format("{} values", form.keys.size())
                                       : fmt::format("{} to {} values", required, form.keys.size());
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
