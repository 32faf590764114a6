/*
 * Gives generic, index-based access to an effect's settings, which are a variant of record types.
 * For the record type in use, `params_of` supplies a table whose entries hold a key, a range and a
 * pointer to a member. The getters and `set_param` all go through `visit_param`, which pairs the
 * field with its table entry. `set_param` forces values into range, while `settings_in_range` only
 * reports whether the fields already lie there.
 */
#include "sound/document/effect.hpp"

#include <algorithm>
#include <cmath>

#include "sound/document/effect_params.hpp"

namespace session {

namespace {

using effect_params::params_of;

// The pack runs over the variant's alternatives in order, so entry i is the TAG of alternative i;
// `Effect::tag` relies on this when it looks up by index.
template <std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> tags_in_order(std::index_sequence<I...>) {
    return {std::variant_alternative_t<I, Effect::Settings>::TAG...};
}

// Halves away from zero; negative results become 0.
template <class T>
T round_to_whole(float value) {
    return static_cast<T>(std::max(0.0f, std::round(value)));
}

// Calls `visit(field, param)` for parameter `index` of the effect's record;
// none past its last parameter.
template <class Result, class Settings, class Visit>
std::optional<Result> visit_param(Settings& settings, std::uint64_t index, Visit&& visit) {
    // Two visits are nested: the outer one finds the record type, the inner one the type of the
    // member pointer. `visit` must therefore accept every field type and give a `Result` for each.
    return std::visit(
        [&](auto& record) -> std::optional<Result> {
            const auto table = params_of<std::remove_cvref_t<decltype(record)>>();
            if (index >= table.size()) {
                return std::nullopt;
            }
            const auto& param = table[index];
            return std::visit([&](auto member) -> Result { return visit(record.*member, param); },
                              param.field);
        },
        settings);
}

// Stores a value already limited to the field's range.
template <class T>
void store(T& field, float limited) {
    if constexpr (std::is_same_v<T, float>) {
        field = limited;
    } else if constexpr (std::is_same_v<T, bool>) {
        // A switch turns on from 0.5 upwards: 0.5 stores true, 0.49 false.
        field = limited >= 0.5f;
    } else if constexpr (std::is_enum_v<T>) {
        field = static_cast<T>(round_to_whole<std::uint8_t>(limited));
    } else {
        // The field may differ from the value passed in: 2.5 is stored as 3, and `param` then
        // reads back 3.
        field = round_to_whole<T>(limited);
    }
}

// Switches and choices are never refused; a NaN fails every range.
template <class T, class Param>
bool in_range(T value, const Param& param) {
    if constexpr (std::is_same_v<T, float>) {
        return value >= param.min && value <= param.max;
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        // Compared as integers, because a float cannot hold every 32-bit value exactly.
        return value >= static_cast<std::uint32_t>(param.min) &&
               value <= static_cast<std::uint32_t>(param.max);
    } else {
        return true;
    }
}

}  // namespace

const std::array<std::string_view, std::variant_size_v<Effect::Settings>> EFFECT_TAGS =
    tags_in_order(std::make_index_sequence<std::variant_size_v<Effect::Settings>>{});

std::string_view Effect::tag() const {
    return EFFECT_TAGS[index()];
}

std::uint8_t Effect::param_count() const {
    return std::visit(
        [](const auto& record) {
            using R = std::remove_cvref_t<decltype(record)>;
            // The count must stay below 256, or the cast would wrap.
            return static_cast<std::uint8_t>(params_of<R>().size());
        },
        settings);
}

std::optional<std::string_view> Effect::param_key(std::uint64_t index) const {
    return visit_param<std::string_view>(settings, index,
                                         [](const auto&, const auto& param) { return param.key; });
}

std::optional<ParamRange> Effect::param_range(std::uint64_t index) const {
    return visit_param<ParamRange>(settings, index, [](const auto&, const auto& param) {
        return ParamRange{param.min, param.max};
    });
}

std::optional<float> Effect::param(std::uint64_t index) const {
    return visit_param<float>(
        settings, index, [](const auto& value, const auto&) { return static_cast<float>(value); });
}

// False means only that the index is past the last parameter. A NaN or infinity leaves the field
// as it was and still gives true.
bool Effect::set_param(std::uint64_t index, float value) {
    const auto stored = visit_param<bool>(settings, index, [value](auto& field, const auto& param) {
        if (std::isfinite(value)) {
            store(field, std::clamp(value, param.min, param.max));
        }
        return true;
    });
    return stored.has_value();
}

bool Effect::settings_in_range() const {
    return std::visit(
        [](const auto& record) {
            const auto table = params_of<std::remove_cvref_t<decltype(record)>>();
            // Stops at the first field out of range; a record without parameters passes.
            return std::ranges::all_of(table, [&record](const auto& param) {
                return std::visit([&](auto member) { return in_range(record.*member, param); },
                                  param.field);
            });
        },
        settings);
}

}  // namespace session
