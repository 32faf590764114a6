/*
 * Converts between the editor's form of an effect, a kind with a list of numbers, and the
 * session's typed setting, and builds the summary line from the same list. Catalogue rows and
 * setting fields are matched by key, while the setting's variant index and the kind are matched
 * through one shared array. Choices need an extra step both ways, because a setting may store a
 * real quantity where the editor holds the choice's index. Values pass through the row's
 * normalisation before they reach a setting.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "sound/document/effect.hpp"
#include "sound/document/effect_params.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"
#include "sound/dsp/effects/live_params.hpp"

namespace dsp {

namespace {

using Settings = session::Effect::Settings;

// The position in this array is the setting's variant index. It is searched by kind in one
// direction and indexed by variant in the other, so its order must follow the variant's
// alternatives.
constexpr auto& kind_of_variant = EffectKind::KIND_OF_VARIANT;
static_assert(kind_of_variant.size() == std::variant_size_v<Settings>);

// Kind number and variant index differ: Gate is kind 6 but sits at position 8. A kind that is not
// in the array has no live setting.
std::optional<session::Effect> template_setting(EffectKind kind) {
    const auto found = std::ranges::find(kind_of_variant, kind.value());
    if (found == kind_of_variant.end()) {
        return std::nullopt;
    }
    return default_setting(static_cast<std::size_t>(found - kind_of_variant.begin()));
}

// The setting's parameter index whose key is exactly `key`.
std::optional<std::uint64_t> field_of(const session::Effect& effect, std::string_view key) {
    // An empty key marks a row without a field, so it must not match anything.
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

// The stored value of each choice of parameter `index` where it is not the
// choice's index (the mains frequency in hertz); empty otherwise.
std::span<const float> choice_values(const session::Effect& effect, std::uint64_t index) {
    return std::visit(
        [index](const auto& record) {
            using R = std::remove_cvref_t<decltype(record)>;
            // The record's type selects the table, and index must be a valid parameter of it. A
            // parameter may have no row, hence the null check.
            const auto& row = session::effect_params::params_of<R>()[index].row;
            return row ? row->choice_values : std::span<const float>{};
        },
        effect.settings);
}

// The choice whose stored value lies nearest `stored`, the first of two
// equally near.
float nearest_choice(std::span<const float> values, float stored) {
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < values.size(); ++i) {
        // The strict comparison keeps the earlier choice on a tie: with 50 and 60, a stored 55
        // gives 0 and 57 gives 1. A NaN never compares less, so it gives 0.
        if (std::abs(values[i] - stored) < std::abs(values[nearest] - stored)) {
            nearest = i;
        }
    }
    return static_cast<float>(nearest);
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
    // Missing places are filled with NaN, which normalising then turns into each row's default;
    // surplus values are cut off.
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
        // Advanced before the return, so the caller's next call resumes after the row just shown.
        ++row;
        // Compares the raw value. A NaN fails the comparison, so such a row appears only if it is
        // always shown.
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
    // Rows beyond the end of the list, and rows without a field, keep the template's values.
    for (std::size_t row = 0; row < std::min(rows.size(), values.size()); ++row) {
        const auto field = field_of(*effect, rows[row].key);
        if (!field) {
            continue;
        }
        float value = rows[row].normalize(values[row]);
        if (const auto stored = choice_values(*effect, *field); !stored.empty()) {
            // The cast relies on the normalising above, which leaves a whole index within the
            // row's choices. With stored values 50 and 60, index 1 becomes 60.
            value = stored[static_cast<std::size_t>(value)];
        }
        effect->set_param(*field, value);
    }
    return effect;
}

EffectParams EffectKind::params_from_effect(const session::Effect& effect) {
    const EffectKind kind = KIND_OF_VARIANT[effect.index()];
    EffectParams params{kind, {}};
    for (const ParamSpec& row : kind.param_specs()) {
        const auto field = field_of(effect, row.key);
        const float read =
            (field ? effect.param(*field) : std::nullopt).value_or(row.default_value);
        const auto stored = field ? choice_values(effect, *field) : std::span<const float>{};
        // The nearest choice is already a valid index and needs no normalising: a stored 60 among
        // 50 and 60 gives 1, which converts back to 60.
        params.values.push_back(stored.empty() ? row.normalize(read)
                                               : nearest_choice(stored, read));
    }
    return params;
}

}  // namespace dsp
