/*
 * Converts effects to and from JSON. Reading tells an object from an array, looks up the tag to
 * get a variant index, and uses that index to pick the reader instantiated for the matching
 * record. That reader fills a default-built record through its parameter table, and the first
 * error ends the read, so no half-read effect comes back. Writing walks the same table, which
 * keeps keys and order alike in both directions.
 */
#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "base/expected.hpp"
#include "sound/document/effect.hpp"
#include "sound/document/effect_params.hpp"

namespace session {

namespace {

namespace json = base::json;
using effect_params::params_of;
using json::Result;
using json::Value;

constexpr std::string_view TAG_KEY = "effect";

template <class E>
constexpr std::span<const std::string_view> names_of() {
    // The second branch serves every type other than `FilterKind`, so a third enum would need a
    // branch of its own.
    if constexpr (std::is_same_v<E, FilterKind>) {
        return FILTER_KIND_NAMES;
    } else {
        return MIX_MODE_NAMES;
    }
}

// A choice is a name, or an object whose single key is the name and whose
// value is null or an empty object.
template <class E>
Result<E> read_choice(const Value& value) {
    // Both pointers refer into `value`, so nothing is copied; `payload` stays null for the plain
    // string form.
    const Value* payload = nullptr;
    const std::string* name = nullptr;
    if (value.is_string()) {
        name = &value.get_ref<const std::string&>();
    } else if (value.is_object()) {
        // Exactly one member is required, which also makes taking the first one below valid.
        if (value.size() != 1) {
            return std::unexpected(json::bad_value(value, "an object with a single key"));
        }
        const auto& member = *value.get_ref<const Value::object_t&>().begin();
        name = &member.first;
        payload = &member.second;
    } else {
        return std::unexpected(json::wrong_type(value, "a name or an object with a single key"));
    }
    // The name is looked up before the payload is checked, so an unknown name is the error
    // reported when both are wrong.
    const std::size_t index = VANTRO_TRY(json::find_name(*name, names_of<E>()));
    if (payload && !payload->is_null() && !(payload->is_object() && payload->empty())) {
        return std::unexpected(json::wrong_type(*payload, "null or an empty object"));
    }
    // The cast relies on the name arrays listing names in enumerator order: "Notch" is found at 3,
    // which is `FilterKind::Notch`.
    return static_cast<E>(index);
}

template <class T>
Result<T> read_value(const Value& value) {
    if constexpr (std::is_same_v<T, float>) {
        return json::read_f32(value);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return json::read_u32(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return json::read_bool(value);
    } else {
        return read_choice<T>(value);
    }
}

template <class T>
Value write_value(T value) {
    if constexpr (std::is_same_v<T, float>) {
        return json::write_f32(value);
    } else if constexpr (std::is_enum_v<T>) {
        // Indexes the name array with the enum value, so the value must be one of the declared
        // enumerators.
        return Value(names_of<T>()[static_cast<std::size_t>(value)]);
    } else {
        return Value(value);
    }
}

template <class R>
Result<void> read_param(R& record, const effect_params::Param<R>& param, const Value& value) {
    // The visit turns the stored member pointer into a concrete type, and the type of the field it
    // points to selects the reader. The field is assigned only once the value has been read.
    return std::visit(
        [&](auto member) -> Result<void> {
            record.*member =
                VANTRO_TRY(read_value<std::remove_cvref_t<decltype(record.*member)>>(value));
            return {};
        },
        param.field);
}

// Object form: keys the variant has are read, every other key is skipped.
template <class R>
Result<Effect> read_object(const Value& object) {
    R record;
    const auto table = params_of<R>();
    // The tag's own key is skipped here too, since no table has a parameter called "effect".
    for (const auto& [key, value] : object.get_ref<const Value::object_t&>()) {
        const auto param = std::ranges::find(table, key, &effect_params::Param<R>::key);
        if (param == table.end()) {
            continue;
        }
        VANTRO_TRY(read_param(record, *param, value));
    }
    return Effect{record};
}

// Array form: the values after the tag, in key order; missing ones keep
// their defaults.
template <class R>
Result<Effect> read_array(std::span<const Value> values) {
    R record;
    const auto table = params_of<R>();
    // Surplus values are an error, unlike unknown keys in the object form, as nothing could tell
    // which parameter they mean.
    if (values.size() > table.size()) {
        const auto expected = table.size() == 1 ? std::string("at most 1 value")
                                                : fmt::format("at most {} values", table.size());
        return std::unexpected(json::wrong_length(values.size(), expected));
    }
    // Position alone decides the parameter: ["filter", "Notch", 50] sets `kind` and `freq_hz` and
    // leaves `q` at 0.707.
    for (std::size_t i = 0; i < values.size(); ++i) {
        VANTRO_TRY(read_param(record, table[i], values[i]));
    }
    return Effect{record};
}

template <std::size_t... I>
constexpr auto object_readers(std::index_sequence<I...>) {
    return std::array{&read_object<std::variant_alternative_t<I, Effect::Settings>>...};
}

template <std::size_t... I>
constexpr auto array_readers(std::index_sequence<I...>) {
    return std::array{&read_array<std::variant_alternative_t<I, Effect::Settings>>...};
}

constexpr auto VARIANT_INDICES = std::make_index_sequence<std::variant_size_v<Effect::Settings>>{};

Result<std::size_t> read_tag(const Value& tag) {
    if (!tag.is_string()) {
        return std::unexpected(json::wrong_type(tag, "an effect name"));
    }
    return json::find_name(tag.get_ref<const std::string&>(), EFFECT_TAGS);
}

Result<Effect> from_object(const Value& object) {
    const auto tag = object.find(TAG_KEY);
    if (tag == object.end()) {
        return std::unexpected(json::missing_key(TAG_KEY));
    }
    // The index is within bounds because `EFFECT_TAGS` has as many entries as the variant has
    // alternatives.
    return object_readers(VARIANT_INDICES)[VANTRO_TRY(read_tag(*tag))](object);
}

Result<Effect> from_array(const Value& array) {
    const auto& values = array.get_ref<const Value::array_t&>();
    if (values.empty()) {
        return std::unexpected(json::missing_key(TAG_KEY));
    }
    const std::size_t index = VANTRO_TRY(read_tag(values.front()));
    // Only the tag is cut off, so ["reverb"] passes an empty span and yields a reverb with every
    // default.
    return array_readers(VARIANT_INDICES)[index](std::span(values).subspan(1));
}

}  // namespace

Result<Effect> Effect::from_json(const Value& value) {
    if (value.is_object()) {
        return from_object(value);
    }
    if (value.is_array()) {
        return from_array(value);
    }
    return std::unexpected(json::wrong_type(value, "an effect object"));
}

Value Effect::to_json() const {
    Value object = Value::object();
    json::append_member(object, TAG_KEY, Value(tag()));
    // Two nested visits: the outer one finds the record and so its table, the inner one the type
    // of each field.
    std::visit(
        [&object](const auto& record) {
            for (const auto& param : params_of<std::remove_cvref_t<decltype(record)>>()) {
                std::visit(
                    [&](auto member) {
                        json::append_member(object, param.key, write_value(record.*member));
                    },
                    param.field);
            }
        },
        settings);
    return object;
}

}  // namespace session
