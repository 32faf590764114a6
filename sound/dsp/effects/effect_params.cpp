#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "sound/document/effect.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"
#include "sound/dsp/effects/live_params.hpp"

namespace dsp {

namespace {

using Settings = session::Effect::Settings;

// The kind of each session setting, in the setting's variant order.
constexpr std::array<EffectKind::Value, std::variant_size_v<Settings>> kind_of_variant = {
    EffectKind::Amplify,   EffectKind::Invert,     EffectKind::RemoveDc,     EffectKind::Equalizer,
    EffectKind::GraphicEq, EffectKind::Filter,     EffectKind::Compressor,   EffectKind::Limiter,
    EffectKind::Gate,      EffectKind::DeEsser,    EffectKind::Leveler,      EffectKind::Hum,
    EffectKind::Reverb,    EffectKind::Echo,       EffectKind::Chorus,       EffectKind::Flanger,
    EffectKind::Phaser,    EffectKind::Distortion, EffectKind::ChannelMixer, EffectKind::Pitch,
};

std::optional<session::Effect> template_setting(EffectKind kind) {
    const auto found = std::ranges::find(kind_of_variant, kind.value());
    if (found == kind_of_variant.end()) {
        return std::nullopt;
    }
    return default_setting(static_cast<std::size_t>(found - kind_of_variant.begin()));
}

// The setting's parameter index whose key is exactly `key`.
std::optional<std::uint64_t> field_of(const session::Effect& effect, std::string_view key) {
    if (key.empty()) {
        return std::nullopt;
    }
    for (std::uint64_t index = 0; index < effect.param_count(); ++index) {
        if (effect.param_key(index) == key) {
            return index;
        }
    }
    return std::nullopt;
}

// Settings hold the mains frequency in hertz, the editor a choice of 50 or
// 60 Hz.
bool is_mains_row(EffectKind kind, const ParamSpec& row) {
    return kind == EffectKind::Hum && row.key == "mains_hz";
}

}  // namespace

float EffectParams::value(std::size_t row) const {
    const ParamSpec& spec = kind.param_specs()[row];
    return spec.normalize(row < values.size() ? values[row] : spec.default_value);
}

std::vector<float> EffectKind::default_params() const {
    std::vector<float> values;
    for (const ParamSpec& row : param_specs()) {
        values.push_back(row.default_value);
    }
    return values;
}

void EffectKind::normalize_params(EffectParams& params) {
    const auto rows = params.kind.param_specs();
    params.values.resize(rows.size(), std::numeric_limits<float>::quiet_NaN());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        params.values[row] = rows[row].normalize(params.values[row]);
    }
}

std::optional<std::string> EffectKind::summary_item(std::span<const float> values,
                                                    std::size_t& row) const {
    const auto rows = param_specs();
    const std::size_t walked = std::min(rows.size(), values.size());
    while (row < walked) {
        const ParamSpec& spec = rows[row];
        const float value = values[row];
        ++row;
        if (spec.always_show || std::abs(value - spec.default_value) > 0.0001f) {
            return std::string(spec.label()) + " " + spec.display(value);
        }
    }
    return std::nullopt;
}

std::string EffectKind::summary(std::span<const float> values) const {
    constexpr int most_items = 3;
    std::string line;
    std::size_t row = 0;
    for (int items = 0; items < most_items; ++items) {
        const auto item = summary_item(values, row);
        if (!item) {
            break;
        }
        line += items == 0 ? *item : ", " + *item;
    }
    return line;
}

std::optional<session::Effect> EffectKind::effect_from_params(std::span<const float> values) const {
    auto effect = template_setting(*this);
    if (!effect) {
        return std::nullopt;
    }
    const auto rows = param_specs();
    for (std::size_t row = 0; row < std::min(rows.size(), values.size()); ++row) {
        const auto field = field_of(*effect, rows[row].key);
        if (!field) {
            continue;
        }
        float value = rows[row].normalize(values[row]);
        if (is_mains_row(*this, rows[row])) {
            value = value >= 0.5f ? 60.0f : 50.0f;
        }
        effect->set_param(*field, value);
    }
    return effect;
}

EffectParams EffectKind::params_from_effect(const session::Effect& effect) {
    const EffectKind kind = kind_of_variant[effect.index()];
    EffectParams params{kind, {}};
    for (const ParamSpec& row : kind.param_specs()) {
        const auto field = field_of(effect, row.key);
        const float read =
            (field ? effect.param(*field) : std::nullopt).value_or(row.default_value);
        if (is_mains_row(kind, row)) {
            params.values.push_back(read > 55.0f ? 1.0f : 0.0f);
        } else {
            params.values.push_back(row.normalize(read));
        }
    }
    return params;
}

}  // namespace dsp
