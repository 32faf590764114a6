#include "sound/dsp/loudness/normalize.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <cmath>

#include "sound/dsp/effects/apply_effect.hpp"
#include "sound/dsp/loudness/loudness.hpp"
#include "sound/dsp/loudness/true_peak_limiter.hpp"
#include "sound/dsp/processor.hpp"

namespace dsp {

namespace {

// How far above the ceiling a round may leave the peak before the limiter
// runs again; the final trim removes the rest.
constexpr double PEAK_TOLERANCE_DB = 0.05;
constexpr int LIMITER_ROUNDS = 3;
constexpr double MOST_MAKE_UP_DB = 1.0;
// What each round lowers the limiter's ceiling by, on top of the overshoot.
constexpr float CEILING_MARGIN_DB = 0.1f;
constexpr float LIMITER_RELEASE_MS = 80.0f;
// How close to the target the true-peak limiter's rounds go, the least each
// must gain to go on, and the most of them.
constexpr double CLOSE_ENOUGH_LU = 0.1;
constexpr double LEAST_PROGRESS_LU = 0.05;
constexpr int CLOSING_ROUNDS = 8;

void scale(AudioBuffer& buffer, float factor) {
    for (std::size_t c = 0; c < buffer.channel_count(); ++c) {
        for (float& sample : buffer.channel_mut(c)) {
            sample *= factor;
        }
    }
}

// Lowers the whole buffer onto the ceiling when its true peak is above it.
std::expected<void, AudioError> trim_to_ceiling(AudioBuffer& buffer, float ceiling) {
    const auto peak = VANTRO_TRY(true_peak_db(buffer));
    if (peak > ceiling) {
        scale(buffer, db_to_gain(ceiling - peak));
    }
    return {};
}

}  // namespace

std::expected<std::optional<float>, AudioError> normalize_loudness(AudioBuffer& buffer,
                                                                   double target_lufs) {
    if (!std::isfinite(target_lufs)) {
        return std::unexpected(AudioError::invalid("loudness target out of range"));
    }
    const auto loudness = VANTRO_TRY(integrated_loudness(buffer));
    if (!loudness) {
        return std::nullopt;
    }
    const auto gain_db = static_cast<float>(target_lufs - *loudness);
    scale(buffer, db_to_gain(gain_db));
    return gain_db;
}

std::expected<std::optional<LoudnessMatch>, AudioError> match_loudness_closely(
    AudioBuffer& buffer, double target_lufs, double ceiling_dbtp) {
    if (!std::isfinite(ceiling_dbtp)) {
        return std::unexpected(AudioError::invalid("true-peak ceiling out of range"));
    }
    const auto normalized = VANTRO_TRY(normalize_loudness(buffer, target_lufs));
    if (!normalized) {
        return std::nullopt;
    }
    // Meters that interpolate otherwise read a little above ours: the peaks
    // are held a margin under the ceiling so that they read under it too.
    const auto ceiling = static_cast<float>(ceiling_dbtp) - TRUE_PEAK_MARGIN_DB;
    float limiter_ceiling = ceiling;
    for (int round = 0; round < LIMITER_ROUNDS; ++round) {
        const auto peak = VANTRO_TRY(true_peak_db(buffer));
        if (static_cast<double>(peak) <= ceiling + PEAK_TOLERANCE_DB) {
            break;
        }
        const session::Effect limiter{session::Limiter{
            .ceiling_db = limiter_ceiling, .input_db = 0.0f, .release_ms = LIMITER_RELEASE_MS}};
        apply_effect(buffer, limiter, 0, buffer.frames());
        const auto limited_peak = VANTRO_TRY(true_peak_db(buffer));
        const float overshoot = std::max(limited_peak - ceiling, 0.0f) + CEILING_MARGIN_DB;
        const auto loudness = VANTRO_TRY(integrated_loudness(buffer));
        if (loudness) {
            const double shortfall = target_lufs - *loudness;
            if (static_cast<float>(shortfall) > 0.0f) {
                scale(buffer, db_to_gain(static_cast<float>(std::min(shortfall, MOST_MAKE_UP_DB))));
            }
        }
        limiter_ceiling -= overshoot;
    }
    VANTRO_TRY(trim_to_ceiling(buffer, ceiling));
    auto loudness = VANTRO_TRY(integrated_loudness(buffer));
    // The rounds above may end short of the target; the true-peak limiter
    // takes the rest, for as long as each round brings the loudness closer.
    bool held_by_ceiling = false;
    for (int round = 0; loudness && target_lufs - *loudness > CLOSE_ENOUGH_LU; ++round) {
        if (round == CLOSING_ROUNDS) {
            held_by_ceiling = true;
            break;
        }
        const AudioBuffer before = buffer;
        scale(buffer, db_to_gain(static_cast<float>(target_lufs - *loudness)));
        limit_true_peaks(buffer, ceiling);
        VANTRO_TRY(trim_to_ceiling(buffer, ceiling));
        const auto reached = VANTRO_TRY(integrated_loudness(buffer));
        if (!reached || *reached - *loudness < LEAST_PROGRESS_LU) {
            // Limiting now takes away what the gain adds: the ceiling allows
            // no more.
            buffer = before;
            held_by_ceiling = true;
            break;
        }
        loudness = reached;
    }
    if (!loudness) {
        return std::nullopt;
    }
    return LoudnessMatch{.lufs = *loudness, .held_by_ceiling = held_by_ceiling};
}

std::optional<CeilingHold> ceiling_hold(const std::optional<LoudnessMatch>& match,
                                        double ceiling_dbtp) {
    if (!match || !match->held_by_ceiling) {
        return std::nullopt;
    }
    return CeilingHold{.lufs = match->lufs, .ceiling_dbtp = ceiling_dbtp};
}

std::expected<std::optional<double>, AudioError> match_loudness(AudioBuffer& buffer,
                                                                double target_lufs,
                                                                double ceiling_dbtp) {
    const auto matched = VANTRO_TRY(match_loudness_closely(buffer, target_lufs, ceiling_dbtp));
    if (!matched) {
        return std::nullopt;
    }
    return matched->lufs;
}

}  // namespace dsp
