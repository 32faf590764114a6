/*
 * Turns raw parameter values into ones an effect setting can hold. Live changes pass through
 * set_live_param one at a time, while sanitized rebuilds a whole setting and falls back on the
 * table of defaults, which holds one entry per variant alternative.
 */
#include "sound/dsp/effects/live_params.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "sound/document/effect_params.hpp"

namespace dsp {

namespace {

using Settings = session::Effect::Settings;

template <std::size_t... I>
constexpr std::array<Settings, sizeof...(I)> defaults_of(std::index_sequence<I...>) {
    return {Settings(std::in_place_index<I>)...};
}

constexpr auto DEFAULT_SETTINGS =
    defaults_of(std::make_index_sequence<std::variant_size_v<Settings>>{});

// The on/off parameters, which a NaN turns off instead of leaving alone.
bool is_switch(const session::Effect& effect, std::uint64_t index) {
    return std::visit(
        [index](const auto& record) {
            using R = std::remove_cvref_t<decltype(record)>;
            const auto table = session::effect_params::params_of<R>();
            return index < table.size() && std::holds_alternative<bool R::*>(table[index].field);
        },
        effect.settings);
}

}  // namespace

session::Effect default_setting(std::size_t variant) {
    // The variant number is used unchecked, so callers keep it below the number of alternatives.
    return session::Effect{DEFAULT_SETTINGS[variant]};
}

bool set_live_param(session::Effect& effect, std::uint64_t index, float value) {
    const auto range = effect.param_range(index);
    if (!range) {
        return false;
    }
    // NaN has to be caught before the clamp: its comparisons are all false, so std::clamp would
    // hand it on unchanged.
    if (std::isnan(value)) {
        if (!is_switch(effect, index)) {
            return true;
        }
        value = 0.0f;
    }
    effect.set_param(index, std::clamp(value, range->min, range->max));
    return true;
}

session::Effect sanitized(const session::Effect& effect) {
    const session::Effect defaults = default_setting(effect.index());
    session::Effect result = effect;
    for (std::uint64_t index = 0; index < effect.param_count(); ++index) {
        // Both settings hold the same alternative, so one index names the same parameter in each.
        const float value = *effect.param(index);
        result.set_param(index, std::isfinite(value) ? value : *defaults.param(index));
    }
    return result;
}

}  // namespace dsp
