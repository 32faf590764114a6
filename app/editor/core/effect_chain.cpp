/*
 * Turns rack items into the steps a processing run carries out, and holds parameter values to what
 * their kind accepts. An item becomes a live effect when its kind offers one; otherwise its values
 * fill a whole-buffer step. Building a chain keeps the items' order and drops those switched off,
 * while converting a single item ignores its switch. Nothing here keeps state, so the functions
 * can be called in any order.
 */
#include "app/editor/core/effect_chain.hpp"

#include <cmath>

namespace sound_app::editor::effects {

namespace {

constexpr float FADE_CURVES = 5.0f;

// The fade curve of choice 0..4. A stored value past the choices (an older
// or hand-written list) stands for the default curve, not the last one.
session::FadeShape fade_shape(const dsp::EffectParams& params) {
    // Tests the raw stored value: a 7 gives EqualPower. An empty list, NaN or infinity skips this
    // branch and is left to value(0).
    if (!params.values.empty() && std::isfinite(params.values[0]) &&
        params.values[0] >= FADE_CURVES) {
        return session::FadeShape::EqualPower;
    }
    // Relies on FadeShape's enumerators having the same order as the choices: 2.0 becomes the
    // enumerator numbered 2.
    return static_cast<session::FadeShape>(static_cast<unsigned>(params.value(0)));
}

dsp::ProcessStep offline_step(const dsp::EffectParams& params) {
    namespace step = dsp::step;
    const auto value = [&](std::size_t row) { return params.value(row); };
    using Kind = dsp::EffectKind;
    switch (params.kind.value()) {
        case Kind::NoiseReduction:
            return step::ReduceNoise{
                {.reduction_db = value(0), .sensitivity = value(1), .smoothing = value(2)}};
        case Kind::AdaptiveNoise:
            return step::QuickNoiseCleanup{
                {.reduction_db = value(0), .sensitivity = value(1), .smoothing = value(2)}};
        case Kind::Hiss:
            // The rows are not in field order: row 1 is the cutoff and row 2 the sensitivity.
            // Smoothing has no row and is fixed.
            return step::RemoveHiss{
                .params = {.reduction_db = value(0), .sensitivity = value(2), .smoothing = 0.5f},
                .cutoff_hz = value(1)};
        case Kind::Clicks:
            return step::RemoveClicks{.sensitivity = value(0)};
        case Kind::Clipping:
            // The row holds a percentage and the step takes a fraction, so 95 becomes 0.95.
            return step::RepairClipping{.level = value(0) / 100.0f, .gain_db = value(1)};
        case Kind::MatchLoudness:
            return step::MatchLoudness{.lufs = value(0), .true_peak_db = value(1)};
        case Kind::Normalize:
            // Row 0 is a switch that picks which other row counts: row 2 for loudness, row 1 for
            // peak.
            if (value(0) >= 0.5f) {
                return step::NormalizeLoudness{.lufs = value(2)};
            }
            return step::NormalizePeak{.peak_db = value(1)};
        case Kind::FadeIn:
            return step::FadeIn{.shape = fade_shape(params)};
        case Kind::FadeOut:
            return step::FadeOut{.shape = fade_shape(params)};
        case Kind::Stretch:
            return step::Stretch{.percent = value(0)};
        case Kind::Speed:
            return step::Speed{.percent = value(0)};
        // A new kind without a live effect needs its own case above, or it would be reversed.
        default:  // reverse, the one offline kind left
            return step::Reverse{};
    }
}

}  // namespace

ChainStep chain_step_from_item(const RackItem& item) {
    if (auto live = item.fx.effect_from_params(item.values)) {
        return std::move(*live);
    }
    return offline_step(dsp::EffectParams{.kind = item.fx, .values = item.values});
}

std::vector<ChainStep> chain_from_params(std::span<const RackItem> items) {
    std::vector<ChainStep> steps;
    for (const RackItem& item : items) {
        if (item.on) {
            steps.push_back(chain_step_from_item(item));
        }
    }
    return steps;
}

std::optional<float> entered_value(dsp::EffectKind kind, std::size_t row, float value) {
    const auto specs = kind.param_specs();
    if (row >= specs.size()) {
        return std::nullopt;
    }
    return specs[row].normalize(value);
}

RackItem normalized(RackItem item) {
    dsp::EffectParams params{.kind = item.fx, .values = std::move(item.values)};
    dsp::EffectKind::normalize_params(params);
    item.values = std::move(params.values);
    return item;
}

}  // namespace sound_app::editor::effects
