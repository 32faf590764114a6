#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sound/document/effect_params.hpp"
#include "sound/dsp/effects/interface_text.hpp"

namespace dsp {

struct EffectParams;

using ParamControl = session::effect_params::Control;
using ParamUnit = session::effect_params::Unit;

// One parameter row of an effect kind: how many values a kind takes, in
// which order, with which control, range, default and display.
struct ParamSpec {
    ParamControl control;
    // Labels of the choice values 0, 1, 2 ...; empty unless `Choice`.
    std::span<const TextGetter> choices;
    TextGetter label;
    // The matching field of the session's live setting; empty where the
    // kind has none.
    std::string_view key;
    std::uint64_t decimals;
    // The range of a `Range` value (0 and 1 elsewhere; nothing reads them).
    float min;
    float max;
    // A new effect's value, and the replacement for a missing or non-finite
    // one. For `Choice` rows, the index of the default choice.
    float default_value;
    // Applied for display only: 100 for fractions shown in percent.
    float display_scale;
    // Shown in the effect's summary even at its default.
    bool always_show;
    ParamUnit unit;

    // The value made safe to use: non-finite gives the default, a switch is
    // 0 or 1, a choice a whole index within the choices, a range value
    // limited to min..max.
    float normalize(float value) const;
    // The value as the interface shows it, with its unit ("3.0: 1", "60 %",
    // "On", "50 Hz").
    std::string display(float value) const;
};

// The editor's catalogue of thirty-two effects.
class EffectKind {
public:
    enum Value : std::uint8_t {
        NoiseReduction,
        AdaptiveNoise,
        Hum,
        Hiss,
        Clicks,
        Clipping,
        Gate,
        Leveler,
        Compressor,
        Limiter,
        MatchLoudness,
        Normalize,
        Amplify,
        FadeIn,
        FadeOut,
        Equalizer,
        GraphicEq,
        Filter,
        DeEsser,
        Distortion,
        Reverb,
        Echo,
        Chorus,
        Flanger,
        Phaser,
        Pitch,
        Stretch,
        Speed,
        Reverse,
        ChannelMixer,
        Invert,
        RemoveDc,
    };
    static constexpr std::uint8_t COUNT = 32;
    // The kind of each session setting, in the setting's variant order:
    // exactly the kinds that can run live as an insert.
    static constexpr std::array<Value, std::variant_size_v<session::Effect::Settings>>
        KIND_OF_VARIANT = {Amplify, Invert,  RemoveDc, Equalizer,  GraphicEq,    Filter, Compressor,
                           Limiter, Gate,    DeEsser,  Leveler,    Hum,          Reverb, Echo,
                           Chorus,  Flanger, Phaser,   Distortion, ChannelMixer, Pitch};
    // The live kinds, one bit per kind number.
    static constexpr std::uint32_t LIVE_MASK = [] {
        std::uint32_t mask = 0;
        for (const Value kind : KIND_OF_VARIANT) {
            mask |= std::uint32_t{1} << kind;
        }
        return mask;
    }();

    constexpr EffectKind(Value value) : value_(value) {}

    // Numbers 0..31; none for any other.
    static std::optional<EffectKind> from_number(std::uint8_t number);
    // The kind whose identifier is exactly `id`; none for any other text.
    static std::optional<EffectKind> parse(std::string_view id);

    constexpr Value value() const { return value_; }
    constexpr std::uint8_t number() const { return value_; }
    // The snake_case identifier that rack items and favourites store.
    std::string_view id() const;
    TextGetter title() const;
    TextGetter description() const;
    TextGetter technical_name() const;
    // The kind's rows in order, possibly none; their count is the length of
    // every value list of the kind.
    std::span<const ParamSpec> param_specs() const;
    // The kind can run live as an insert of a track, a bus or the master
    // strip: exactly the kinds with a session setting.
    constexpr bool is_live() const { return (LIVE_MASK >> value_ & 1u) != 0; }

    // The row defaults in row order.
    std::vector<float> default_params() const;
    // Brings the value list to exactly the kind's row count (missing values
    // become defaults) and normalises every value by its row.
    static void normalize_params(EffectParams& params);
    // The next item of the rack summary from row `row` on: "label value" of
    // the next row shown (always shown, or its stored value more than 0.0001
    // from the default), with `row` moved past it; none when no further row
    // is shown. Rows and values are walked as far as the shorter goes.
    std::optional<std::string> summary_item(std::span<const float> values, std::size_t& row) const;
    // At most three summary items joined with ", "; empty when none is shown.
    std::string summary(std::span<const float> values) const;
    // The session setting for a live kind, from the kind's template with
    // each keyed row's normalised value stored through the setting's own
    // limits; none for a kind that is not live.
    std::optional<session::Effect> effect_from_params(std::span<const float> values) const;
    // The parameter list of the setting's kind, row by row from the
    // setting's fields (defaults where a row has no field), normalised.
    static EffectParams params_from_effect(const session::Effect& effect);

    friend constexpr bool operator==(EffectKind, EffectKind) = default;

private:
    Value value_;
};

// An effect as the editor holds it: a kind and one number per row of its
// table. The list may be shorter or longer than the table, and may hold
// non-finite values, until it is normalised.
struct EffectParams {
    EffectKind kind;
    std::vector<float> values;

    // The normalised value of row `row` (the default when the list has no
    // value there). `row` must be below the kind's row count.
    float value(std::size_t row) const;

    friend bool operator==(const EffectParams&, const EffectParams&) = default;
};

}  // namespace dsp
